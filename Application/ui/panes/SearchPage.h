#pragma once

#include "store/FeedItem.h"
#include "view/ItemPages.h"

#include <QString>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace fv {
class PageSink;
}

namespace fv::ui {

// "Search: QUERY", the title the search results show under as a channel.
QString SearchTitle(std::u16string_view query);
// The line the item list and the channel page show when a search found nothing.
QString NoHitsText(std::u16string_view query);

// The page of a search that found nothing: the line of NoHitsText, centred in grey, with the page's end.
void SendNoHitsPage(PageSink& sink, std::u16string_view query);

// The channel page of search results (layout mode 1), a slice at a time as any channel's, but with each
// hit's description read from its own channel's item file. The tree names no channel meanwhile, so the
// page begins with the results' title, "Search: QUERY".
class SearchPageSlices {
  public:
    explicit SearchPageSlices(std::u16string_view query);

    // The item file of hit k.
    using ItemFileOf = std::function<std::filesystem::path(int item)>;

    // Sends whole hits from the next one on until at least `units` of text went out (one hit at the
    // least) or the page is whole; false when nothing was left to send.
    bool sendSlice(PageSink& sink, FeedItemList& hits, const ItemFileOf& itemFileOf, std::size_t units);

  private:
    std::u16string heading_;
    ChannelPageSlices slices_;
    std::size_t next_ = 0;
};

} // namespace fv::ui
