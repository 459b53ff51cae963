#pragma once

#include "FeedReading.h"
#include "FeedScanner.h"
#include "store/FeedItem.h"
#include "store/ItemMatchIndex.h"
#include "store/NewItemsFile.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// The state one reader keeps while it turns a channel document into new_items.dt: the scanner, the
// document's encoding, the items the channel already has and the new-items file being written.
class DocumentReading {
  public:
    // encoding: what a document whose declaration names no encoding is read as.
    DocumentReading(const std::filesystem::path& documentPath, FeedReading& reading, FeedEncoding encoding);

    // The frame of every reader: opens the document, reads up to the root tag that isRoot recognises,
    // begins new_items.dt and has readBody read on from after the root tag (which it is given); false from
    // readBody means the document broke off or lacks what the format needs. new_items.dt gets its count
    // on every way out once it was begun; a new_items.dt that could not be written whole is removed and
    // the reading is WriteFailed.
    ReadOutcome read(bool (*isRoot)(std::string_view tagText),
                     const std::function<bool(const std::string& rootTag)>& readBody);

    FeedScanner& scanner() { return scanner_; }
    FeedEncoding& encoding() { return encoding_; }
    FeedReading& reading() { return reading_; }
    const std::filesystem::path& channelFolder() const { return channelFolder_; }
    NewItemsFile& newItems() { return newItems_; }
    bool cancelled() const { return reading_.cancelled(); }

    bool nextTag(bool stopAtSpace, std::string& tag);
    // SkipToTagStart, then the next tag.
    bool skipToNextTag(bool stopAtSpace, std::string& tag);
    // The element text up to closeTag, followed by exactly that closing tag.
    bool readElement(std::string_view closeTag, FeedEncoding encoding, std::u16string& text);

    bool isKnown(const FeedItem& item);
    void countNewItem() { ++newItemCount_; }
    // The channel title as the reader found it, HTML's named references decoded (a title is plain text),
    // cut to the title field's length.
    void setChannelTitle(std::u16string title);

  private:
    // Creates new_items.dt with a count of 0 and indexes the channel's known items.
    bool beginItems();
    // Writes the count of new items at the head of new_items.dt and closes it. False, with the file
    // removed and the reason in the reading, when it could not be written whole.
    bool finishItems();

    std::filesystem::path documentPath_;
    std::filesystem::path channelFolder_;
    FeedReading& reading_;
    FeedScanner scanner_;
    FeedEncoding encoding_;
    NewItemsFile newItems_;
    std::optional<ItemMatchIndex> knownIndex_;
    int newItemCount_ = 0;
};

// One item (RSS item, RDF item, Atom entry) while its elements are read. Title, link and date are written
// to the record as they occur; the description is held until the item is complete and known to be new.
class ItemInProgress {
  public:
    enum class Outcome { Kept, Removed, Aborted };

    explicit ItemInProgress(DocumentReading& document);

    bool hasTitle() const { return probe_.title.has_value(); }
    bool hasLink() const { return probe_.link.has_value(); }
    bool hasDate() const { return probe_.date.has_value(); }
    bool hasContent() const { return content_.has_value(); }
    bool hasDescription() const { return description_.has_value(); }

    // The item's title as the reader decoded it; HTML's named references ("&eacute;") are decoded here
    // for every reader, since a title is shown as plain text.
    void setTitle(std::u16string title);
    void setLink(std::u16string link);
    // A date the reader could store; written to the record.
    void setDate(std::u16string date);
    // A date that could not be normalised: it still tells items apart but is not stored.
    void holdDate(std::u16string date);
    void setDescription(std::u16string description) { description_ = std::move(description); }
    void setContent(std::u16string content);

    // At the item's end tag: a known item is kept without description in mode 1 and removed otherwise; a
    // new item gets its description (entity-decoded, pictures loaded) and, when it has no title, one made
    // of the description's plain text (HTML's named references decoded): its first 50 when the plain text is
    // longer than titleCutAbove, else the whole text, followed by "...".
    Outcome finish(std::size_t titleCutAbove);
    // Removes the record again (an item that could not be read whole).
    void abort();

  private:
    DocumentReading& document_;
    FeedItem probe_; // title, link and date as read, for recognising a known item
    std::optional<std::u16string> description_;
    std::optional<std::u16string> content_;
};

} // namespace fv
