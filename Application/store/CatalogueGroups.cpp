/*
 * Keeps the ordered list of groups. Channels refer to a group by id and not by position, so
 * renaming or moving a group leaves their records untouched, while deleting one also deletes its
 * channels through DeleteChannel. Where the name order is applied, groupPermutation runs parallel
 * to the list, and each insertion, removal or move is made in both at the same position.
 */
#include "CatalogueGroups.h"

#include "Catalogue.h"
#include "CatalogueChannels.h"
#include "CatalogueOrder.h"
#include "CatalogueStorage.h"

#include <algorithm>

namespace fv {
namespace {

std::int32_t SmallestFreeGroupId(const ChannelCatalogue& catalogue) {
    // Ids 1, 2 and 4 in use give 3. Id 0 is never handed out, as it marks channels of no group.
    // The id of a deleted group can come back, which works because DeleteGroup removes the
    // channels carrying it.
    for (std::int32_t id = 1;; ++id) {
        if (GroupIndexOfId(catalogue, id) < 0)
            return id;
    }
}

} // namespace

void AddGroup(ChannelCatalogue& catalogue, std::int32_t position, std::u16string_view name) {
    CatalogueLock lock(catalogue.structureLock);
    if (position < 0 || position > GroupCount(catalogue))
        return;
    GroupRecord group{SmallestFreeGroupId(catalogue), CapText(name, kTitleCapacity)};
    // Inserted before the permutation is touched: the count used there then includes the new
    // group, so count - 1 is the last custom position, 3 when there were three groups.
    catalogue.groups.insert(catalogue.groups.begin() + position, std::move(group));
    // The new group stands last in the custom order.
    if (catalogue.groupPermutation)
        catalogue.groupPermutation->insert(catalogue.groupPermutation->begin() + position,
                                           GroupCount(catalogue) - 1);
}

void RenameGroup(ChannelCatalogue& catalogue, std::int32_t position, std::u16string_view name) {
    CatalogueLock lock(catalogue.structureLock);
    if (IsGroupPosition(catalogue, position))
        catalogue.groups[position].name = CapText(name, kTitleCapacity);
}

void DeleteGroup(ChannelCatalogue& catalogue, std::int32_t position) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsGroupPosition(catalogue, position))
        return;
    const std::int32_t groupId = catalogue.groups[position].id;
    // Runs from the end because DeleteChannel closes the gap: only indexes already visited shift.
    // Going upwards, the channel after each deleted one would be skipped.
    for (std::int32_t index = ChannelCount(catalogue) - 1; index >= 0; --index) {
        if (catalogue.channels[index].groupId == groupId)
            DeleteChannel(catalogue, kChannelIndexGiven, index);
    }
    catalogue.groups.erase(catalogue.groups.begin() + position);
    RemoveFromPermutation(catalogue.groupPermutation, static_cast<std::size_t>(position));
}

bool NextGroup(ChannelCatalogue& catalogue, std::u16string& name, std::int32_t& id, bool restart) {
    CatalogueLock lock(catalogue.structureLock);
    // Like the channel walk, this one keeps its place in the catalogue, so it must begin with
    // restart and a second walk started meanwhile would take over the cursor.
    catalogue.groupCursor = restart ? 0 : catalogue.groupCursor + 1;
    if (catalogue.groupCursor >= GroupCount(catalogue))
        return false;
    const GroupRecord& group = catalogue.groups[catalogue.groupCursor];
    name = group.name;
    id = group.id;
    return true;
}

std::int32_t FindOrAddGroup(ChannelCatalogue& catalogue, std::u16string_view name) {
    CatalogueLock lock(catalogue.structureLock);
    const auto found = std::find_if(catalogue.groups.begin(), catalogue.groups.end(),
                                    [name](const GroupRecord& group) { return group.name == name; });
    if (found != catalogue.groups.end())
        return found->id;
    AddGroup(catalogue, GroupCount(catalogue), name);
    // AddGroup was given the group count as position, so the new group is the last entry; the lock
    // held here keeps it so.
    return catalogue.groups.back().id;
}

std::int32_t GroupIndexOfId(const ChannelCatalogue& catalogue, std::int32_t id) {
    CatalogueLock lock(catalogue.structureLock);
    const auto found = std::find_if(catalogue.groups.begin(), catalogue.groups.end(),
                                    [id](const GroupRecord& group) { return group.id == id; });
    return found == catalogue.groups.end() ? kNoGroup : static_cast<std::int32_t>(found - catalogue.groups.begin());
}

std::int32_t GroupIdAt(const ChannelCatalogue& catalogue, std::int32_t position) {
    CatalogueLock lock(catalogue.structureLock);
    // MoveChannel relies on the 0 for a bad position: it turns a drop outside the groups into no
    // group.
    return IsGroupPosition(catalogue, position) ? catalogue.groups[position].id : 0;
}

std::int32_t MoveGroup(ChannelCatalogue& catalogue, std::int32_t from, std::int32_t to) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsGroupPosition(catalogue, from) || to < 0 || to > GroupCount(catalogue))
        return -1;
    // to is an insert-before position: to itself and the place after it are where the group is already.
    if (to == from || to == from + 1)
        return from;
    // Taking the group out shifts the later ones down: moving 0 before 3 puts it at 2, while
    // moving 3 before 1 puts it at 1.
    const std::int32_t newPosition = to < from ? to : to - 1;
    MoveEntry(catalogue.groups, catalogue.groupPermutation, static_cast<std::size_t>(from),
              static_cast<std::size_t>(newPosition));
    SaveGroups(catalogue);
    return newPosition;
}

} // namespace fv
