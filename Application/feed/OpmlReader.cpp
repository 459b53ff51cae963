#include "OpmlReader.h"

#include "DocumentRoot.h"
#include "FeedScanner.h"
#include "TagTokens.h"
#include "store/AddressField.h"
#include "store/ChannelRecords.h"
#include "text/Entities.h"
#include "text/XmlSpace.h"

#include <utility>

namespace fv {
namespace {

// The titles of an entry are cut to their fields after decoding; an address that does not fit its field
// is skipped. Before, a value is kept up to ten bytes per character (the longest reference,
// "&#x10FFFF;"), so that a value that fits its field once decoded is never cut, while a value of any
// length costs bounded memory; an address one byte longer than that cannot fit.
constexpr std::size_t kBytesPerCharacter = 10;
constexpr std::size_t kMaxTitleBytes = (kTitleCapacity - 1) * kBytesPerCharacter;
constexpr std::size_t kMaxAddressBytes = (kUrlCapacity - 1) * kBytesPerCharacter;
// Deeper nesting is still followed, but without the group names of the levels beyond this one.
constexpr std::size_t kMaxNestingKept = 1000;

// The attributes of one outline tag that the reader uses, as the file holds them.
struct OutlineAttributes {
    std::string text;
    std::string title;
    std::string type;
    std::string xmlUrl;
    bool hasXmlUrl = false;
    bool selfClosing = false; // "<outline .../>": nothing inside it, no closing tag follows
};

// Reads the attributes of the outline whose name was just read, up to and past the ">" of its tag.
// False when the file ends first.
bool ReadOutlineAttributes(FeedScanner& scanner, OutlineAttributes& outline) {
    char c = 0;
    for (;;) {
        if (!scanner.skipSpaces(c))
            return false;
        if (c == '>') {
            scanner.advance();
            return true;
        }
        if (c == '/') {
            scanner.advance();
            if (scanner.peekChar(c) && c == '>') {
                scanner.advance();
                outline.selfClosing = true;
                return true;
            }
            continue;
        }
        std::string name;
        while (!IsXmlSpace(c) && c != '=' && c != '>' && c != '/') {
            if (name.size() < 16)
                name.push_back(c);
            scanner.advance();
            if (!scanner.peekChar(c))
                return false;
        }
        if (name.empty()) { // a stray "=": passed over
            scanner.advance();
            continue;
        }
        if (!scanner.skipSpaces(c))
            return false;
        if (c != '=')
            continue; // an attribute without a value
        scanner.advance();
        std::string* value = nullptr;
        std::size_t maxBytes = kMaxTitleBytes;
        if (name == "text") {
            value = &outline.text;
        } else if (name == "title") {
            value = &outline.title;
        } else if (name == "type") {
            value = &outline.type;
        } else if (name == "xmlUrl") {
            value = &outline.xmlUrl;
            maxBytes = kMaxAddressBytes + 1;
            outline.hasXmlUrl = true;
        }
        if (value != nullptr)
            value->clear(); // a repeated attribute: the last one counts
        // A value in double or single quotes, or bare up to white space or ">".
        if (!scanner.readAttributeValue({}, maxBytes, value))
            return false;
    }
}

// An attribute value as text: decoded by the file's encoding, its references decoded once.
std::u16string AttributeText(std::string_view bytes, FeedEncoding encoding) {
    std::u16string text = DecodeDocumentText(bytes, encoding);
    DecodeCharacterReferences(text);
    return text;
}

// The same, cut to the field it fills.
std::u16string AttributeText(std::string_view bytes, FeedEncoding encoding, std::size_t capacity) {
    return CapText(AttributeText(bytes, encoding), capacity);
}

// One open outline element: the group that outlines inside it belong to.
struct OpenOutline {
    std::u16string groupName;
};

// Reads the outlines of the body up to "</body", following the nesting of the outline elements.
bool ReadOpmlOutlines(FeedScanner& scanner, FeedEncoding encoding, OpmlEntryList& list,
                      OpmlSkippedOutlines& skipped) {
    std::vector<OpenOutline> open;
    std::size_t openBeyondKept = 0;
    std::string tag;
    for (;;) {
        scanner.SkipToTagStart();
        if (!scanner.ReadNextTag(true, FeedScanner::kMaxTagLength, tag))
            return false;
        if (tag == "</body")
            return true;
        if (tag == "</outline") {
            if (openBeyondKept > 0)
                --openBeyondKept;
            else if (!open.empty())
                open.pop_back();
            continue;
        }
        if (tag != "<outline")
            continue;

        OutlineAttributes outline;
        if (!ReadOutlineAttributes(scanner, outline))
            return false;
        const std::u16string groupName = open.empty() ? std::u16string() : open.back().groupName;
        std::u16string innerGroup = groupName;
        if (outline.hasXmlUrl) {
            std::u16string address = AttributeText(outline.xmlUrl, encoding);
            if (address.empty()) {
                ++skipped.withoutFeedAddress;
            } else if (outline.xmlUrl.size() > kMaxAddressBytes || !AddressFitsRecord(address)) {
                ++skipped.addressTooLong;
            } else {
                std::u16string title = AttributeText(outline.text, encoding, kTitleCapacity);
                if (title.empty())
                    title = AttributeText(outline.title, encoding, kTitleCapacity);
                if (title.empty())
                    title = CapText(address, kTitleCapacity);
                list.push_back({groupName, std::move(title), std::move(address)});
            }
        } else if (outline.selfClosing) {
            ++skipped.withoutFeedAddress;
        } else {
            // A group, should outlines follow inside it; one without a name adds no level of its own.
            std::u16string name = AttributeText(outline.text, encoding, kTitleCapacity);
            if (name.empty())
                name = AttributeText(outline.title, encoding, kTitleCapacity);
            if (!name.empty())
                innerGroup = std::move(name);
        }
        if (outline.selfClosing)
            continue;
        if (open.size() < kMaxNestingKept)
            open.push_back({std::move(innerGroup)});
        else
            ++openBeyondKept;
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

bool ReadOpmlFile(OpmlEntryList& list, const std::filesystem::path& path, OpmlSkippedOutlines* skipped) {
    list.clear();
    OpmlSkippedOutlines counted;
    FeedScanner scanner;
    if (!scanner.open(path))
        return false;

    FeedEncoding encoding = FeedEncoding::Utf8;
    std::string tag;
    if (!SkipToRootTag(scanner, IsOpmlRootTag, encoding, tag))
        return false;
    do {
        scanner.SkipToTagStart();
        if (!scanner.ReadNextTag(false, FeedScanner::kMaxTagLength, tag))
            return false;
    } while (!IsStartTag(tag, "body"));

    const bool read = ReadOpmlOutlines(scanner, encoding, list, counted);
    if (skipped != nullptr)
        *skipped = counted;
    return read;
}

} // namespace fv
