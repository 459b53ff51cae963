/*
 * Switches the catalogue between the custom order and the order by name by rearranging the lists
 * themselves. Meanwhile permutation[k] holds the custom position of the entry shown at k, and the
 * presence of channelPermutation is what says that the name order is applied. An index kept
 * elsewhere, such as currentChannel or the settings' selected channel, has to be translated while
 * the permutation exists, which fixes the order of steps in the functions below.
 */
#include "CatalogueOrder.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "CatalogueChannels.h"
#include "CatalogueGroups.h"
#include "text/TextCompare.h"

#include <numeric>

namespace fv {
namespace {

// Orders the list by the text of its entries; equal texts keep their current order. The permutation
// records, for each new position, the position the entry came from.
template <typename Record, typename TextOf>
std::vector<std::int32_t> SortByText(std::vector<Record>& list, TextOf textOf) {
    // Positions are sorted first and records moved afterwards, since the comparison reads the
    // texts from the unmoved list. Titles c, a, b give the permutation 1, 2, 0.
    std::vector<std::int32_t> permutation(list.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    std::stable_sort(permutation.begin(), permutation.end(), [&](std::int32_t a, std::int32_t b) {
        return CompareNoCase(textOf(list[a]), textOf(list[b])) < 0;
    });
    std::vector<Record> sorted;
    sorted.reserve(list.size());
    for (const std::int32_t from : permutation)
        sorted.push_back(std::move(list[from]));
    list = std::move(sorted);
    return permutation;
}

template <typename Record> void Unsort(std::vector<Record>& list, Permutation& permutation) {
    if (!permutation)
        return;
    list = InCustomOrder(std::move(list), *permutation);
    permutation.reset();
}

} // namespace

bool IsNameOrderApplied(const ChannelCatalogue& catalogue) {
    return catalogue.channelPermutation.has_value();
}

void ApplyNameOrder(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (IsNameOrderApplied(catalogue))
        return;
    catalogue.channelPermutation =
        SortByText(catalogue.channels,
                   [](const ChannelRecord& channel) -> const std::u16string& { return channel.title; });
    catalogue.groupPermutation = SortByText(
        catalogue.groups, [](const GroupRecord& group) -> const std::u16string& { return group.name; });
    // Translated after the permutation is set; before that the index would come back unchanged.
    // With 1, 2, 0, a current channel 0 becomes 2.
    catalogue.currentChannel = CurrentIndexOfCustom(catalogue, catalogue.currentChannel);
}

void RestoreCustomOrder(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    // Has to precede Unsort, which drops the permutation this lookup needs.
    catalogue.currentChannel = CustomIndexOfCurrent(catalogue, catalogue.currentChannel);
    Unsort(catalogue.channels, catalogue.channelPermutation);
    Unsort(catalogue.groups, catalogue.groupPermutation);
}

bool SwitchChannelOrder(ChannelCatalogue& catalogue, bool byName) {
    CatalogueLock lock(catalogue.structureLock);
    AppSettings& settings = catalogue.settings;
    // A customSort of 0 stands for the name order, so equality means that the wanted order is in
    // force already.
    if (byName == (settings.customSort == 0))
        return false;
    // The selected channel of a catalogue that does not hold it any more stays as it is.
    if (byName) {
        ApplyNameOrder(catalogue);
        if (const std::int32_t selected = CurrentIndexOfCustom(catalogue, settings.selectedChannel); selected >= 0)
            settings.selectedChannel = selected;
    } else {
        // The reverse of the branch above: the selected index is translated first, while the
        // permutation still exists.
        if (const std::int32_t selected = CustomIndexOfCurrent(catalogue, settings.selectedChannel); selected >= 0)
            settings.selectedChannel = selected;
        RestoreCustomOrder(catalogue);
    }
    settings.customSort = byName ? 0 : 1;
    return true;
}

void AdoptNameOrder(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!IsNameOrderApplied(catalogue))
        return;
    // The records stay where they are and their present positions become the custom ones, so
    // currentChannel needs no translation.
    catalogue.channelPermutation.reset();
    catalogue.groupPermutation.reset();
    catalogue.settings.customSort = 1;
}

std::int32_t CurrentIndexOfCustom(const ChannelCatalogue& catalogue, std::int32_t customIndex) {
    CatalogueLock lock(catalogue.structureLock);
    if (customIndex < 0 || customIndex >= ChannelCount(catalogue))
        return kNoChannel;
    if (!catalogue.channelPermutation)
        return customIndex;
    const std::vector<std::int32_t>& permutation = *catalogue.channelPermutation;
    // The permutation maps shown to custom positions, so this direction needs a search: in 1, 2, 0
    // the custom index 0 is found at 2.
    const auto found = std::find(permutation.begin(), permutation.end(), customIndex);
    return found == permutation.end() ? kNoChannel : static_cast<std::int32_t>(found - permutation.begin());
}

std::int32_t CustomIndexOfCurrent(const ChannelCatalogue& catalogue, std::int32_t index) {
    CatalogueLock lock(catalogue.structureLock);
    if (index < 0 || index >= ChannelCount(catalogue))
        return kNoChannel;
    return catalogue.channelPermutation ? (*catalogue.channelPermutation)[index] : index;
}

std::int32_t PlaceChannelByName(ChannelCatalogue& catalogue, std::int32_t index, std::int32_t& newIndex) {
    CatalogueLock lock(catalogue.structureLock);
    newIndex = index;
    if (index < 0 || index >= ChannelCount(catalogue))
        return 0;
    const ChannelRecord& channel = catalogue.channels[index];
    const std::int32_t groupId = channel.groupId;
    // The count means the end of the whole list, used when no other channel of the group sorts
    // after this one.
    std::int32_t target = ChannelCount(catalogue);
    for (std::int32_t k = 0; k < ChannelCount(catalogue); ++k) {
        const ChannelRecord& other = catalogue.channels[k];
        if (k != index && other.groupId == groupId && CompareNoCase(other.title, channel.title) > 0) {
            target = k;
            break;
        }
    }
    // Counted before the move, which rearranges the list. In one group d, c, e with d at 0, the
    // target is e at 2: two places are counted and d lands at 1. In a, c, b with b at 2, the
    // target is 1 and the result is -1.
    std::int32_t places = 0;
    for (std::int32_t k = std::min(index, target); k < std::max(index, target); ++k) {
        if (catalogue.channels[k].groupId == groupId)
            ++places;
    }
    if (target < index)
        places = -places;
    // The target is never index itself, as the search skips it, so the branch of MoveChannel for
    // equal positions is not taken.
    const std::int32_t moved = MoveChannel(catalogue, index, target, GroupIndexOfId(catalogue, groupId));
    if (moved >= 0)
        newIndex = moved;
    return places;
}

std::int32_t IndexAfterMove(std::int32_t index, std::int32_t from, std::int32_t to) {
    if (index == from)
        return to;
    // Entries between the two places close the gap: after a move from 1 to 3, 2 becomes 1 and 3
    // becomes 2. A move from 3 to 1 shifts 1 and 2 up instead. kNoChannel falls through unchanged.
    if (from < index && index <= to)
        return index - 1;
    if (to <= index && index < from)
        return index + 1;
    return index;
}

void RemoveFromPermutation(Permutation& permutation, std::size_t position) {
    if (!permutation || position >= permutation->size())
        return;
    const std::int32_t removed = (*permutation)[position];
    permutation->erase(permutation->begin() + static_cast<std::ptrdiff_t>(position));
    // Keeps the entries a gapless 0 to n - 1, which InCustomOrder needs because it uses them as
    // indexes. Removing position 2 from 2, 0, 1, 3 takes out the 1 and leaves 1, 0, 2.
    for (std::int32_t& entry : *permutation) {
        if (entry > removed)
            --entry;
    }
}

} // namespace fv
