#pragma once

#include "CatalogueIndexes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace fv {

struct ChannelCatalogue;

// True while the name order is applied on top of the custom order (the permutations exist).
bool IsNameOrderApplied(const ChannelCatalogue& catalogue);

// Sorts channels by title and groups by name (case-blind for a-z, equal texts keeping their custom
// order) and records the permutations. Nothing when the name order is applied already.
void ApplyNameOrder(ChannelCatalogue& catalogue);

// Puts channels and groups back in their custom order and drops the permutations.
void RestoreCustomOrder(ChannelCatalogue& catalogue);

// The View menu's "By Name" (byName) and "Custom": the catalogue takes that order, the current channel and
// the settings' selected channel follow their channels into it, and the settings' sort flag changes.
// False, and nothing changes, when that order is in force already; the caller writes setting.conf.
bool SwitchChannelOrder(ChannelCatalogue& catalogue, bool byName);

// Makes the current name order the custom order: the permutations are dropped without restoring and the
// settings switch to the custom order.
void AdoptNameOrder(ChannelCatalogue& catalogue);

// The index in the current order of the channel at customIndex in the custom order, and back; the index
// itself while the custom order is in force, kNoChannel for an index that names no channel.
std::int32_t CurrentIndexOfCustom(const ChannelCatalogue& catalogue, std::int32_t customIndex);
std::int32_t CustomIndexOfCurrent(const ChannelCatalogue& catalogue, std::int32_t index);

// Moves the channel at index, after its title changed, before the first other channel of its group whose
// title sorts after it (to the end when none does). newIndex receives its index. The result counts the
// channels of its group from the nearer to, excluding, the farther of the old place and the target (the
// channel itself included when it moves down), negative when it moves up: the offset, among the
// channels of the group, of the sibling the tree inserts its node before.
std::int32_t PlaceChannelByName(ChannelCatalogue& catalogue, std::int32_t index, std::int32_t& newIndex);

using Permutation = std::optional<std::vector<std::int32_t>>;

// The entries of a list shown in the name order, put back in the custom order.
template <typename Record>
std::vector<Record> InCustomOrder(std::vector<Record> list, const std::vector<std::int32_t>& permutation) {
    std::vector<Record> custom(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        custom[permutation[k]] = std::move(list[k]);
    return custom;
}

// Moves the entry at from to index to, the entries between shifting by one, and keeps the entry's
// custom position with it in the permutation when there is one.
template <typename Record>
void MoveEntry(std::vector<Record>& list, Permutation& permutation, std::size_t from, std::size_t to) {
    const auto rotate = [from, to](auto& entries) {
        if (to < from)
            std::rotate(entries.begin() + to, entries.begin() + from, entries.begin() + from + 1);
        else if (to > from)
            std::rotate(entries.begin() + from, entries.begin() + from + 1, entries.begin() + to + 1);
    };
    rotate(list);
    if (permutation)
        rotate(*permutation);
}

// Where the entry at index stands after the entry at from moved to index to.
std::int32_t IndexAfterMove(std::int32_t index, std::int32_t from, std::int32_t to);

// Removes the entry of a deleted channel or group from the permutation: the custom positions above its
// own move down by one.
void RemoveFromPermutation(Permutation& permutation, std::size_t position);

} // namespace fv
