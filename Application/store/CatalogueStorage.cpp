#include "CatalogueStorage.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "CatalogueItems.h"
#include "CatalogueOrder.h"
#include "DeviceRoot.h"
#include "FileHandle.h"
#include "MessageBox.h"
#include "StorageLocation.h"
#include "objectstore/ObjectStore.h"

#include <filesystem>
#include <string_view>

#include <functional>
#include <optional>

namespace fv {
namespace {

// Whether the channels folder holds anything named as the program names channel folders ("channel" and
// a number), which only a stored channel list accounts for.
bool HoldsChannelFolders(const std::filesystem::path& channelsFolder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(channelsFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        constexpr std::string_view prefix = "channel";
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return true;
    }
    return false;
}

// What is wrong with a store that holds no channel list: missing, empty, or without the list.
std::string MissingChannelListText() {
    std::error_code error;
    const std::filesystem::path store = ObjectStoreFile();
    if (!std::filesystem::exists(store, error))
        return store.filename().string() + " is missing";
    if (std::filesystem::file_size(store, error) == 0)
        return store.filename().string() + " is empty";
    return store.filename().string() + " holds no channel list";
}

} // namespace

std::unique_ptr<ChannelCatalogue> CreateCatalogue(AppSettings& settings) {
    auto catalogue = std::make_unique<ChannelCatalogue>(settings);
    // As found: opening an empty store gives it its tables.
    const std::string missingListText = MissingChannelListText();
    // Channels whose groups could not be read are not read either: the catalogue is unusable already.
    if (!LoadGroups(*catalogue) && !catalogue->groupLoadFailure.empty())
        return catalogue;
    const std::u16string contentLocation = GetContentLocation();
    const std::filesystem::path channelsFolder = ToHostPath(contentLocation + std::u16string(kChannelsFolder));
    // Channel folders with no channel list beside them are a lost store, not a first start: a list
    // begun afresh there would leave them orphaned.
    if (!LoadChannels(*catalogue) && catalogue->channelLoadFailure.empty() && HoldsChannelFolders(channelsFolder)) {
        catalogue->channelLoadFailure = missingListText + " but channel folders exist in " +
                                        channelsFolder.string() +
                                        "; restore it, or move the channel folders away to start afresh";
        catalogue->groups.clear();
        return catalogue;
    }
    for (ChannelRecord& channel : catalogue->channels) {
        if (OpenFile(ChannelItemsPath(contentLocation, channel.folderName), "rb"))
            continue;
        channel.lastRefresh.year = 0;
        channel.lastRefresh.month = 0;
        channel.lastRefresh.day = 0;
        channel.lastRefresh.hour = 0;
        channel.lastRefresh.minute = 0;
        channel.allRead = true;
    }
    if (settings.customSort == 0)
        ApplyNameOrder(*catalogue);
    return catalogue;
}

std::string CatalogueLoadFailure(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!catalogue.groupLoadFailure.empty())
        return "groups: " + catalogue.groupLoadFailure;
    if (!catalogue.channelLoadFailure.empty())
        return "channels: " + catalogue.channelLoadFailure;
    return {};
}

namespace {

// Writes the copy numbered copy of a list with write, unless a newer copy is stored already, and tells a
// failure once.
bool WriteList(const ChannelCatalogue& catalogue, CatalogueSaving::List list, std::uint64_t copy,
               const std::function<std::optional<std::u16string>()>& write) {
    CatalogueSaving& saving = catalogue.saving;
    std::optional<std::u16string> failure;
    bool tell = false;
    {
        std::lock_guard<std::mutex> writing(saving.writing);
        if (copy <= saving.stored[list])
            return true;
        failure = write();
        saving.unsaved[list] = failure.has_value();
        if (!failure) {
            saving.stored[list] = copy;
            // Once everything is stored, the next failure is news again.
            if (!saving.unsaved[CatalogueSaving::Groups] && !saving.unsaved[CatalogueSaving::Channels])
                saving.failureTold = false;
        } else {
            tell = !saving.failureTold;
            saving.failureTold = true;
        }
    }
    // Told with nothing held: the message waits for the user.
    if (tell)
        ShowMessage(*failure, kMessageCaption, MessageIcon::Error);
    return !failure;
}

// The channel list as the store keeps it, whatever order is shown; under the catalogue's lock.
std::vector<ChannelRecord> ChannelsInCustomOrder(const ChannelCatalogue& catalogue) {
    return catalogue.channelPermutation ? InCustomOrder(catalogue.channels, *catalogue.channelPermutation)
                                        : catalogue.channels;
}

} // namespace

bool SaveChannels(const ChannelCatalogue& catalogue) {
    std::vector<ChannelRecord> channels;
    std::uint64_t copy = 0;
    {
        CatalogueLock lock(catalogue.structureLock);
        if (!CatalogueLoadFailure(catalogue).empty())
            return false;
        channels = ChannelsInCustomOrder(catalogue);
        copy = ++catalogue.saving.taken[CatalogueSaving::Channels];
    }
    return WriteList(catalogue, CatalogueSaving::Channels, copy, [&] { return WriteChannelRecords(channels); });
}

bool SaveChannel(const ChannelCatalogue& catalogue, std::int32_t index) {
    std::vector<ChannelRecord> channels; // in the custom order
    std::size_t position = 0;
    std::uint64_t copy = 0;
    {
        CatalogueLock lock(catalogue.structureLock);
        if (!CatalogueLoadFailure(catalogue).empty())
            return false;
        if (!IsChannelIndex(catalogue, index))
            return SaveChannels(catalogue);
        channels = ChannelsInCustomOrder(catalogue);
        position = static_cast<std::size_t>(CustomIndexOfCurrent(catalogue, index));
        copy = ++catalogue.saving.taken[CatalogueSaving::Channels];
    }
    const CatalogueSaving& saving = catalogue.saving;
    return WriteList(catalogue, CatalogueSaving::Channels, copy, [&] {
        // The one record is enough where the store holds every copy taken before this one: a copy still on
        // its way, or a save that failed, holds changes of other channels, which the whole list carries.
        const bool storeCurrent = !saving.unsaved[CatalogueSaving::Channels] &&
                                  saving.stored[CatalogueSaving::Channels] == copy - 1;
        return storeCurrent ? WriteChannelRecord(channels, position) : WriteChannelRecords(channels);
    });
}

bool SaveGroups(const ChannelCatalogue& catalogue) {
    std::vector<GroupRecord> groups;
    std::uint64_t copy = 0;
    {
        CatalogueLock lock(catalogue.structureLock);
        if (!CatalogueLoadFailure(catalogue).empty())
            return false;
        groups = catalogue.groupPermutation ? InCustomOrder(catalogue.groups, *catalogue.groupPermutation)
                                            : catalogue.groups;
        copy = ++catalogue.saving.taken[CatalogueSaving::Groups];
    }
    return WriteList(catalogue, CatalogueSaving::Groups, copy, [&] { return WriteGroupRecords(groups); });
}

bool CatalogueUnsaved(const ChannelCatalogue& catalogue) {
    std::lock_guard<std::mutex> writing(catalogue.saving.writing);
    return catalogue.saving.unsaved[CatalogueSaving::Groups] || catalogue.saving.unsaved[CatalogueSaving::Channels];
}

bool SaveUnsavedCatalogue(const ChannelCatalogue& catalogue) {
    bool groups = false;
    bool channels = false;
    {
        std::lock_guard<std::mutex> writing(catalogue.saving.writing);
        groups = catalogue.saving.unsaved[CatalogueSaving::Groups];
        channels = catalogue.saving.unsaved[CatalogueSaving::Channels];
    }
    // Groups first: the channels refer to them.
    return (!groups || SaveGroups(catalogue)) && (!channels || SaveChannels(catalogue));
}

bool LoadChannels(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.channelPermutation.reset();
    catalogue.nextFolderNumber = 1;
    return LoadChannelRecords(catalogue.channels, &catalogue.channelLoadFailure);
}

bool LoadGroups(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.groupPermutation.reset();
    return LoadGroupRecords(catalogue.groups, &catalogue.groupLoadFailure);
}

} // namespace fv
