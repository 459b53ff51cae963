/*
 * Keeps the catalogue's flat channel list: appends, renames, deletes, walks, finds and moves its
 * records. A channel's group is just an id on its record, so tree positions are counted out from
 * the list order when asked for. Functions here call one another while holding structureLock,
 * which therefore has to be re-entrant. Deleting or moving a record must keep channelPermutation
 * parallel to the list and currentChannel on the same channel.
 */
#include "CatalogueChannels.h"

#include "Catalogue.h"
#include "CatalogueGroups.h"
#include "CatalogueOrder.h"
#include "CatalogueStorage.h"
#include "StorageLocation.h"
#include "WaitCursor.h"

namespace fv {
namespace {

// A new record at the end of the list, in a folder of its own: its name is neither another channel's
// nor that of anything on disk, so no leftover files can haunt it and no folder is cleared for it. The
// channel stands last in the custom order too, so while the name order is applied it gets the last
// custom position. channelsFolder: ChannelsFolderPath().
ChannelRecord& AppendChannel(ChannelCatalogue& catalogue, const std::filesystem::path& channelsFolder) {
    ChannelRecord record;
    InitChannelRecord(record);
    record.folderName = NewChannelFolderName(catalogue.channels, channelsFolder, catalogue.nextFolderNumber);
    ++catalogue.nextFolderNumber;
    // Must come before the record is pushed: the count is then still the old one, which is the new
    // last custom position. With three channels, 0 to 2 are taken and 3 is added.
    if (catalogue.channelPermutation)
        catalogue.channelPermutation->push_back(ChannelCount(catalogue));
    catalogue.channels.push_back(std::move(record));
    // The reference holds only until the channel list next grows or is reordered, so callers fill
    // in the record at once.
    return catalogue.channels.back();
}

} // namespace

int AddChannel(ChannelCatalogue& catalogue, std::u16string_view address, std::int32_t groupId,
               const ChannelRefresh& refresh) {
    CatalogueLock lock(catalogue.structureLock);
    const bool nameOrder = IsNameOrderApplied(catalogue);
    // In the custom order the new channel is the last entry, which is what the refresh request's
    // index relies on. Sorting again at the end places it by the title it has after the refresh,
    // not by the address it starts with.
    if (nameOrder)
        RestoreCustomOrder(catalogue);
    ChannelRecord& channel = AppendChannel(catalogue, ChannelsFolderPath());
    channel.url = CapText(address, kUrlCapacity);
    channel.groupId = groupId;
    channel.title = CapText(address, kTitleCapacity);
    // A copy, because the refresh gets the whole catalogue to change and a reference into the
    // channel list might not survive it.
    const std::u16string folderName = channel.folderName;
    catalogue.refreshRequest.index = ChannelCount(catalogue) - 1;
    catalogue.refreshRequest.group = false;

    int result = 0;
    if (refresh) {
        result = refresh(catalogue);
        if (result != 0)
            DeleteChannelFolder(folderName);
    }
    if (nameOrder)
        ApplyNameOrder(catalogue);
    return result;
}

void AddImportedChannel(ChannelCatalogue& catalogue, const std::filesystem::path& channelsFolder,
                        std::u16string_view groupName, std::u16string_view title, std::u16string_view address) {
    CatalogueLock lock(catalogue.structureLock);
    const std::int32_t groupId = groupName.empty() ? 0 : FindOrAddGroup(catalogue, groupName);
    // No sorting follows here: while the name order is applied, the channel stands at the end of
    // the shown list as well.
    ChannelRecord& channel = AppendChannel(catalogue, channelsFolder);
    channel.groupId = groupId;
    channel.title = CapText(title, kTitleCapacity);
    channel.url = CapText(address, kUrlCapacity);
}

void AddImportedChannel(ChannelCatalogue& catalogue, std::u16string_view groupName, std::u16string_view title,
                        std::u16string_view address) {
    AddImportedChannel(catalogue, ChannelsFolderPath(), groupName, title, address);
}

void RenameChannel(ChannelCatalogue& catalogue, std::int32_t groupPosition, std::int32_t childPosition,
                   std::u16string_view title) {
    CatalogueLock lock(catalogue.structureLock);
    const std::int32_t index = ChannelIndexAt(catalogue, groupPosition, childPosition);
    if (index < 0)
        return;
    ChannelRecord& channel = catalogue.channels[index];
    std::u16string newTitle = CapText(title, kTitleCapacity);
    // Compared after cutting, and before the flag below is cleared: entering the title the channel
    // already has leaves the feed free to replace it.
    if (newTitle == channel.title)
        return;
    channel.takeTitleFromFeed = false;
    channel.title = std::move(newTitle);
}

void DeleteChannel(ChannelCatalogue& catalogue, std::int32_t groupPosition, std::int32_t childPosition) {
    CatalogueLock lock(catalogue.structureLock);
    // The special value has to be tested first, since ChannelIndexAt takes every negative group
    // position as the channels of no group.
    const std::int32_t index = groupPosition == kChannelIndexGiven
                                   ? childPosition
                                   : ChannelIndexAt(catalogue, groupPosition, childPosition);
    if (!IsChannelIndex(catalogue, index))
        return;
    ScopedWaitCursor waitCursor(true);
    // The folder goes first, while the record that holds its name still exists.
    DeleteChannelFolder(catalogue.channels[index].folderName);
    catalogue.channels.erase(catalogue.channels.begin() + index);
    catalogue.nextFolderNumber = 1; // its folder name is free again
    // List and permutation share positions, so the same index is removed from both.
    RemoveFromPermutation(catalogue.channelPermutation, static_cast<std::size_t>(index));
    // The items shown belong to the deleted channel; marking one read must not reach another channel.
    if (catalogue.currentChannel == index) {
        catalogue.currentChannel = kNoChannel;
        catalogue.items.clear();
    } else if (catalogue.currentChannel > index) {
        // Later channels moved down by one: with channel 5 shown and channel 2 deleted, the shown
        // one is now 4.
        --catalogue.currentChannel;
    }
}

bool NextChannelOfGroup(ChannelCatalogue& catalogue, std::u16string* title, std::int32_t groupId,
                        bool* allRead, bool restart) {
    CatalogueLock lock(catalogue.structureLock);
    // The cursor lives in the catalogue, so there is one channel walk at a time, and it has to
    // begin with restart. For group 2 in a list with group ids 0, 2, 0, 2, the calls stop at
    // indexes 1 and 3, then the cursor reaches 4 and the walk ends.
    catalogue.channelCursor = restart ? 0 : catalogue.channelCursor + 1;
    while (catalogue.channelCursor < ChannelCount(catalogue) &&
           catalogue.channels[catalogue.channelCursor].groupId != groupId)
        ++catalogue.channelCursor;
    if (catalogue.channelCursor >= ChannelCount(catalogue))
        return false;
    const ChannelRecord& channel = catalogue.channels[catalogue.channelCursor];
    if (title != nullptr)
        *title = channel.title;
    if (allRead != nullptr)
        *allRead = channel.allRead;
    return true;
}

std::int32_t ChannelIndexOfAddress(const ChannelCatalogue& catalogue, std::u16string_view address) {
    CatalogueLock lock(catalogue.structureLock);
    // Cut in the same way as a stored address, otherwise one longer than the field would never
    // match its own channel.
    const std::u16string stored = CapText(address, kUrlCapacity);
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index) {
        if (catalogue.channels[index].url == stored)
            return index;
    }
    return kNoChannel;
}

std::int32_t ChannelIndexAt(const ChannelCatalogue& catalogue, std::int32_t groupPosition,
                            std::int32_t childPosition) {
    CatalogueLock lock(catalogue.structureLock);
    if (groupPosition >= GroupCount(catalogue) || childPosition < 0)
        return kNoChannel;
    // Every negative position means the channels of no group, whose id is 0. With group ids 0, 5,
    // 0, 5 and group 5 at position 0, the pair (0, 1) gives index 3 and (-1, 1) gives index 2.
    const std::int32_t groupId = groupPosition < 0 ? 0 : catalogue.groups[groupPosition].id;
    std::int32_t child = 0;
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index) {
        if (catalogue.channels[index].groupId != groupId)
            continue;
        if (child == childPosition)
            return index;
        ++child;
    }
    return kNoChannel;
}

TreePosition TreePositionOf(const ChannelCatalogue& catalogue, std::int32_t index) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsChannelIndex(catalogue, index))
        return {};
    const std::int32_t groupId = catalogue.channels[index].groupId;
    // Starts at -1 because the loop counts the channel itself too, so the first of its group gets
    // 0. This is the reverse of ChannelIndexAt.
    std::int32_t child = -1;
    for (std::int32_t k = 0; k <= index; ++k) {
        if (catalogue.channels[k].groupId == groupId)
            ++child;
    }
    return {GroupIndexOfId(catalogue, groupId), child};
}

std::int32_t MoveChannel(ChannelCatalogue& catalogue, std::int32_t from, std::int32_t to,
                         std::int32_t groupPosition) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsChannelIndex(catalogue, from) || to < 0 || to > ChannelCount(catalogue))
        return -1;
    const std::int32_t groupId = GroupIdAt(catalogue, groupPosition);
    // The channel keeps its index here, so list, permutation and currentChannel need no change;
    // only another group makes it a move.
    if (from == to) {
        if (catalogue.channels[from].groupId == groupId)
            return -1;
        catalogue.channels[from].groupId = groupId;
        SaveChannels(catalogue);
        return from;
    }
    // to is an insert-before position: moving down, the channel lands just above it.
    const std::int32_t newIndex = to < from ? to : to - 1;
    // Moving 1 before 4 gives new index 3, as taking the entry out shifts the later ones down.
    // With to just after from, the order stays and only the group is set.
    MoveEntry(catalogue.channels, catalogue.channelPermutation, static_cast<std::size_t>(from),
              static_cast<std::size_t>(newIndex));
    catalogue.currentChannel = IndexAfterMove(catalogue.currentChannel, from, newIndex);
    catalogue.channels[newIndex].groupId = groupId;
    if (!IsNameOrderApplied(catalogue))
        SaveChannels(catalogue);
    return newIndex;
}

} // namespace fv
