/*
 * Carries out the changes to the catalogue that the panes ask for and tells of them by signals. A
 * method changes the data, saves it where it does so itself, and then emits; no signal goes out
 * while a method here holds structureLock, so a directly connected slot may take the lock itself.
 * Two indexes are kept apart: currentChannel in the catalogue, whose items are loaded, and
 * selectedChannel in the settings, which several edits move alone. While a search is active, item
 * numbers refer to its hits instead of the current channel's items.
 */
#include "CatalogueModel.h"

#include "store/AppSettings.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"

#include <algorithm>

namespace fv::ui {

CatalogueModel::CatalogueModel(ChannelCatalogue& catalogue, AppSettings& settings, QObject* parent)
    : QObject(parent), catalogue_(catalogue), settings_(settings) {}

int CatalogueModel::currentChannel() const {
    return read([](const ChannelCatalogue& catalogue) { return catalogue.currentChannel; });
}

// Ends a search, makes the channel current and loads its items; the result tells whether the
// loading succeeded. With an index out of range, say 9 among 5 channels, no channel is current,
// the items are emptied, selectedChannel keeps its value and the result is false.
bool CatalogueModel::showChannel(int index) {
    int previous = kNoChannel;
    bool loaded = false;
    // Noted before leave(), because the signal is sent only after the lock is released.
    const bool leftSearch = search_.active();
    {
        CatalogueLock lock(catalogue_.structureLock);
        search_.leave();
        previous = catalogue_.currentChannel;
        if (IsChannelIndex(catalogue_, index)) {
            catalogue_.currentChannel = index;
            settings_.selectedChannel = index;
            loaded = LoadCurrentItems(catalogue_);
        } else {
            index = kNoChannel;
            catalogue_.currentChannel = kNoChannel;
            catalogue_.items.clear();
        }
    }
    if (leftSearch)
        emit searchChanged();
    if (index != previous)
        emit currentChannelChanged(index);
    // Reading the items settles whether the channel is all read.
    if (index != kNoChannel)
        emit countsChanged(index);
    return loaded;
}

// Both signals go out at each call, even when a search was already shown, so a second query
// refreshes the views as well.
void CatalogueModel::showSearchResults(std::u16string query, const std::vector<SearchHit>& hits) {
    search_.show(catalogue_, std::move(query), hits);
    emit searchChanged();
    emit currentChannelChanged(kNoChannel);
}

bool CatalogueModel::listShown() const {
    return read([this](const ChannelCatalogue& catalogue) {
        return search_.active() || IsChannelIndex(catalogue, catalogue.currentChannel);
    });
}

// Hits are asked for one by one, as each may have its own file; in a channel the item number plays
// no part, since its items share one file. With neither a search nor a current channel the path is
// empty.
std::filesystem::path CatalogueModel::itemFileOf(int item) const {
    return read([this, item](const ChannelCatalogue& catalogue) -> std::filesystem::path {
        if (search_.active())
            return search_.itemFile(item);
        if (!IsChannelIndex(catalogue, catalogue.currentChannel))
            return {};
        return CurrentItemsPath(catalogue);
    });
}

bool CatalogueModel::reloadCurrentChannel() {
    int current = kNoChannel;
    bool loaded = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        current = catalogue_.currentChannel;
        loaded = LoadCurrentItems(catalogue_);
    }
    // Sent even when the loading failed; only the result tells the caller of that.
    if (current != kNoChannel)
        emit countsChanged(current);
    return loaded;
}

void CatalogueModel::setShownItem(int item, bool inReader) {
    // Both values must match to stay silent: the same item going from the list to the reader is
    // still a change.
    if (item == shownItem_ && inReader == shownInReader_)
        return;
    shownItem_ = item;
    shownInReader_ = inReader;
    emit shownItemChanged();
}

void CatalogueModel::setItemRead(int item, bool toggle) {
    if (search_.active()) {
        // An empty result means there is no channel to report, and so no signal.
        if (const std::optional<std::int32_t> channel = search_.markItem(catalogue_, item, toggle))
            emit countsChanged(*channel);
        return;
    }
    int current = kNoChannel;
    bool changed = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        current = catalogue_.currentChannel;
        if (!IsChannelIndex(catalogue_, current))
            return;
        const bool wasAllRead = catalogue_.channels[current].allRead;
        SetItemRead(catalogue_, item, toggle);
        // Only a flip of allRead is told. If it was false and still is after the call, because
        // other items remain unread, nothing is emitted.
        changed = catalogue_.channels[current].allRead != wasAllRead;
    }
    if (changed)
        emit countsChanged(current);
}

// Returns where the channel stands afterwards. If the name order is applied and channel 4 now
// sorts to place 1, then 1 is saved, selected and returned; in the custom order newIndex stays 4.
// An index out of range comes back unchanged, with nothing saved or emitted.
int CatalogueModel::renameChannel(int index, const std::u16string& title) {
    std::int32_t newIndex = index;
    bool sorted = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        if (!IsChannelIndex(catalogue_, index))
            return index;
        const TreePosition place = TreePositionOf(catalogue_, index);
        RenameChannel(catalogue_, place.group, place.child, title);
        sorted = IsNameOrderApplied(catalogue_);
        if (sorted)
            PlaceChannelByName(catalogue_, index, newIndex);
    }
    // Only the channel's record changed: in the name order it moves among the shown channels, not in the
    // custom order that the store keeps.
    SaveChannel(catalogue_, newIndex);
    settings_.selectedChannel = newIndex;
    // In the custom order the channel keeps its place: only its node and the header change.
    if (sorted)
        emit structureChanged();
    else
        emit channelChanged(index);
    return newIndex;
}

int CatalogueModel::renameGroup(int position, const std::u16string& name) {
    std::int32_t id = 0;
    bool sorted = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        if (!IsGroupPosition(catalogue_, position))
            return position;
        // The position may change in the sorting below, so the id is kept to find the group again
        // for the result.
        id = GroupIdAt(catalogue_, position);
        RenameGroup(catalogue_, position, name);
        sorted = IsNameOrderApplied(catalogue_);
        if (sorted) {
            // The groups sort anew, and the channels with them: the selection follows its channel.
            const std::int32_t custom = CustomIndexOfCurrent(catalogue_, settings_.selectedChannel);
            RestoreCustomOrder(catalogue_);
            ApplyNameOrder(catalogue_);
            settings_.selectedChannel = CurrentIndexOfCustom(catalogue_, custom);
        }
    }
    SaveGroups(catalogue_);
    if (sorted)
        emit structureChanged();
    else
        emit groupChanged(position);
    return read([id](const ChannelCatalogue& catalogue) { return GroupIndexOfId(catalogue, id); });
}

int CatalogueModel::addGroup(int position, std::u16string_view name) {
    int shown = position;
    {
        CatalogueLock lock(catalogue_.structureLock);
        AddGroup(catalogue_, position, name);
        // In the name order the new group stands where its name sorts.
        if (catalogue_.groupPermutation) {
            const auto& permutation = *catalogue_.groupPermutation;
            // The permutation lists custom positions in the order shown, so the offset of the
            // value is the shown place: with {2, 0, 1} a group added at position 2 is shown at 0.
            // Without a permutation the given position is returned.
            const auto at = std::find(permutation.begin(), permutation.end(), position);
            if (at != permutation.end())
                shown = static_cast<int>(at - permutation.begin());
        }
    }
    SaveGroups(catalogue_);
    emit structureChanged();
    return shown;
}

void CatalogueModel::deleteChannel(int index) {
    // Read before the deletion to compare with afterwards. currentChannelChanged is sent only if
    // the deletion left no channel current; if the current channel merely has another index,
    // structureChanged is all that goes out.
    const int current = currentChannel();
    DeleteChannel(catalogue_, kChannelIndexGiven, index);
    SaveChannels(catalogue_);
    settings_.selectedChannel = kNoChannel;
    emit structureChanged();
    if (const int now = currentChannel(); now != current && now == kNoChannel)
        emit currentChannelChanged(now);
}

// Works like deleteChannel, but writes the groups as well as the channels.
void CatalogueModel::deleteGroup(int position) {
    const int current = currentChannel();
    DeleteGroup(catalogue_, position);
    SaveGroups(catalogue_);
    SaveChannels(catalogue_);
    settings_.selectedChannel = kNoChannel;
    emit structureChanged();
    if (const int now = currentChannel(); now != current && now == kNoChannel)
        emit currentChannelChanged(now);
}

// Shared end of stepping and dropping a channel. No place means no move: nothing is selected or
// emitted, and the empty result tells the caller so.
std::optional<int> CatalogueModel::placeChannel(int index, const std::optional<ChannelPlace>& place) {
    if (!place)
        return std::nullopt;
    std::int32_t moved = MoveChannel(catalogue_, index, place->before, place->groupPosition);
    // A negative result is replaced by the old index, so the selection stays on the channel.
    if (moved < 0)
        moved = index;
    settings_.selectedChannel = moved;
    emit structureChanged();
    return moved;
}

// The counterpart for groups; unlike placeChannel it leaves selectedChannel alone and returns the
// result of MoveGroup as it is.
std::optional<int> CatalogueModel::placeGroup(int position, const std::optional<std::int32_t>& target) {
    if (!target)
        return std::nullopt;
    const std::int32_t moved = MoveGroup(catalogue_, position, *target);
    emit structureChanged();
    return moved;
}

std::optional<int> CatalogueModel::stepChannel(int index, int direction) {
    return placeChannel(index, ChannelStepPlace(catalogue_, index, direction));
}

std::optional<int> CatalogueModel::stepGroup(int position, int direction) {
    return placeGroup(position, GroupStepTarget(catalogue_, position, direction));
}

std::optional<int> CatalogueModel::dropChannel(int index, TreeNodePlace target, bool nearBottom) {
    return placeChannel(index, ChannelDropPlace(catalogue_, index, target, nearBottom));
}

std::optional<int> CatalogueModel::dropGroup(int position, TreeNodePlace target, bool nearBottom) {
    return placeGroup(position, GroupDropTarget(catalogue_, position, target, nearBottom));
}

// Asks the same function as stepChannel, so the answer agrees with what a step would do at that
// moment.
bool CatalogueModel::canStepChannel(int index, int direction) const {
    return ChannelStepPlace(catalogue_, index, direction).has_value();
}

bool CatalogueModel::canStepGroup(int position, int direction) const {
    return GroupStepTarget(catalogue_, position, direction).has_value();
}

bool CatalogueModel::nameOrderApplied() const {
    return read([](const ChannelCatalogue& catalogue) { return IsNameOrderApplied(catalogue); });
}

// Emits nothing; announceStructure() is there to tell the views.
void CatalogueModel::adoptNameOrder() {
    CatalogueLock lock(catalogue_.structureLock);
    AdoptNameOrder(catalogue_);
}

// This and the two methods below only send their signal: they neither change the catalogue nor
// check the index.
void CatalogueModel::announceChannel(int index) {
    emit channelChanged(index);
}

void CatalogueModel::announceCounts(int index) {
    emit countsChanged(index);
}

void CatalogueModel::announceStructure() {
    emit structureChanged();
}

} // namespace fv::ui
