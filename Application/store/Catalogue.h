#pragma once

#include "CatalogueBackgroundTasks.h"
#include "CatalogueIndexes.h"
#include "ChannelRecords.h"
#include "FeedItem.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fv {

struct AppSettings;

// What the next refresh run is to refresh: one channel, or one group with the group flag.
struct RefreshRequest {
    std::int32_t index = 0; // channel index, kAllChannels, or group position with the group flag
    bool group = false;
    bool background = false;
    bool force = false; // the channels are fetched even when they are not due
};

// The saving of the catalogue's two lists (groups, channels). A list is written from a copy taken under
// the catalogue's lock, with the lock let go, so that a store that another program keeps locked, or a
// full disk, never holds the catalogue (nor the window that draws it) while the save waits or its failure
// is told. Saves of one list are made one at a time and a copy never replaces a newer one already stored.
struct CatalogueSaving {
    enum List { Groups, Channels, ListCount };

    std::mutex writing;                        // held while a list is written, and no longer
    std::uint64_t taken[ListCount] = {};        // the number of the last copy taken (under structureLock)
    std::uint64_t stored[ListCount] = {};       // the number of the copy last stored (under writing)
    bool unsaved[ListCount] = {};               // the last save of the list failed (under writing)
    bool failureTold = false;                   // a failure was told since the last save that succeeded
};

// The in-memory owner of the groups and channels, in their current order, and of the items of the
// channel shown. Channels are addressed by their index in the channel array, groups by their position;
// both change when the arrays are reordered, so nothing keeps a pointer into them.
//
// Two orders: the custom order, which the user arranges and the databases hold, and the name order,
// applied on top of it while the permutations exist (the custom-sort byte of the settings is 0 then).
//
// Locking: every catalogue operation holds structureLock while it runs. The refresh worker holds it for
// its work on a channel (reading the channel's record, writing back its title, all-read flag, ttl and
// last refresh), so that no channel is moved or removed under it and no text is read while it is
// rewritten. Code that reads the arrays directly on one thread while a refresh runs on another takes the
// lock too. The lock is recursive: an operation may call another.
struct ChannelCatalogue {
    explicit ChannelCatalogue(AppSettings& appSettings) : settings(appSettings) {}
    ChannelCatalogue(const ChannelCatalogue&) = delete;
    ChannelCatalogue& operator=(const ChannelCatalogue&) = delete;

    std::int32_t groupCursor = 0; // position of NextGroup
    // Present only while the name order is applied: entry k is the custom position of the channel (the
    // group) now at position k.
    std::optional<std::vector<std::int32_t>> channelPermutation;
    std::optional<std::vector<std::int32_t>> groupPermutation;
    std::vector<GroupRecord> groups;
    std::vector<ChannelRecord> channels;
    std::int32_t channelCursor = 0; // position of NextChannelOfGroup
    // Every "channelN" folder name below this number is taken: new names are searched from here, so that
    // adding thousands of channels does not search from 1 each time.
    std::int32_t nextFolderNumber = 1;
    FeedItemList items;             // items of the current channel
    std::int32_t currentChannel = kNoChannel;
    RefreshRequest refreshRequest;
    AppSettings& settings; // not owned
    // Why the stored groups or channels could not be read (locked, damaged or unreadable store); empty
    // when they were read or do not exist yet. While either is set the catalogue in memory is not the
    // user's, and nothing saves over the databases.
    std::string groupLoadFailure;
    std::string channelLoadFailure;

    mutable std::recursive_mutex structureLock;
    mutable CatalogueSaving saving;
    // Declared last so that it is destroyed first: the catalogue waits for its merges before the rest
    // goes away.
    CatalogueBackgroundTasks backgroundMerges;
};

using CatalogueLock = std::lock_guard<std::recursive_mutex>;

inline std::int32_t ChannelCount(const ChannelCatalogue& catalogue) {
    return static_cast<std::int32_t>(catalogue.channels.size());
}

inline std::int32_t GroupCount(const ChannelCatalogue& catalogue) {
    return static_cast<std::int32_t>(catalogue.groups.size());
}

inline bool IsChannelIndex(const ChannelCatalogue& catalogue, std::int32_t index) {
    return index >= 0 && index < ChannelCount(catalogue);
}

inline bool IsGroupPosition(const ChannelCatalogue& catalogue, std::int32_t position) {
    return position >= 0 && position < GroupCount(catalogue);
}

} // namespace fv
