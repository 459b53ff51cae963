#include "CatalogueStorage.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "CatalogueItems.h"
#include "CatalogueOrder.h"
#include "FileHandle.h"
#include "MessageBox.h"
#include "StorageLocation.h"

#include <functional>
#include <optional>

namespace fv {
std::unique_ptr<ChannelCatalogue> CreateCatalogue(AppSettings& settings) {
    auto catalogue = std::make_unique<ChannelCatalogue>(settings);
    // Channels whose groups could not be read are not read either: the catalogue is unusable already.
    if (!LoadGroups(*catalogue) && !catalogue->groupLoadFailure.empty())
        return catalogue;
    LoadChannels(*catalogue);
    const std::u16string contentLocation = GetContentLocation();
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
        ShowMessage(*failure, u"feedVolta", MessageIcon::Error);
    return !failure;
}

} // namespace

bool SaveChannels(const ChannelCatalogue& catalogue) {
    std::vector<ChannelRecord> channels;
    std::uint64_t copy = 0;
    {
        CatalogueLock lock(catalogue.structureLock);
        if (!CatalogueLoadFailure(catalogue).empty())
            return false;
        channels = catalogue.channelPermutation ? InCustomOrder(catalogue.channels, *catalogue.channelPermutation)
                                                : catalogue.channels;
        copy = ++catalogue.saving.taken[CatalogueSaving::Channels];
    }
    return WriteList(catalogue, CatalogueSaving::Channels, copy, [&] { return WriteChannelRecords(channels); });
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
