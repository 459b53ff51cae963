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

// The centred grey "No feeds in selected channel" page, with its end.
void SendEmptyChannelPage(PageSink& sink);

// The reader's page of one item, whole, however long its description.
std::u16string BuildReaderPage(FeedItem& item, const DescriptionReader& descriptions);

// The reader's page when the item asked for does not exist: empty, or the empty-channel table when the
// catalogue has a channel.
std::u16string BuildEmptyReaderPage(bool catalogueHasChannels);

} // namespace fv
