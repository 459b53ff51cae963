#include "OpmlReader.h"

#include "FeedScanner.h"
#include "text/CodePages.h"
#include "text/Entities.h"

#include <utility>

namespace fv {
namespace {

constexpr std::size_t kMaxTitleBytes = 99;
constexpr std::size_t kMaxTypeBytes = 49;
constexpr std::size_t kMaxAddressBytes = 1023;

// The white space that separates attributes in the window, as the attribute tokenizer sees it.
bool IsAttributeSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the value of the attribute whose name was just read: "=", then a double-quoted value or a bare
// token (a single-quoted value keeps its quotes). Without "=" the value stays as it was. A quoted value
// leaves the position on its closing quote; the next token read passes over it.
void ReadOpmlAttributeValue(FeedScanner& scanner, std::string& value, std::size_t maxLength) {
    if (!scanner.RefillWindow(true))
        return;
    std::size_t index = scanner.position();
    std::string_view token;
    if (!NextAttributeToken(scanner.window(), index, token))
        return;
    scanner.setPosition(index);
    if (token != "=")
        return;

    while (scanner.RefillWindow(false) && IsAttributeSpace(scanner.window()[scanner.position()]))
        scanner.setPosition(scanner.position() + 1);
    if (scanner.position() < scanner.window().size() && scanner.window()[scanner.position()] == '"') {
        std::string quoted;
        for (;;) {
            scanner.setPosition(scanner.position() + 1);
            if (!scanner.RefillWindow(false)) {
                value.clear(); // the file ended inside the value
                return;
            }
            const char c = scanner.window()[scanner.position()];
            if (c == '"')
                break;
            if (quoted.size() < maxLength)
                quoted.push_back(c);
        }
        value = std::move(quoted);
        return;
    }

    if (!scanner.RefillWindow(true))
        return;
    index = scanner.position();
    if (NextAttributeToken(scanner.window(), index, token))
        value = token.substr(0, maxLength);
    scanner.setPosition(index);
}

// Reads the outlines of the body up to "</body". A group is an outline of type "rss" with a text and
// no address; the channels after it belong to it until the next closing outline tag.
bool ReadOpmlOutlines(FeedScanner& scanner, OpmlEntryList& list) {
    std::string groupName;
    std::string tag;
    for (;;) {
        scanner.SkipToTagStart();
        if (!scanner.ReadNextTag(true, FeedScanner::kMaxTagLength, tag))
            return false;
        if (tag == "</body")
            return true;
        if (tag == "</outline") {
            groupName.clear();
            continue;
        }
        if (tag != "<outline")
            continue;

        std::string text;
        std::string type;
        std::string address;
        for (;;) {
            if (!scanner.RefillWindow(true) || scanner.position() >= scanner.window().size())
                return false;
            std::size_t index = scanner.position();
            std::string_view token;
            if (!NextAttributeToken(scanner.window(), index, token))
                return false;
            scanner.setPosition(index);
            if (token == ">")
                break;
            if (token == "text" || token == "title")
                ReadOpmlAttributeValue(scanner, text, kMaxTitleBytes);
            else if (token == "type")
                ReadOpmlAttributeValue(scanner, type, kMaxTypeBytes);
            else if (token == "xmlUrl")
                ReadOpmlAttributeValue(scanner, address, kMaxAddressBytes);
        }
        if (text.empty() || type != "rss")
            continue;
        if (address.empty()) {
            groupName = std::move(text);
        } else {
            // The values were cut to the field sizes in bytes, and UTF-8 never decodes to more UTF-16
            // characters than it has bytes.
            list.push_back({utf8Decode(groupName), utf8Decode(text), utf8Decode(address)});
        }
    }
}

} // namespace

bool IsOpmlRootTag(std::string_view tagText) {
    std::size_t index = 1;
    std::string_view token;
    if (!NextAttributeToken(tagText, index, token) || token != "opml")
        return false;
    while (NextAttributeToken(tagText, index, token)) {
        if (token != "version")
            continue;
        std::size_t valueIndex = index;
        std::string_view value;
        if (NextAttributeToken(tagText, valueIndex, token) && token == "=" &&
            NextAttributeToken(tagText, valueIndex, value))
            return true;
    }
    return false;
}

// OPML files are always read as UTF-8, whatever their declaration says.
bool ReadOpmlFile(OpmlEntryList& list, const std::filesystem::path& path) {
    list.clear();
    FeedScanner scanner;
    if (!scanner.open(path))
        return false;

    std::string tag;
    do {
        scanner.SkipToTagStart();
        if (!scanner.ReadNextTag(false, FeedScanner::kMaxTagLength, tag))
            return false;
    } while (!IsOpmlRootTag(tag));
    do {
        scanner.SkipToTagStart();
        if (!scanner.ReadNextTag(false, FeedScanner::kMaxTagLength, tag))
            return false;
    } while (tag != "<body>");

    if (!ReadOpmlOutlines(scanner, list))
        return false;
    for (OpmlEntry& entry : list) {
        DecodeEntities(entry.title, FeedEncoding::Utf8);
        DecodeEntities(entry.groupName, FeedEncoding::Utf8);
        DecodeEntities(entry.address, FeedEncoding::Utf8);
    }
    return true;
}

} // namespace fv
