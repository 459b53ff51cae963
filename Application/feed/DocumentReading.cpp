/*
 * Drives the reading of one channel document into new_items.dt and assembles each item's record
 * there. A reader's body callback pulls tags and texts through DocumentReading and feeds them to
 * one ItemInProgress per item, which shares the document's new-items file, known-item index and
 * count. The file and index are set up before the callback runs and finished after it, so items
 * can only be built inside it.
 */
#include "DocumentReading.h"

#include "DocumentRoot.h"
#include "Markup.h"
#include "store/ItemFileFormat.h"
#include "store/KnownItemFile.h"
#include "text/Entities.h"
#include "text/HtmlEntities.h"

namespace fv {

DocumentReading::DocumentReading(const std::filesystem::path& documentPath, FeedReading& reading,
                                 FeedEncoding encoding)
    : documentPath_(documentPath), channelFolder_(documentPath.parent_path()), reading_(reading),
      encoding_(encoding) {}

ReadOutcome DocumentReading::read(bool (*isRoot)(std::string_view tagText),
                                  const std::function<bool(const std::string& rootTag)>& readBody) {
    if (!scanner_.open(documentPath_))
        return ReadOutcome::Unreadable;
    std::string rootTag;
    // A false result covers both a document without the root and a stopped refresh, so the flag is
    // asked again to tell them apart.
    if (!SkipToRootTag(scanner_, isRoot, encoding_, rootTag, [this] { return cancelled(); }))
        return cancelled() ? ReadOutcome::Cancelled : ReadOutcome::NotItsFormat;
    if (cancelled())
        return ReadOutcome::Cancelled;
    if (!beginItems())
        return ReadOutcome::WriteFailed;
    const bool read = readBody(rootTag);
    // Sampled before finishing, which runs regardless so that the file gets its count and is
    // closed. A cancelled reading reports Cancelled even when the write failed too.
    const bool stopped = cancelled();
    const bool written = finishItems();
    if (stopped)
        return ReadOutcome::Cancelled;
    if (!written)
        return ReadOutcome::WriteFailed;
    // By now finishItems has filled in the counts, even for Incomplete; ReadChannelDocument puts
    // the request back after such a refusal.
    return read ? ReadOutcome::Accepted : ReadOutcome::Incomplete;
}

bool DocumentReading::beginItems() {
    const std::filesystem::path itemsInfo = channelFolder_ / itemfile::kItemsInfoName;
    // A channel without a list takes new_items.dt as its first list, made durable before it is renamed
    // into place: its blocks start for the disk as they are written.
    std::error_code error;
    // If the existence check itself fails, the channel is treated as having a list.
    const bool firstList = !std::filesystem::exists(itemsInfo, error) && !error;
    if (!newItems_.create(channelFolder_ / itemfile::kNewItemsName, firstList)) {
        reading_.writeError = newItems_.error();
        return false;
    }
    knownIndex_.emplace(IndexItemFile(itemsInfo));
    return true;
}

bool DocumentReading::finishItems() {
    scanner_.close();
    const bool written = newItems_.finish(newItemCount_);
    knownIndex_.reset();
    if (!written) {
        reading_.writeError = newItems_.error();
        return false;
    }
    reading_.newItems = newItemCount_;
    reading_.hasNewItems = newItemCount_ > 0;
    return true;
}

bool DocumentReading::nextTag(bool stopAtSpace, std::string& tag) {
    return scanner_.ReadNextTag(stopAtSpace, FeedScanner::kMaxTagLength, tag);
}

bool DocumentReading::skipToNextTag(bool stopAtSpace, std::string& tag) {
    scanner_.SkipToTagStart();
    return nextTag(stopAtSpace, tag);
}

bool DocumentReading::readElement(std::string_view closeTag, FeedEncoding encoding, std::u16string& text) {
    // The scanner is left in front of the closing tag, which the tag read below consumes. On
    // false, text still holds whatever was gathered.
    scanner_.ReadElementText(closeTag, encoding, text);
    std::string tag;
    return nextTag(false, tag) && tag == closeTag;
}

// Without an index, as before beginItems or after finishItems, no item counts as known.
bool DocumentReading::isKnown(const FeedItem& item) {
    return knownIndex_ && knownIndex_->hasMatch(item);
}

void DocumentReading::setChannelTitle(std::u16string title) {
    // Decoding comes before the cut, so the limit counts decoded characters and no reference is
    // split.
    DecodeHtmlNamedReferences(title);
    if (title.size() > kMaxTitleLength)
        title.resize(kMaxTitleLength);
    reading_.title = std::move(title);
}

// Opens a record at once, so each item has to end in finish or abort.
ItemInProgress::ItemInProgress(DocumentReading& document) : document_(document) {
    document_.newItems().beginRecord();
}

void ItemInProgress::setTitle(std::u16string title) {
    DecodeHtmlNamedReferences(title);
    document_.newItems().writeField(itemfile::kTitleTag, title);
    probe_.title = std::move(title);
}

void ItemInProgress::setLink(std::u16string link) {
    document_.newItems().writeField(itemfile::kLinkTag, link);
    probe_.link = std::move(link);
}

void ItemInProgress::setDate(std::u16string date) {
    document_.newItems().writeField(itemfile::kDateTag, date);
    probe_.date = std::move(date);
}

void ItemInProgress::holdDate(std::u16string date) {
    probe_.date = std::move(date);
}

void ItemInProgress::setContent(std::u16string content) {
    // Content outranks a description in either order: an earlier one is dropped here, a later one
    // is passed over in finish.
    description_.reset();
    content_ = std::move(content);
}

ItemInProgress::Outcome ItemInProgress::finish(std::size_t titleCutAbove) {
    NewItemsFile& out = document_.newItems();
    FeedReading& reading = document_.reading();
    // Asked before any decoding or picture loading, so known items cost neither.
    if (document_.isKnown(probe_)) {
        if (reading.mode == RefreshMode::ClearRead || reading.mode == RefreshMode::ClearAll) {
            out.discardRecord();
            return Outcome::Removed;
        }
        // Synchronisation keeps the known item in the list; its stored texts come from items_info.dt.
        out.endRecord();
        return Outcome::Kept;
    }

    std::optional<std::u16string> description = content_ ? std::move(content_) : std::move(description_);
    if (description) {
        DecodeEntities(*description, document_.encoding());
        if (reading.loadImages && reading.loader != nullptr)
            reading.loader->loadItemImages(*description, document_.channelFolder());
    }
    // Loading pictures can take long, so a stop during it is caught before the description is
    // written.
    if (document_.cancelled()) {
        abort();
        return Outcome::Aborted;
    }
    if (description)
        out.writeField(itemfile::kDescriptionTag, *description);
    if (!probe_.title && description) {
        std::u16string title = *description;
        stripMarkup(title);
        DecodeHtmlNamedReferences(title);
        // With titleCutAbove 60, a text of 61 is cut to 50 and ends up 53 long, while one of 55
        // stays whole and becomes 58. The limit must be at least 49, since resize would pad a
        // shorter text with zero characters.
        if (title.size() > titleCutAbove)
            title.resize(50);
        title += u"...";
        out.writeField(itemfile::kTitleTag, title);
    }
    // Only new items count; known ones kept by synchronisation do not.
    document_.countNewItem();
    out.endRecord();
    return Outcome::Kept;
}

void ItemInProgress::abort() {
    document_.newItems().discardRecord();
}

} // namespace fv
