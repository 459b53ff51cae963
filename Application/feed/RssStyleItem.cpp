/*
 * Reads the child elements of one feed item into an ItemInProgress, driven by the tags that
 * nextTag delivers. Each pass picks a branch by tag name and by what the item already holds, reads
 * the element's text up to its closing tag, and hands it to the item. Failure or cancellation
 * inside the loop aborts the item before returning false; reaching "</item>" leads to finish,
 * whose outcome decides the result.
 */
#include "RssStyleItem.h"

#include "FeedDate.h"
#include "Markup.h"
#include "TagTokens.h"
#include "text/Entities.h"

namespace fv {

bool ReadRssStyleItem(DocumentReading& document, const RssStyleItemRules& rules) {
    std::string tag;
    if (!document.nextTag(false, tag))
        return false;
    // Created only once a first tag has been read, so the failure above has no item to abort.
    ItemInProgress item(document);
    const FeedEncoding encoding = document.encoding();
    while (tag != "</item>") {
        if (document.cancelled()) {
            item.abort();
            return false;
        }
        std::u16string text;
        bool recognised = true;
        bool closed = true;
        if (IsStartTag(tag, "title") && !item.hasTitle()) {
            closed = document.readElement("</title>", encoding, text);
            DecodeEntities(text, encoding);
            // Runs after decoding, so markup written as references, such as "&lt;b&gt;", is
            // removed too.
            stripMarkup(text);
            item.setTitle(std::move(text));
        } else if (IsStartTag(tag, "link") && !item.hasLink()) {
            const FeedEncoding linkEncoding = rules.linkInDocumentEncoding ? encoding : FeedEncoding::None;
            closed = document.readElement("</link>", linkEncoding, text);
            DecodeEntities(text, linkEncoding);
            item.setLink(std::move(text));
        } else if (rules.acceptsPubDate && IsStartTag(tag, "pubDate") && !item.hasDate()) {
            closed = document.readElement("</pubDate>", FeedEncoding::None, text);
            item.setDate(std::move(text));
        } else if (IsStartTag(tag, "description") && !item.hasDescription() && !item.hasContent()) {
            // Content outranks description: a description after content is passed over, while
            // content is still taken after a description.
            closed = document.readElement("</description>", encoding, text);
            item.setDescription(std::move(text));
        } else if (IsStartTag(tag, "dc:date") && !item.hasDate()) {
            closed = document.readElement("</dc:date>", encoding, text);
            if (ParseFeedDate(text))
                item.setDate(std::move(text));
            else
                item.holdDate(std::move(text));
        } else if (IsStartTag(tag, "content:encoded") && !item.hasContent()) {
            closed = document.readElement("</content:encoded>", encoding, text);
            item.setContent(std::move(text));
        } else {
            recognised = false;
        }
        if (!closed) {
            item.abort();
            return false;
        }
        // Unknown and repeated elements land here. Only the text up to the next tag is skipped, so
        // tags nested in an unknown element are still examined as if they were the item's own.
        if (!recognised)
            document.scanner().SkipToTagStart();
        if (!document.nextTag(false, tag)) {
            item.abort();
            return false;
        }
    }
    return item.finish(rules.titleCutAbove) != ItemInProgress::Outcome::Aborted;
}

} // namespace fv
