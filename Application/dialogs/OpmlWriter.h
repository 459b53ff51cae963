#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// The text of an outline attribute as the OPML file holds it: UTF-8, with "&", "<", the double quote,
// tab, line feed and carriage return written as character references, so that the OPML reader gives
// back the same text.
std::string OpmlAttributeText(std::u16string_view text);

// The catalogue as an OPML 1.0 document: the channels of no group, then every group (also an empty one)
// with its channels, each in catalogue order.
std::string OpmlDocument(const ChannelCatalogue& catalogue);

// Replaces the file at path with OpmlDocument; a crash or a failed write leaves the old file whole.
bool WriteOpmlFile(const ChannelCatalogue& catalogue, const std::filesystem::path& path);

} // namespace fv
