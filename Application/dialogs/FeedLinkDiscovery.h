#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fv {

// The first feed an HTML page names in its head: a <link> whose rel holds "alternate" and whose type is
// "application/rss+xml" or "application/atom+xml", with a non-empty href. The href has its character
// references decoded and is resolved against the page's address. None when the page names no feed.
std::optional<std::u16string> FindFeedLink(std::string_view html, std::u16string_view pageAddress);

// A reference of a page (absolute, scheme-relative, host-relative or relative) as a full address, taken
// against the address of the page that holds it.
std::u16string ResolveAddress(std::u16string_view base, std::u16string_view reference);

} // namespace fv
