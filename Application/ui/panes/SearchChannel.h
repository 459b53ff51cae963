#pragma once

#include "store/SearchIndex.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// The answer of a search shown as a channel of its own ("Search: QUERY"). While it shows, the hits stand
// in the catalogue's item list in place of a channel's items and no channel is current; each hit keeps
// the folder of the channel it belongs to, so that its description, its pictures and its read mark are
// those of its own channel's item file. The channel shown before the first answer is remembered for the
// way back. Every function takes the catalogue's lock.
class SearchChannel {
  public:
    bool active() const { return query_.has_value(); }
    const std::u16string& query() const;
    // Changes with every answer shown and with leaving: a page built from the hits ends when it changes.
    std::uint64_t generation() const { return generation_; }

    // Puts the hits in place of the items shown (newest first, as found) and makes no channel current.
    void show(ChannelCatalogue& catalogue, std::u16string query, const std::vector<SearchHit>& hits);
    // Forgets the answer. The caller shows a channel.
    void leave();
    // The folder of the channel shown before the first answer, if one was.
    const std::optional<std::u16string>& shownBefore() const { return before_; }

    // The item file of the channel of hit k.
    std::filesystem::path itemFile(int item) const;
    // The folders of the channels with hits, each once.
    std::vector<std::filesystem::path> channelFolders() const;
    // The index of the channel of hit k, none when it is no longer in the catalogue.
    std::optional<std::int32_t> channelOf(const ChannelCatalogue& catalogue, int item) const;

    // Marks hit k read (or flips its mark with toggle) in its channel's item file and in the list; the
    // channel whose all-read state changed, if any.
    std::optional<std::int32_t> markItem(ChannelCatalogue& catalogue, int item, bool toggle) const;
    // Marks every hit read or unread, each in its own channel's item file; the channels whose all-read
    // state changed.
    std::vector<std::int32_t> markAll(ChannelCatalogue& catalogue, bool read) const;

  private:
    // Marks the hits of one channel; whether its all-read state changed.
    bool markInChannel(ChannelCatalogue& catalogue, const std::u16string& folderName,
                       const std::vector<int>& hits, std::optional<bool> read) const;

    std::optional<std::u16string> query_;
    std::vector<std::u16string> folders_; // the channel folder of each hit
    std::optional<std::u16string> before_;
    std::uint64_t generation_ = 0;
};

} // namespace fv::ui
