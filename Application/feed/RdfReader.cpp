#include "RdfReader.h"

#include "DocumentReading.h"
#include "RssStyleItem.h"
#include "TagTokens.h"
#include "text/Entities.h"

namespace fv {

namespace {

// An RDF item has no pubDate, its link is decoded by the document's encoding, and a title made from its
// description is cut when the plain text is longer than 50 characters.
constexpr RssStyleItemRules kRdfItemRules{false, true, 50};

bool FirstTokenIs(std::string_view tagText, std::string_view expected) {
    std::size_t index = 1;
    std::string_view token;
    return NextAttributeToken(tagText, index, token) && token == expected;
}

// Every title inside the channel element names the channel; the last one wins.
bool ReadRdfChannel(DocumentReading& document) {
    FeedReading& reading = document.reading();
    std::string tag;
    for (;;) {
        if (!document.skipToNextTag(false, tag))
            return false;
        if (tag == "</channel>")
            return true;
        if (IsStartTag(tag, "title") && reading.wantTitle) {
            std::u16string text;
            if (!document.readElement("</title>", document.encoding(), text))
                return false;
            DecodeEntities(text, document.encoding());
            document.setChannelTitle(std::move(text));
        }
    }
}

bool IsRdfChannelTag(std::string_view tagText) {
    return FirstTokenIs(tagText, "channel");
}

bool IsRdfItemTag(std::string_view tagText) {
    return FirstTokenIs(tagText, "item");
}

} // namespace

bool IsRdfRootTag(std::string_view tagText) {
    std::size_t index = 1;
    std::string_view token;
    return NextAttributeToken(tagText, index, token) && (token == "rdf" || token == "rdf:RDF");
}

ReadOutcome ReadRdfDocument(const std::filesystem::path& documentPath, FeedReading& reading) {
    DocumentReading document(documentPath, reading, FeedEncoding::Utf8);
    return document.read(IsRdfRootTag, [&document](const std::string&) {
        // Items stand beside the channel element, before or after it; the document is read to its end.
        bool channelRead = false;
        bool itemRead = false;
        std::string tag;
        while (document.skipToNextTag(false, tag)) {
            if (document.cancelled())
                return false;
            if (!channelRead && IsRdfChannelTag(tag)) {
                channelRead = true;
                if (!ReadRdfChannel(document))
                    return false;
            } else if (IsRdfItemTag(tag)) {
                itemRead = true;
                if (!ReadRssStyleItem(document, kRdfItemRules))
                    return false;
            }
        }
        return channelRead && itemRead;
    });
}

} // namespace fv
