#include "DocumentReading.h"
#include "FeedDate.h"
#include "FeedReaders.h"
#include "Markup.h"
#include "text/CodePages.h"
#include "text/Entities.h"

namespace fv {

namespace {

// A title made from an entry's description is cut when the plain text is longer than 50 characters.
constexpr std::size_t kAtomTitleCutAbove = 50;

bool IsValueSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The href value of the link tag whose name was just read, taken from the scanner window: a double-quoted
// value runs to the closing quote; any other value runs to the next white space (so a single-quoted
// value keeps its quotes).
bool ReadAtomLinkHref(FeedScanner& scanner, std::string& href) {
    scanner.RefillWindow(true);
    std::size_t index = scanner.position();
    std::string_view token;
    for (;;) {
        if (!NextAttributeToken(scanner.window(), index, token) || token == ">")
            return false;
        if (token != "href")
            continue;
        if (!NextAttributeToken(scanner.window(), index, token) || token != "=")
            continue;
        break;
    }
    scanner.setPosition(index);
    href.clear();
    auto nextChar = [&scanner](char& c) {
        if (scanner.position() >= scanner.window().size() && !scanner.RefillWindow(false))
            return false;
        c = scanner.window()[scanner.position()];
        return true;
    };
    char c = 0;
    if (!nextChar(c))
        return false;
    bool quoted = c == '"';
    if (quoted)
        scanner.setPosition(scanner.position() + 1);
    for (;;) {
        if (!nextChar(c))
            return false;
        if (quoted ? c == '"' : IsValueSpace(c))
            break;
        href.push_back(c);
        scanner.setPosition(scanner.position() + 1);
    }
    if (quoted)
        scanner.setPosition(scanner.position() + 1);
    return true;
}

bool ReadAtomEntry(DocumentReading& document) {
    FeedScanner& scanner = document.scanner();
    const FeedEncoding encoding = document.encoding();
    std::string tag;
    if (!document.nextTag(true, tag))
        return false;
    ItemInProgress item(document);
    std::optional<std::u16string> summary;
    while (tag != "</entry") {
        if (document.cancelled()) {
            item.abort();
            return false;
        }
        std::u16string text;
        bool read = true;
        if (tag == "<title" && !item.hasTitle()) {
            scanner.SkipPastTagEnd();
            read = document.readElement("</title>", encoding, text);
            DecodeEntities(text, encoding);
            stripMarkup(text);
            item.setTitle(std::move(text));
        } else if (tag == "<link" && !item.hasLink()) {
            std::string href;
            read = ReadAtomLinkHref(scanner, href);
            scanner.SkipPastTagEnd();
            item.setLink(ansiDecode(href));
        } else if (tag == "<content" && !item.hasContent()) {
            scanner.SkipPastTagEnd();
            read = document.readElement("</content>", encoding, text);
            item.setContent(std::move(text));
        } else if (tag == "<modified" && !item.hasDate()) {
            scanner.SkipPastTagEnd();
            read = document.readElement("</modified>", encoding, text);
            if (ParseFeedDate(text))
                item.setDate(std::move(text));
            else
                item.holdDate(std::move(text));
        } else if (tag == "<summary" && !summary) {
            scanner.SkipPastTagEnd();
            read = document.readElement("</summary>", encoding, text);
            summary = std::move(text);
        } else {
            scanner.SkipToTagStart();
        }
        if (!read || !document.nextTag(true, tag)) {
            item.abort();
            return false;
        }
    }
    if (scanner.position() < scanner.window().size() && scanner.window()[scanner.position()] == '>')
        scanner.setPosition(scanner.position() + 1);
    // The content is the description whatever the order; the summary stands in when there is none.
    if (!item.hasContent() && summary)
        item.setDescription(std::move(*summary));
    return item.finish(kAtomTitleCutAbove) != ItemInProgress::Outcome::Aborted;
}

bool ReadAtomFeed(DocumentReading& document) {
    FeedScanner& scanner = document.scanner();
    FeedReading& reading = document.reading();
    std::string tag;
    if (!document.nextTag(true, tag))
        return false;
    while (tag != "</feed") {
        if (reading.cancelled())
            return false;
        if (tag == "<title") {
            // Every feed-level title names the channel; the last one wins.
            scanner.SkipPastTagEnd();
            std::u16string text;
            if (!document.readElement("</title>", document.encoding(), text))
                return false;
            if (reading.wantTitle)
                document.setChannelTitle(std::move(text));
        } else if (tag == "<entry") {
            scanner.SkipPastTagEnd();
            if (!ReadAtomEntry(document))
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
    return NextAttributeToken(tagText, index, token) && token == "feed";
}

bool ReadAtomDocument(const std::filesystem::path& documentPath, FeedReading& reading) {
    DocumentReading document(documentPath, reading, FeedEncoding::Windows1251);
    if (!document.openDocument())
        return false;
    if (!document.skipToDeclaredRoot(IsAtomRootTag))
        return false;
    if (reading.cancelled() || !document.beginItems())
        return false;
    bool result = ReadAtomFeed(document) && !reading.cancelled();
    document.finishItems();
    return result;
}

} // namespace fv
