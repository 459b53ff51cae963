#pragma once

#include "CatalogueChannels.h"

#include <cstdint>
#include <optional>

namespace fv {

struct ChannelCatalogue;

// Where the tree's moves take a node. The tree shows each group's channels in list order under the group's
// node, the groups in their order, then the channels of no group; a channel of a group that does not exist
// has no node and does not move. Each function reads the catalogue under its lock and changes nothing.

// The place a channel goes to: before the channel now at before (the channel count for the end), in the
// group at groupPosition (kNoGroup for none); what MoveChannel takes.
struct ChannelPlace {
    std::int32_t before = 0;
    std::int32_t groupPosition = kNoGroup;
};

// A node of the tree hit by a drop: a group node (child kNoChannel) or a channel node (its TreePosition).
using TreeNodePlace = TreePosition;

// One step up (direction -1) or down (1) for the channel at index: past its neighbour within its level;
// from the top of a group to the end of the group above, from the top of the channels of no group to the
// end of the last group; from the bottom of a group to the top of the next group, from the bottom of the
// last group to the top of the channels of no group. Nothing past the first channel of the first group
// or the last channel of no group.
std::optional<ChannelPlace> ChannelStepPlace(const ChannelCatalogue& catalogue, std::int32_t index, int direction);

// One step up or down for the group at position: the target MoveGroup takes, nothing past either end.
std::optional<std::int32_t> GroupStepTarget(const ChannelCatalogue& catalogue, std::int32_t position,
                                            int direction);

// A channel dropped onto a node: onto a group node, to the end of that group; onto a channel node, before
// that channel, or after it when it is the last of its level and the drop was near its bottom. Nothing
// onto itself or onto no node.
std::optional<ChannelPlace> ChannelDropPlace(const ChannelCatalogue& catalogue, std::int32_t index,
                                             TreeNodePlace target, bool nearBottom);

// A group dropped onto a node: before the group of that node (a group node, or a channel's group); past
// the last group when dropped near the bottom of the last group's node. Nothing onto itself, onto a
// channel of no group, or onto no node.
std::optional<std::int32_t> GroupDropTarget(const ChannelCatalogue& catalogue, std::int32_t position,
                                            TreeNodePlace target, bool nearBottom);

} // namespace fv
