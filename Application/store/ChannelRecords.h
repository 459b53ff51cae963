#pragma once

#include "RefreshMode.h"
#include "time/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// Capacities of the stored texts, counting the terminating zero: a text holds one character less.
inline constexpr std::size_t kTitleCapacity = 100;
inline constexpr std::size_t kFolderNameCapacity = 15;
inline constexpr std::size_t kUrlCapacity = 1024;
inline constexpr std::size_t kCredentialCapacity = 30;

// The two catalogue databases of the object store.
inline constexpr std::u16string_view kChannelDatabaseName = u"FV_CH_EDB";
inline constexpr std::u16string_view kGroupDatabaseName = u"FV_GR_EDB";

// One subscribed feed.
struct ChannelRecord {
    std::int32_t groupId = 0;          // 0: no group, shown at the root of the tree
    std::u16string title;              // at most kTitleCapacity - 1 characters
    std::u16string folderName;         // "channel" and a number; the channel's folder under "\Channels"
    std::u16string url;                // address of the feed document
    std::u16string user;               // the site's authentication
    std::u16string password;           // in the clear in memory only; stored protected
    bool allRead = true;               // no unread item
    std::int32_t refreshInterval = 60; // minutes between two refreshes at least; 0: take the last ttl
    std::int32_t lastTtl = 60;         // the feed's last ttl in minutes
    bool reservedFlag = false;         // stored and loaded, never set otherwise
    RefreshMode refreshMode = RefreshMode::Default;
    bool takeTitleFromFeed = true; // a refresh overwrites the title with the feed's title
    SystemTime lastRefresh{};      // local time of the last successful refresh; year 0: never

    bool operator==(const ChannelRecord&) const = default;
};

// One group of channels.
struct GroupRecord {
    std::int32_t id = 0; // 1 or more, unique among the groups
    std::u16string name; // at most kTitleCapacity - 1 characters

    bool operator==(const GroupRecord&) const = default;
};

// Cuts text to what a field of the given capacity holds.
std::u16string CapText(std::u16string_view text, std::size_t capacity);

// Every field to its default; the texts empty, last refresh all zero (never refreshed).
void InitChannelRecord(ChannelRecord& record);

// Deletes the database of that name if it exists and creates it empty. A failure shows what could not
// be written and why.
bool RecreateDatabase(std::u16string_view name);

// Replace the whole database with the records, in list order (a record's position is its index), in
// one step: after a failure the database holds the previous list whole. A failure gives the message for
// the user: what could not be written, where, and why ("The channels could not be written to
// <content location>/objectstore.db (No space left on device)."); a channel password that cannot be protected
// fails the save too (it is never stored in the clear).
std::optional<std::u16string> WriteChannelRecords(const std::vector<ChannelRecord>& channels);
std::optional<std::u16string> WriteGroupRecords(const std::vector<GroupRecord>& groups);
// The same after a change of the channel at position alone: where the stored list is as long as channels,
// only that record is written; otherwise the whole list is.
std::optional<std::u16string> WriteChannelRecord(const std::vector<ChannelRecord>& channels,
                                                 std::size_t position);
// The same, showing the message of a failure with the error icon.
bool SaveChannelRecords(const std::vector<ChannelRecord>& channels);
bool SaveGroupRecords(const std::vector<GroupRecord>& groups);

// Replace the list with the stored records, ordered by their stored positions. A missing database is
// the first start: false without a message, failure left empty. Other failures (a locked, damaged or
// unreadable store) give false with the reason in failure, when given; out of memory and a refused
// parameter also show "Error 108" and "Error 109". After any failure the list is empty.
bool LoadChannelRecords(std::vector<ChannelRecord>& channels, std::string* failure = nullptr);
bool LoadGroupRecords(std::vector<GroupRecord>& groups, std::string* failure = nullptr);

} // namespace fv
