/*
 * Puts search hits into the catalogue's item list and writes their read marks back to the item
 * files they came from. show fills catalogue.items and folders_ in step, so an index means the
 * same hit in both, and the later lookups and markings rely on that pairing. markItem and markAll
 * take structureLock before markInChannel takes the lock on a channel's files; keep that order.
 * leave clears only this object's state, so the hits stay in catalogue.items until the caller
 * replaces them.
 */
#include "SearchChannel.h"

#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueSearch.h"
#include "store/ChannelLock.h"
#include "store/ItemFiles.h"
#include "store/StorageLocation.h"

#include <algorithm>
#include <map>

namespace fv::ui {

const std::u16string& SearchChannel::query() const {
    // Static, so that the reference returned without a query stays valid.
    static const std::u16string none;
    return query_ ? *query_ : none;
}

void SearchChannel::show(ChannelCatalogue& catalogue, std::u16string query, const std::vector<SearchHit>& hits) {
    CatalogueLock lock(catalogue.structureLock);
    // Only the first answer records the channel: a second search made from the results keeps the
    // earlier folder. This must come before currentChannel is reset below.
    if (!active() && IsChannelIndex(catalogue, catalogue.currentChannel))
        before_ = catalogue.channels[static_cast<std::size_t>(catalogue.currentChannel)].folderName;
    query_ = std::move(query);
    ++generation_;
    catalogue.currentChannel = kNoChannel;
    catalogue.items.clear();
    folders_.clear();
    for (const SearchHit& hit : hits) {
        FeedItem item;
        item.recordOffset = hit.recordOffset;
        item.title = hit.title;
        item.link = hit.link;
        item.date = hit.date;
        item.descriptionOffset = hit.descriptionOffset;
        item.readFlag = hit.read ? 1 : 0;
        catalogue.items.push_back(std::move(item));
        folders_.push_back(hit.folderName);
    }
}

void SearchChannel::leave() {
    if (!active())
        return;
    query_.reset();
    before_.reset();
    folders_.clear();
    // The number only grows and is not reset here, so a later answer cannot repeat one that an
    // older page still holds.
    ++generation_;
}

std::filesystem::path SearchChannel::itemFile(int item) const {
    if (item < 0 || item >= static_cast<int>(folders_.size()))
        return {};
    return ChannelItemsPath(GetContentLocation(), folders_[static_cast<std::size_t>(item)]);
}

std::vector<std::filesystem::path> SearchChannel::channelFolders() const {
    std::vector<std::u16string> names = folders_;
    // unique drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b, b and then
    // a, b.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::filesystem::path> folders;
    folders.reserve(names.size());
    for (const std::u16string& name : names)
        folders.push_back(ChannelItemsPath(GetContentLocation(), name).parent_path());
    return folders;
}

std::optional<std::int32_t> SearchChannel::channelOf(const ChannelCatalogue& catalogue, int item) const {
    if (item < 0 || item >= static_cast<int>(folders_.size()))
        return std::nullopt;
    return ChannelIndexOfFolder(catalogue, folders_[static_cast<std::size_t>(item)]);
}

// The caller holds structureLock and passes valid indexes into catalogue.items. An empty read
// flips each hit's mark. False also covers a channel that is gone or a file that cannot be loaded,
// and then nothing is marked.
bool SearchChannel::markInChannel(ChannelCatalogue& catalogue, const std::u16string& folderName,
                                  const std::vector<int>& hits, std::optional<bool> read) const {
    const std::optional<std::int32_t> index = ChannelIndexOfFolder(catalogue, folderName);
    if (!index)
        return false;
    const std::filesystem::path path = ChannelItemsPath(GetContentLocation(), folderName);
    // A refresh may have rewritten the file since the search: each hit is found again by its title, link
    // and date, with the file held so that no merge comes between the finding and the marking.
    const ChannelFilesLock fileLock(path.parent_path());
    FeedItemList records;
    if (!LoadItemList(records, path))
        return false;
    for (const int hit : hits) {
        FeedItem& shown = catalogue.items[static_cast<std::size_t>(hit)];
        const auto record = std::find_if(records.begin(), records.end(), [&shown](const FeedItem& candidate) {
            return candidate.title == shown.title && candidate.link == shown.link && candidate.date == shown.date;
        });
        // A hit whose record is no longer in the file keeps the mark it shows.
        if (record == records.end())
            continue;
        // A flip starts from the mark on screen, not the one in the file: a hit shown as read
        // becomes 0, and if the file already holds 0 nothing is written.
        const std::uint8_t value = read ? (*read ? 1 : 0) : (shown.readFlag != 0 ? 0 : 1);
        if (record->readFlag != value)
            SetItemReadFlag(path, record->recordOffset, value);
        // The loaded copy follows too, because the all-read state is worked out from it below.
        record->readFlag = value;
        shown.readFlag = value;
        // The record may have moved since the search, so the hit takes its current offsets.
        shown.recordOffset = record->recordOffset;
        shown.descriptionOffset = record->descriptionOffset;
    }
    ChannelRecord& channel = catalogue.channels[static_cast<std::size_t>(*index)];
    const bool wasAllRead = channel.allRead;
    // Counts every record of the file, not just the hits: with three hits marked read and one
    // other item unread, the channel is not all read. A file without records counts as all read.
    channel.allRead =
        std::all_of(records.begin(), records.end(), [](const FeedItem& record) { return record.readFlag != 0; });
    return channel.allRead != wasAllRead;
}

std::optional<std::int32_t> SearchChannel::markItem(ChannelCatalogue& catalogue, int item, bool toggle) const {
    CatalogueLock lock(catalogue.structureLock);
    if (!active() || item < 0 || item >= static_cast<int>(catalogue.items.size()) ||
        item >= static_cast<int>(folders_.size()))
        return std::nullopt;
    // An item already read needs no file access unless its mark is to be flipped.
    if (catalogue.items[static_cast<std::size_t>(item)].readFlag != 0 && !toggle)
        return std::nullopt;
    const std::u16string& folder = folders_[static_cast<std::size_t>(item)];
    if (!markInChannel(catalogue, folder, {item}, toggle ? std::nullopt : std::optional<bool>(true)))
        return std::nullopt;
    return ChannelIndexOfFolder(catalogue, folder);
}

std::vector<std::int32_t> SearchChannel::markAll(ChannelCatalogue& catalogue, bool read) const {
    CatalogueLock lock(catalogue.structureLock);
    // Grouped by folder so that each item file is locked and loaded once: hits in a, b, a give a
    // the indexes 0 and 2, and b the index 1.
    std::map<std::u16string, std::vector<int>> hitsOfFolder;
    const int count = std::min(static_cast<int>(catalogue.items.size()), static_cast<int>(folders_.size()));
    for (int item = 0; item < count; ++item)
        hitsOfFolder[folders_[static_cast<std::size_t>(item)]].push_back(item);
    std::vector<std::int32_t> changed;
    for (const auto& [folder, hits] : hitsOfFolder)
        if (markInChannel(catalogue, folder, hits, read))
            if (const auto index = ChannelIndexOfFolder(catalogue, folder))
                changed.push_back(*index);
    return changed;
}

} // namespace fv::ui
