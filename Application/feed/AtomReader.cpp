#include "AtomReader.h"

#include "DocumentReading.h"
#include "FeedDate.h"
#include "Markup.h"
#include "TagTokens.h"
#include "text/CodePages.h"
#include "text/Entities.h"

namespace fv {

namespace {

// A title made from an entry's description is cut when the plain text is longer than 50 characters.
constexpr std::size_t kAtomTitleCutAbove = 50;

// Atom element names with the prefix that the root tag gave them: "atom:" in
// <atom:feed xmlns:atom="http://www.w3.org/2005/Atom">, nothing in <feed>.
class AtomNames {
  public:
    explicit AtomNames(std::string_view rootTag) {
        const std::string_view name = TagName(rootTag);
        prefix_ = name.substr(0, name.size() - std::string_view("feed").size());
    }
    // A tag read with stopAtSpace, without the prefix: "<atom:title" gives "<title", "</atom:feed"
    // gives "</feed". Tags without the prefix stay as they are.
    std::string local(std::string_view tag) const {
        const std::size_t nameStart = tag.starts_with("</") ? 2 : 1;
        if (prefix_.empty() || tag.substr(nameStart).substr(0, prefix_.size()) != prefix_)
            return std::string(tag);
        return std::string(tag.substr(0, nameStart)) + std::string(tag.substr(nameStart + prefix_.size()));
    }
    // The closing tag of an element as the document writes it: "</atom:title>" for "title".
    std::string close(std::string_view name) const {
        return "</" + prefix_ + std::string(name) + ">";
    }

  private:
    std::string prefix_;
};

// A link's href value: a double-quoted value runs to the closing quote; any other value starts right
// after the "=" and runs to the next white space (so a single-quoted value keeps its quotes).
constexpr FeedScanner::AttributeValueSyntax kLinkValueSyntax{false, false, false, false};

// The href value of the link tag whose name was just read, taken from the scanner window.
bool ReadAtomLinkHref(FeedScanner& scanner, std::string& href) {
    scanner.RefillWindow(true);
    std::size_t index = scanner.position();
    std::string_view token;
    // The next token of the tag. A tag that runs past the end of the window (a link with long
    // attributes before its href) is followed into the next window: a token that the end may have cut
    // is read again from the front of a topped-up window; a long one is passed over.
    auto nextToken = [&scanner, &index, &token]() {
        for (;;) {
            const std::size_t start = index;
            const bool read = NextAttributeToken(scanner.window(), index, token);
            if ((read && index < scanner.window().size()) || scanner.atEndOfFile())
                return read;
            if (scanner.window().size() - start < FeedScanner::kTopUpThreshold) {
                scanner.setPosition(start);
                scanner.RefillWindow(true);
            } else {
                scanner.setPosition(scanner.window().size());
                scanner.RefillWindow(false);
            }
            index = scanner.position();
        }
    };
    for (;;) {
        if (!nextToken() || token == ">")
            return false;
        if (token != "href")
            continue;
        if (!nextToken() || token != "=")
            continue;
        break;
    }
    scanner.setPosition(index);
    href.clear();
    // An address longer than any element text is passed over to its end rather than kept whole.
    return scanner.readAttributeValue(kLinkValueSyntax, FeedScanner::kMaxElementText, &href);
}

bool ReadAtomEntry(DocumentReading& document, const AtomNames& names) {
    FeedScanner& scanner = document.scanner();
    const FeedEncoding encoding = document.encoding();
    std::string tag;
    if (!document.nextTag(true, tag))
        return false;
    ItemInProgress item(document);
    std::optional<std::u16string> summary;
    std::string local = names.local(tag);
    while (local != "</entry") {
        if (document.cancelled()) {
            item.abort();
            return false;
        }
        std::u16string text;
        bool read = true;
        if (local == "<title" && !item.hasTitle()) {
            scanner.SkipPastTagEnd();
            read = document.readElement(names.close("title"), encoding, text);
            DecodeEntities(text, encoding);
            stripMarkup(text);
            item.setTitle(std::move(text));
        } else if (local == "<link" && !item.hasLink()) {
            std::string href;
            read = ReadAtomLinkHref(scanner, href);
            scanner.SkipPastTagEnd();
            // An attribute's references are decoded once: "?a=1&amp;b=2" is "?a=1&b=2".
            std::u16string link = ansiDecode(href);
            DecodeCharacterReferences(link);
            item.setLink(std::move(link));
        } else if (local == "<content" && !item.hasContent()) {
            scanner.SkipPastTagEnd();
            read = document.readElement(names.close("content"), encoding, text);
            item.setContent(std::move(text));
        } else if (local == "<modified" && !item.hasDate()) {
            scanner.SkipPastTagEnd();
            read = document.readElement(names.close("modified"), encoding, text);
            if (ParseFeedDate(text))
                item.setDate(std::move(text));
            else
                item.holdDate(std::move(text));
        } else if (local == "<summary" && !summary) {
            scanner.SkipPastTagEnd();
            read = document.readElement(names.close("summary"), encoding, text);
            summary = std::move(text);
        } else {
            scanner.SkipToTagStart();
        }
        if (!read || !document.nextTag(true, tag)) {
            item.abort();
            return false;
        }
        local = names.local(tag);
    }
    if (scanner.position() < scanner.window().size() && scanner.window()[scanner.position()] == '>')
        scanner.setPosition(scanner.position() + 1);
    // The content is the description whatever the order; the summary stands in when there is none.
    if (!item.hasContent() && summary)
        item.setDescription(std::move(*summary));
    return item.finish(kAtomTitleCutAbove) != ItemInProgress::Outcome::Aborted;
}

bool ReadAtomFeed(DocumentReading& document, const AtomNames& names) {
    FeedScanner& scanner = document.scanner();
    FeedReading& reading = document.reading();
    std::string tag;
    if (!document.nextTag(true, tag))
        return false;
    for (std::string local = names.local(tag); local != "</feed"; local = names.local(tag)) {
        if (reading.cancelled())
            return false;
        if (local == "<title") {
            // Every feed-level title names the channel; the last one wins.
            scanner.SkipPastTagEnd();
            std::u16string text;
            if (!document.readElement(names.close("title"), document.encoding(), text))
                return false;
            if (reading.wantTitle)
                document.setChannelTitle(std::move(text));
        } else if (local == "<entry") {
            scanner.SkipPastTagEnd();
            if (!ReadAtomEntry(document, names))
                return false;
        } else {
            scanner.SkipToTagStart();
        }
        if (!document.nextTag(true, tag))
            return false;
    }
    return true;
}

} // namespace

bool IsAtomRootTag(std::string_view tagText) {
    std::size_t index = 1;
    std::string_view token;
    return NextAttributeToken(tagText, index, token) &&
           (token == "feed" || (token.ends_with(":feed") && !token.starts_with("/")));
}

ReadOutcome ReadAtomDocument(const std::filesystem::path& documentPath, FeedReading& reading) {
    DocumentReading document(documentPath, reading, FeedEncoding::Windows1251);
    return document.read(IsAtomRootTag, [&document](const std::string& rootTag) {
        return ReadAtomFeed(document, AtomNames(rootTag));
    });
}

} // namespace fv
