#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// Search across the items of every channel, over the full-text index search.db at the device root. The
// index follows each change of an item file in the same step (the hooks below, called by the store's
// operations under the channel's lock); what it holds is still never trusted: before a search every
// channel's item file is compared with its stamp in the index, and a channel out of step is read again.

// One channel of the catalogue as the search sees it.
struct SearchedChannel {
    std::u16string folderName;       // "channel3"
    std::filesystem::path itemsInfo; // its items_info.dt
};

struct SearchRequest {
    std::u16string query;                     // FTS5 syntax: words, "phrases", prefix*, AND, OR, NOT, ( )
    std::optional<std::u16string> folderName; // one channel only
    bool unreadOnly = false;
};

// One item found: where its record stands and what it shows.
struct SearchHit {
    std::u16string folderName;
    std::uint32_t recordOffset = 0; // as FeedItem::recordOffset
    bool read = false;
    std::optional<std::u16string> title;
    std::optional<std::u16string> link;
    std::optional<std::u16string> date; // as stored
    std::int32_t descriptionOffset = 0; // as FeedItem::descriptionOffset
};

enum class SearchOutcome {
    Found,          // hits holds the items found (perhaps none), newest first
    MalformedQuery, // the query is no valid search expression
    NoIndex,        // the index could not be opened or written
};

struct SearchAnswer {
    SearchOutcome outcome = SearchOutcome::Found;
    std::vector<SearchHit> hits;
    // The channels out of step that could not be read again, because another connection was writing the
    // index (a refresh's follower, another search): their items are left out of hits.
    std::vector<std::u16string> leftOut;
};

// Brings the index in step with channels (stale channels read again, channels not listed forgotten),
// then answers the request. A channel whose item file changes meanwhile is caught up at the next search.
// While another connection writes the index (for seconds, a refresh's follower may) the search waits a
// moment at most: then it answers from the channels in step and names the others in leftOut.
SearchAnswer SearchItems(const std::vector<SearchedChannel>& channels, const SearchRequest& request);

// How the query syntax is explained to a user whose query was refused.
inline constexpr std::string_view kSearchSyntaxHelp =
    "use words, \"phrases\", prefix*, AND, OR, NOT and parentheses";

// The hooks of the item-file operations. Each is quiet: an index that cannot be written stays out of
// step, which its stamps show, and is caught up by the next search.

// items_info.dt was replaced (a merge, a compaction): the channel's entries follow it.
void IndexChannelItems(const std::filesystem::path& itemsInfo);

// While an object of this class lives (the window, or a refresh run of a program without one), the changes
// of item files that this process makes are followed by a thread of the index of its own, with one
// connection and one transaction for the channels waiting at a time, so that the merges do not wait for the
// index. When the object goes, every change handed over has been followed, or the index was left out of
// step. Where there is no index, nothing is made: the first search makes it. While one follower lives,
// another made in the same process takes nothing over.
class SearchIndexFollower {
  public:
    SearchIndexFollower();
    ~SearchIndexFollower();
    SearchIndexFollower(const SearchIndexFollower&) = delete;
    SearchIndexFollower& operator=(const SearchIndexFollower&) = delete;

    struct Queue;

  private:
    std::unique_ptr<Queue> queue_;
};

// The channel's folder was deleted.
void ForgetIndexedChannel(std::u16string_view folderName);

// An item file is about to be changed in place (read marks): its stamp before, so that after the change
// the index can take the new one if it was in step. A mark waits a moment at most for another writer of
// the index; past that the channel is left out of step, for the next search to read again.
class InPlaceItemChange {
  public:
    explicit InPlaceItemChange(std::filesystem::path itemsInfo);
    // After one record's read flag was written.
    void followReadFlag(std::uint32_t recordOffset, bool read) const;
    // After every record was marked read or unread.
    void followAllMarked(bool read) const;

  private:
    void follow(std::optional<std::uint32_t> recordOffset, bool read) const;
    std::filesystem::path itemsInfo_;
    std::string stampBefore_;
    std::string folderName_;
};

// The stamps of the item files under a channels folder, before the folder is moved.
std::vector<std::pair<std::string, std::string>>
StampChannelFolders(const std::filesystem::path& channelsFolder);
// After a move that copied every file byte for byte: channels that were in step stay in step.
void CarryIndexedStamps(const std::vector<std::pair<std::string, std::string>>& stampsBefore,
                        const std::filesystem::path& channelsFolder);

} // namespace fv
