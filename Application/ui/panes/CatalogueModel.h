#pragma once

#include "SearchChannel.h"
#include "store/Catalogue.h"
#include "store/ChannelMoves.h"

#include <QObject>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fv {
struct AppSettings;
}

namespace fv::ui {

// The catalogue as the window's views see it: the channels and groups, the channel shown with its items
// (or the answer of a search, shown as a channel of its own) and the item shown. The views read it and repaint from its signals; every edit of the window goes
// through it, which calls the store's functions, saves what changed and announces it. Changes made
// elsewhere (a dialog, the refresh worker, the sort switch) are announced through it as well. Runs on the
// window's thread.
class CatalogueModel : public QObject {
    Q_OBJECT
  public:
    CatalogueModel(ChannelCatalogue& catalogue, AppSettings& settings, QObject* parent = nullptr);

    // Runs read on the catalogue under its lock, once for a whole question: read(const ChannelCatalogue&).
    template <typename Read>
    auto read(Read&& read) const {
        CatalogueLock lock(catalogue_.structureLock);
        return read(static_cast<const ChannelCatalogue&>(catalogue_));
    }
    ChannelCatalogue& catalogue() { return catalogue_; }
    AppSettings& settings() { return settings_; }

    int currentChannel() const;
    // Makes the channel current and reads its items; false when they could not be read. An index that
    // names no channel leaves none current. Announces the current channel when it changed, and its counts.
    // Search results shown are left.
    bool showChannel(int index);

    // The search results while they show.
    const SearchChannel& search() const { return search_; }
    // Shows the hits of a search in place of the current channel's items.
    void showSearchResults(std::u16string query, const std::vector<SearchHit>& hits);
    // Whether a channel's items or search results are shown.
    bool listShown() const;
    // The item file holding item k of the list shown: the current channel's, or the hit's own channel's.
    std::filesystem::path itemFileOf(int item) const;
    // Reads the current channel's items again (after a refresh merged new ones).
    bool reloadCurrentChannel();
    // The item of the current channel shown in the list, and whether it is open in the reader.
    void setShownItem(int item, bool inReader);
    int shownItem() const { return shownItem_; }

    // Marks an item of the list shown read (or toggles its mark) in its item file.
    void setItemRead(int item, bool toggle);

    // Edits of the window's tree. Each saves what it changed; the selected channel follows its channel.
    // A new title or name; in the name order the channel or group moves to where it sorts. The results
    // are the channel's index and the group's position afterwards.
    int renameChannel(int index, const std::u16string& title);
    int renameGroup(int position, const std::u16string& name);
    // A new group at position (after the group of the selection in the custom order); the result is where
    // it is shown, which in the name order is where its name sorts.
    int addGroup(int position, std::u16string_view name);
    void deleteChannel(int index);
    void deleteGroup(int position);
    // Moves one step up (-1) or down (1), or to where a drop onto target puts it; the channel's new index
    // or the group's new position, nothing when it does not move. Moving needs the custom order: see
    // adoptNameOrder.
    std::optional<int> stepChannel(int index, int direction);
    std::optional<int> stepGroup(int position, int direction);
    std::optional<int> dropChannel(int index, TreeNodePlace target, bool nearBottom);
    std::optional<int> dropGroup(int position, TreeNodePlace target, bool nearBottom);
    bool canStepChannel(int index, int direction) const;
    bool canStepGroup(int position, int direction) const;
    bool nameOrderApplied() const;
    // Makes the name order shown the custom order.
    void adoptNameOrder();

    // Changes made outside the model, announced to the views.
    void announceChannel(int index);
    void announceCounts(int index);
    void announceStructure();

  signals:
    // A channel's record changed (its title, its icon): its node and, for the current one, the header.
    void channelChanged(int index);
    // A channel's read state changed; -1 for every channel.
    void countsChanged(int index);
    // A group's name changed in place.
    void groupChanged(int position);
    // Another channel became the current one (-1: none).
    void currentChannelChanged(int index);
    // The item shown, or whether the reader shows it, changed.
    void shownItemChanged();
    // Channels or groups were added, removed, moved or sorted: indexes and positions changed.
    void structureChanged();
    // Search results were shown or left.
    void searchChanged();

  private:
    std::optional<int> placeChannel(int index, const std::optional<ChannelPlace>& place);
    std::optional<int> placeGroup(int position, const std::optional<std::int32_t>& target);

    ChannelCatalogue& catalogue_;
    AppSettings& settings_;
    SearchChannel search_;
    int shownItem_ = -1;
    bool shownInReader_ = false;
};

} // namespace fv::ui
