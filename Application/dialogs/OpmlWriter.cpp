/*
 * Turns the catalogue into the text of an OPML document and puts it in place of a file.
 * OpmlDocument builds the whole text in memory under the structure lock, passing titles, addresses
 * and group names through OpmlAttributeText; WriteOpmlFile then hands the finished text to the
 * file replacement, when the lock is already released.
 */
#include "OpmlWriter.h"

#include "store/Catalogue.h"
#include "store/WholeFileWrite.h"
#include "text/CodePages.h"

#include <cstdint>

namespace fv {
namespace {

constexpr std::string_view kHeader = "<?xml version=\"1.0\"?>\n\t<opml version=\"1.0\">\n\t\t<body>\n";
constexpr std::string_view kFooter = "\t\t</body>\n</opml>";
constexpr std::string_view kGroupEnd = "\t\t\t</outline>\n";

void AppendChannelLine(std::string& out, const ChannelRecord& channel) {
    out += "\t\t\t<outline text=\"";
    out += OpmlAttributeText(channel.title);
    out += "\" type=\"rss\" xmlUrl=\"";
    out += OpmlAttributeText(channel.url);
    out += "\"/>\n";
}

void AppendChannelsOfGroup(std::string& out, const ChannelCatalogue& catalogue, std::int32_t groupId,
                           std::string_view indent) {
    // The catalogue order is kept because this is a plain pass over all channels for each group.
    // The indent comes on top of the three tabs of the line itself, so a channel inside a group
    // gets four.
    for (const ChannelRecord& channel : catalogue.channels) {
        if (channel.groupId != groupId)
            continue;
        out += indent;
        AppendChannelLine(out, channel);
    }
}

} // namespace

std::string OpmlAttributeText(std::u16string_view text) {
    // Encoding comes first, and the bytes can then be tested singly: in UTF-8 the bytes of a
    // multi-byte character are all 0x80 or above and cannot be taken for one of the characters
    // below.
    std::string utf8 = utf8Encode(text);
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        // Each input byte is looked at once and the references go to a separate string, so the
        // ampersand of a reference just written is not escaped again.
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // A reader turns white space in an attribute into spaces; as references these come back.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string OpmlDocument(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    std::string out(kHeader);
    // Group id 0 selects the channels that belong to no group; they stand directly in the body.
    AppendChannelsOfGroup(out, catalogue, 0, "");
    for (const GroupRecord& group : catalogue.groups) {
        out += "\t\t\t<outline text=\"";
        out += OpmlAttributeText(group.name);
        out += "\" type=\"rss\">\n";
        AppendChannelsOfGroup(out, catalogue, group.id, "\t");
        out += kGroupEnd;
    }
    out += kFooter;
    return out;
}

bool WriteOpmlFile(const ChannelCatalogue& catalogue, const std::filesystem::path& path) {
    return ReplaceFileContents(path, OpmlDocument(catalogue));
}

} // namespace fv
