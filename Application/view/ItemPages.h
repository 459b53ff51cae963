#pragma once

#include "store/FeedItem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fv {

class PageSink;

// The description stored at an offset of the channel's item file; none when there is none or it cannot be
// read. ItemFileDescriptions reads them from items_info.dt; tests and the fuzzer hand in text.
using DescriptionReader = std::function<std::optional<std::u16string>(std::int32_t offset)>;

// The pages of the preview and the reader. Feed titles, dates and link addresses go in as text (escaped);
// descriptions go in as the feed's own HTML.

// The preview page of one item: style, bold title, grey date, description, "Read More Online..." link, as
// fragments followed by the end of the page.
void SendItemPage(PageSink& sink, FeedItem& item, const DescriptionReader& descriptions);

// The preview page of a whole channel: every item as on the item page, separated by rules. The page is
// collected in the page buffer and handed on in as few fragments as the buffer allows. With no items it is
// the empty-channel page, or nothing at all when the catalogue has no channel.
void SendChannelPage(PageSink& sink, FeedItemList& items, const DescriptionReader& descriptions,
                     bool catalogueHasChannels);

// The channel page of a channel with items, a slice at a time, so that a viewer lays out only as much of a
// long channel as its reader scrolls to. Each slice is a run of whole items, each fragment within the page
// buffer; the slices one after the other send the same text as SendChannelPage, and the last one ends the
// page.
class ChannelPageSlices {
  public:
    // Sends the items from the next one on until at least `units` of text went out (one item at the
    // least) or the page is whole. The items are those the first slice saw, by index: a list that
    // changed in between ends the page where the list now ends. False when nothing was left to send.
    bool sendSlice(PageSink& sink, FeedItemList& items, const DescriptionReader& descriptions,
                   std::size_t units);
    bool whole() const { return whole_; }

  private:
    std::size_t next_ = 0;
    bool whole_ = false;
};

// The centred grey "No feeds in selected channel" page, with its end.
void SendEmptyChannelPage(PageSink& sink);

// The reader's page of one item, whole, however long its description.
std::u16string BuildReaderPage(FeedItem& item, const DescriptionReader& descriptions);

// The reader's page when the item asked for does not exist: empty, or the empty-channel table when the
// catalogue has a channel.
std::u16string BuildEmptyReaderPage(bool catalogueHasChannels);

} // namespace fv
