#include "RssReader.h"

#include "DocumentReading.h"
#include "RssStyleItem.h"
#include "TagTokens.h"
#include "text/Entities.h"
#include "text/TextNumbers.h"

namespace fv {

namespace {

// An RSS item's pubDate is stored as written; its link is taken without conversion; a title made from
// its description is cut when the plain text is longer than 53 characters.
constexpr RssStyleItemRules kRssItemRules{true, false, 53};

bool ReadRssChannel(DocumentReading& document) {
    FeedReading& reading = document.reading();
    const FeedEncoding encoding = document.encoding();
    std::string tag;
    if (!document.nextTag(false, tag))
        return false;
    bool titleTaken = false;
    while (tag != "</channel>") {
        if (document.cancelled())
            return false;
        if (IsStartTag(tag, "ttl")) {
            std::u16string text;
            if (!document.readElement("</ttl>", encoding, text))
                return false;
            reading.ttlMinutes = LeadingInteger(text);
        } else if (IsStartTag(tag, "title") && reading.wantTitle && !titleTaken) {
            // The first title outside the items names the channel.
            std::u16string text;
            if (!document.readElement("</title>", encoding, text))
                return false;
            DecodeEntities(text, encoding);
            document.setChannelTitle(std::move(text));
            titleTaken = true;
        } else if (IsStartTag(tag, "item")) {
            if (!ReadRssStyleItem(document, kRssItemRules))
                return false;
        } else {
            document.scanner().SkipToTagStart();
        }
        if (!document.nextTag(false, tag))
            return false;
    }
    return true;
}

} // namespace

bool IsRssRootTag(std::string_view tagText) {
    std::size_t index = 1;
    std::string_view token;
    return NextAttributeToken(tagText, index, token) && token == "rss";
}

ReadOutcome ReadRssDocument(const std::filesystem::path& documentPath, FeedReading& reading) {
    DocumentReading document(documentPath, reading, FeedEncoding::Utf8);
    return document.read(IsRssRootTag, [&document](const std::string&) {
        std::string tag;
        while (document.skipToNextTag(false, tag)) {
            if (IsStartTag(tag, "channel"))
                return ReadRssChannel(document);
        }
        return false;
    });
}

} // namespace fv
