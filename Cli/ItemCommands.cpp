/*
 * Lists the items of one channel, or marks those of one channel or all channels read or unread,
 * working on the item files in the channels' folders. Both commands take --root out of the
 * arguments before the device is opened. Marking changes the root and so runs under the writer
 * lock; listing takes no lock. Marking goes through the item files first and then saves the
 * catalogue with the new allRead values.
 */
#include "ItemCommands.h"

#include "CliSession.h"
#include "ItemLines.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/ItemFileMarks.h"
#include "store/StorageLocation.h"

namespace fv::cli {
namespace {

std::optional<std::int32_t> ChannelIndex(const ChannelCatalogue& catalogue, const std::string& text) {
    // In an empty catalogue the range is 0 to -1, so every index fails. Text that is no number
    // gets the same message.
    const auto index = ParseNumber(text, 0, ChannelCount(catalogue) - 1);
    if (!index) {
        Fail("channel " + text + " is out of range (" + std::to_string(ChannelCount(catalogue)) +
             " channels)");
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*index);
}

int ItemsCommand(const std::vector<std::string>& args) {
    const bool json = args.size() == 2 && args[1] == "--json";
    if (args.empty() || args[0].starts_with("--") || (args.size() != 1 && !json))
        return Fail("usage: feedVoltaCli items INDEX [--json] [--root DIR]");
    Device device;
    const CollectedMessages messages;
    if (!OpenDevice(device, messages, false))
        return 2;
    const ChannelCatalogue& catalogue = *device.catalogue;
    const auto index = ChannelIndex(catalogue, args[0]);
    if (!index)
        return 2;
    PrintItemLines(ChannelItemsPath(GetContentLocation(), catalogue.channels[*index].folderName), json);
    return 0;
}

int MarkCommand(const std::vector<std::string>& args) {
    if (args.size() != 2 || (args[1] != "read" && args[1] != "unread"))
        return Fail("usage: feedVoltaCli mark INDEX|--all read|unread [--root DIR]");
    const bool read = args[1] == "read";
    Device device;
    const CollectedMessages messages;
    if (!OpenDevice(device, messages, true))
        return 2;
    ChannelCatalogue& catalogue = *device.catalogue;
    std::int32_t first = 0;
    // With --all and no channels last is -1 and the loop does not run, but the catalogue is still
    // saved.
    std::int32_t last = ChannelCount(catalogue) - 1;
    if (args[0] != "--all") {
        const auto index = ChannelIndex(catalogue, args[0]);
        if (!index)
            return 2;
        first = last = *index;
    }
    const std::u16string contentLocation = GetContentLocation();
    for (std::int32_t index = first; index <= last; ++index) {
        ChannelRecord& channel = catalogue.channels[index];
        // allRead takes the result of the marking, not the requested state.
        channel.allRead = MarkItemFileRecords(ChannelItemsPath(contentLocation, channel.folderName), read);
    }
    // A message collected during the marking or the saving makes the command fail even when
    // SaveChannels returns true.
    if (!SaveChannels(catalogue) || messages.any())
        return Fail(messages.describe("cannot save the catalogue"));
    return 0;
}

} // namespace

bool IsItemCommand(std::string_view command) {
    return command == "items" || command == "mark";
}

// Any command other than "items" runs as mark, so the caller must have asked IsItemCommand first.
int RunItemCommand(std::string_view command, std::vector<std::string> args) {
    if (!TakeDeviceRoot(args))
        return Fail("--root needs a folder");
    if (command == "items")
        return ItemsCommand(args);
    // The lock comes before MarkCommand loads the catalogue: a change another program saved
    // between that load and the save would otherwise be overwritten.
    DeviceRootLock lock("feedVoltaCli mark");
    if (!HoldDeviceRoot(lock))
        return 2;
    return MarkCommand(args);
}

} // namespace fv::cli
