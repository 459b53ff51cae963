#include "ChannelMoves.h"

#include "Catalogue.h"
#include "CatalogueGroups.h"

#include <vector>

namespace fv {
namespace {

// The indexes of the channels one node holds (a group's, or with kNoGroup those of no group), in list
// order: the channel nodes of that level, top to bottom.
std::vector<std::int32_t> ChannelsOfLevel(const ChannelCatalogue& catalogue, std::int32_t groupPosition) {
    const std::int32_t groupId = groupPosition == kNoGroup ? 0 : GroupIdAt(catalogue, groupPosition);
    std::vector<std::int32_t> level;
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index)
        if (catalogue.channels[index].groupId == groupId)
            level.push_back(index);
    return level;
}

// Before the first channel of the level, or at the end when it has none.
ChannelPlace TopOf(const ChannelCatalogue& catalogue, std::int32_t groupPosition) {
    const std::vector<std::int32_t> level = ChannelsOfLevel(catalogue, groupPosition);
    return {level.empty() ? ChannelCount(catalogue) : level.front(), groupPosition};
}

// After the last channel of the level, or at the end when it has none.
ChannelPlace EndOf(const ChannelCatalogue& catalogue, std::int32_t groupPosition) {
    const std::vector<std::int32_t> level = ChannelsOfLevel(catalogue, groupPosition);
    return {level.empty() ? ChannelCount(catalogue) : level.back() + 1, groupPosition};
}

// The tree position of a channel that has a node; nothing for a channel of a group that does not exist.
std::optional<TreePosition> NodeOf(const ChannelCatalogue& catalogue, std::int32_t index) {
    const TreePosition position = TreePositionOf(catalogue, index);
    if (position.child < 0 || (position.group == kNoGroup && catalogue.channels[index].groupId != 0))
        return std::nullopt;
    return position;
}

} // namespace

std::optional<ChannelPlace> ChannelStepPlace(const ChannelCatalogue& catalogue, std::int32_t index, int direction) {
    CatalogueLock lock(catalogue.structureLock);
    const std::optional<TreePosition> node = NodeOf(catalogue, index);
    if (!node || direction == 0)
        return std::nullopt;
    const std::int32_t group = node->group;
    const std::int32_t child = node->child;
    const std::int32_t groups = GroupCount(catalogue);
    const std::vector<std::int32_t> level = ChannelsOfLevel(catalogue, group);
    if (direction < 0) {
        if (child > 0)
            return ChannelPlace{level[child - 1], group};
        // The top of its level: to the end of the group above; the first group has none.
        const std::int32_t above = group == kNoGroup ? groups - 1 : group - 1;
        if (above < 0)
            return std::nullopt;
        return EndOf(catalogue, above);
    }
    if (child + 1 < static_cast<std::int32_t>(level.size()))
        return ChannelPlace{level[child + 1] + 1, group};
    // The bottom of its level: to the top of the next group, after the last group to the top of the
    // channels of no group; nothing follows those.
    if (group == kNoGroup)
        return std::nullopt;
    return TopOf(catalogue, group + 1 < groups ? group + 1 : kNoGroup);
}

std::optional<std::int32_t> GroupStepTarget(const ChannelCatalogue& catalogue, std::int32_t position,
                                            int direction) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsGroupPosition(catalogue, position))
        return std::nullopt;
    if (direction < 0)
        return position > 0 ? std::optional<std::int32_t>(position - 1) : std::nullopt;
    // MoveGroup puts a group before the one at its target: one step down is before the group after next.
    if (direction > 0 && position + 1 < GroupCount(catalogue))
        return position + 2;
    return std::nullopt;
}

std::optional<ChannelPlace> ChannelDropPlace(const ChannelCatalogue& catalogue, std::int32_t index,
                                             TreeNodePlace target, bool nearBottom) {
    CatalogueLock lock(catalogue.structureLock);
    if (!NodeOf(catalogue, index))
        return std::nullopt;
    if (target.child == kNoChannel)
        return IsGroupPosition(catalogue, target.group) ? std::optional(EndOf(catalogue, target.group))
                                                        : std::nullopt;
    const std::int32_t onto = ChannelIndexAt(catalogue, target.group, target.child);
    if (onto == kNoChannel || onto == index)
        return std::nullopt;
    const bool lastOfLevel =
        target.child + 1 == static_cast<std::int32_t>(ChannelsOfLevel(catalogue, target.group).size());
    return ChannelPlace{onto + (lastOfLevel && nearBottom ? 1 : 0), target.group};
}

std::optional<std::int32_t> GroupDropTarget(const ChannelCatalogue& catalogue, std::int32_t position,
                                            TreeNodePlace target, bool nearBottom) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsGroupPosition(catalogue, position) || !IsGroupPosition(catalogue, target.group) ||
        target.group == position)
        return std::nullopt;
    const std::int32_t groups = GroupCount(catalogue);
    if (target.child == kNoChannel && target.group == groups - 1 && nearBottom)
        return groups;
    return target.group;
}

} // namespace fv
