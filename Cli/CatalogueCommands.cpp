#include "CatalogueCommands.h"

#include "CliSession.h"
#include "JsonLine.h"
#include "PlainText.h"
#include "RefreshCommands.h"
#include "SettingsCommands.h"
#include "dialogs/OpmlImport.h"
#include "dialogs/OpmlWriter.h"
#include "feed/OpmlReader.h"
#include "store/AddressField.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "store/ChannelMoves.h"
#include "store/ItemFiles.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"

#include <filesystem>
#include <iostream>

namespace fv::cli {
namespace {

using CommandArgs = std::vector<std::string>;


// The exit code once the command's saves are done: 2 when one failed or the store reported an error.
int Saved(const CollectedMessages& messages, bool saved) {
    if (!saved || messages.any())
        return Fail(messages.describe("cannot save the catalogue"));
    return 0;
}

// The index an argument gives, from min to max; none when it is not a number in that range, after the
// error line is printed.
std::optional<std::int32_t> IndexArgument(std::string_view what, const std::string& text, std::int32_t min,
                                          std::int32_t max) {
    if (const auto number = ParseNumber(text, min, max))
        return static_cast<std::int32_t>(*number);
    if (max < min)
        Fail("no " + std::string(what) + " " + text + ": there are none");
    else
        Fail(std::string(what) + " " + text + " is out of range (" + std::to_string(min) + " to " +
             std::to_string(max) + ")");
    return std::nullopt;
}

int ImportCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    const std::filesystem::path file = args[0];
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return Fail("cannot open " + args[0]);
    OpmlEntryList entries;
    OpmlSkippedOutlines skipped;
    if (!ReadOpmlFile(entries, file, &skipped))
        return Fail(args[0] + ": Error in file struct.");
    const OpmlImportReport report = ImportOpmlEntries(*device.catalogue, entries, skipped);
    // Groups first: a stored channel never names a group that is not stored.
    const bool saved = SaveGroups(*device.catalogue) && SaveChannels(*device.catalogue);
    if (const int code = Saved(messages, saved); code != 0)
        return code;
    std::cout << DescribeImport(report) << "\n";
    return 0;
}

int ExportCommand(const CommandArgs& args, Device& device, const CollectedMessages&) {
    if (!WriteOpmlFile(*device.catalogue, args[0]))
        return Fail("cannot write " + args[0]);
    std::cout << "Channels exported successfully.\n";
    return 0;
}

int AddCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    std::optional<std::string> url;
    std::optional<std::string> groupName;
    bool noRefresh = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--group" && i + 1 < args.size() && !groupName)
            groupName = args[++i];
        else if (args[i] == "--no-refresh")
            noRefresh = true;
        else if (!url && !args[i].starts_with("--"))
            url = args[i];
        else
            return kWrongArguments;
    }
    if (!url || url->empty())
        return kWrongArguments;
    if (groupName && groupName->empty())
        return Fail("the group name is empty");

    ChannelCatalogue& catalogue = *device.catalogue;
    // An address the record cannot hold whole is refused rather than cut into another address.
    if (const std::u16string address = utf8Decode(*url); !AddressFitsRecord(address))
        return Fail("cannot add the channel: " + AddressTooLongText(address.size()));
    // As the wizard: an address subscribed already is not added a second time.
    if (const std::int32_t known = ChannelIndexOfAddress(catalogue, utf8Decode(*url)); known >= 0)
        return Fail(*url + " is subscribed already (channel " + std::to_string(known) + ")");
    const std::int32_t groupsBefore = GroupCount(catalogue);
    const std::int32_t groupId = groupName ? FindOrAddGroup(catalogue, utf8Decode(*groupName)) : 0;
    const bool groupAdded = GroupCount(catalogue) != groupsBefore;
    if (!noRefresh)
        return AddRefreshedChannel(catalogue, utf8Decode(*url), groupId, groupAdded, messages);
    AddChannel(catalogue, utf8Decode(*url), groupId, {});
    const bool saved = (!groupAdded || SaveGroups(catalogue)) && SaveChannels(catalogue);
    if (const int code = Saved(messages, saved); code != 0)
        return code;
    // The new channel is the last of the custom order; the name order may show it elsewhere.
    std::cout << "Channel added at index " << CurrentIndexOfCustom(catalogue, ChannelCount(catalogue) - 1)
              << ".\n";
    return 0;
}

int ListCommand(const CommandArgs& args, Device& device, const CollectedMessages&) {
    const bool json = args.size() == 1 && args[0] == "--json";
    if (!args.empty() && !json)
        return kWrongArguments;
    const ChannelCatalogue& catalogue = *device.catalogue;
    const std::u16string contentLocation = GetContentLocation();
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index) {
        const ChannelRecord& channel = catalogue.channels[index];
        const std::int32_t groupPosition = GroupIndexOfId(catalogue, channel.groupId);
        const std::u16string group = groupPosition >= 0 ? catalogue.groups[groupPosition].name : u"";
        const std::int32_t unread = ReadItemFileCount(ChannelItemsPath(contentLocation, channel.folderName));
        const std::optional<std::string> lastRefresh = FormatMinuteTime(channel.lastRefresh);
        const int mode = static_cast<int>(channel.refreshMode);
        if (json) {
            JsonLine line;
            line.add("index", index).add("group", group).add("title", channel.title).add("url", channel.url);
            line.add("folder", channel.folderName)
                .add("unread", unread)
                .add("all_read", channel.allRead ? 1 : 0);
            if (lastRefresh)
                line.addUtf8("last_refresh", *lastRefresh);
            else
                line.addNull("last_refresh");
            line.add("interval", channel.refreshInterval).add("mode", mode);
            std::cout << line.str() << '\n';
        } else {
            std::cout << index << '\t' << PlainText(group) << '\t' << PlainText(channel.title) << '\t'
                      << PlainText(channel.url) << '\t' << PlainText(channel.folderName) << '\t' << unread
                      << '\t' << (channel.allRead ? 1 : 0) << '\t' << lastRefresh.value_or("-") << '\t'
                      << channel.refreshInterval << '\t' << mode << '\n';
        }
    }
    return 0;
}

int GroupsCommand(const CommandArgs& args, Device& device, const CollectedMessages&) {
    const bool json = args.size() == 1 && args[0] == "--json";
    if (!args.empty() && !json)
        return kWrongArguments;
    const ChannelCatalogue& catalogue = *device.catalogue;
    for (std::int32_t position = 0; position < GroupCount(catalogue); ++position) {
        const GroupRecord& group = catalogue.groups[position];
        if (json)
            std::cout
                << JsonLine().add("position", position).add("id", group.id).add("name", group.name).str()
                << '\n';
        else
            std::cout << position << '\t' << group.id << '\t' << PlainText(group.name) << '\n';
    }
    return 0;
}

int RenameChannelCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    ChannelCatalogue& catalogue = *device.catalogue;
    const auto index = IndexArgument("channel", args[0], 0, ChannelCount(catalogue) - 1);
    if (!index)
        return 2;
    const TreePosition position = TreePositionOf(catalogue, *index);
    // A channel whose group is missing from the catalogue has no place in the tree to rename it by.
    if (ChannelIndexAt(catalogue, position.group, position.child) != *index)
        return Fail("channel " + args[0] + " belongs to a group that does not exist");
    RenameChannel(catalogue, position.group, position.child, utf8Decode(args[1]));
    return Saved(messages, SaveChannels(catalogue));
}

int DeleteChannelCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    ChannelCatalogue& catalogue = *device.catalogue;
    const auto index = IndexArgument("channel", args[0], 0, ChannelCount(catalogue) - 1);
    if (!index)
        return 2;
    DeleteChannel(catalogue, kChannelIndexGiven, *index);
    return Saved(messages, SaveChannels(catalogue));
}

int AddGroupCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    AddGroup(*device.catalogue, GroupCount(*device.catalogue), utf8Decode(args[0]));
    return Saved(messages, SaveGroups(*device.catalogue));
}

int RenameGroupCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    ChannelCatalogue& catalogue = *device.catalogue;
    const auto position = IndexArgument("group", args[0], 0, GroupCount(catalogue) - 1);
    if (!position)
        return 2;
    RenameGroup(catalogue, *position, utf8Decode(args[1]));
    return Saved(messages, SaveGroups(catalogue));
}

int DeleteGroupCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    ChannelCatalogue& catalogue = *device.catalogue;
    const auto position = IndexArgument("group", args[0], 0, GroupCount(catalogue) - 1);
    if (!position)
        return 2;
    DeleteGroup(catalogue, *position);
    // Channels first: should the second save fail, the group stays, empty, instead of its channels
    // staying without their group.
    return Saved(messages, SaveChannels(catalogue) && SaveGroups(catalogue));
}

// "up" and "down" move the channel one step, as the Move Up and Move Down of Manage Channels do.
std::optional<ChannelPlace> StepArgument(const CommandArgs& args, const ChannelCatalogue& catalogue,
                                         std::int32_t from) {
    const int direction = args[1] == "up" ? -1 : 1;
    const std::optional<ChannelPlace> place = ChannelStepPlace(catalogue, from, direction);
    if (!place)
        Fail("channel " + args[0] + " cannot move " + args[1]);
    return place;
}

std::optional<ChannelPlace> PlaceArgument(const CommandArgs& args, const ChannelCatalogue& catalogue) {
    const auto to = IndexArgument("target position", args[1], 0, ChannelCount(catalogue));
    if (!to)
        return std::nullopt;
    const auto groupPosition = IndexArgument("group position", args[2], -1, GroupCount(catalogue) - 1);
    if (!groupPosition)
        return std::nullopt;
    return ChannelPlace{*to, *groupPosition};
}

int MoveChannelCommand(const CommandArgs& args, Device& device, const CollectedMessages& messages) {
    const bool step = args.size() == 2 && (args[1] == "up" || args[1] == "down");
    if (!step && args.size() != 3)
        return kWrongArguments;
    ChannelCatalogue& catalogue = *device.catalogue;
    const auto from = IndexArgument("channel", args[0], 0, ChannelCount(catalogue) - 1);
    if (!from)
        return 2;
    const std::optional<ChannelPlace> place = step ? StepArgument(args, catalogue, *from) : PlaceArgument(args, catalogue);
    if (!place)
        return 2;
    // As in the tree: moving while sorted by name makes the name order the custom order first.
    const bool adopted = IsNameOrderApplied(catalogue);
    AdoptNameOrder(catalogue);
    // A channel that is where it is asked to go already: nothing to move.
    if (*from == place->before && catalogue.channels[*from].groupId == GroupIdAt(catalogue, place->groupPosition))
        return Fail("channel " + args[0] + " is at that place already");
    const std::int32_t newIndex = MoveChannel(catalogue, *from, place->before, place->groupPosition);
    bool saved = true;
    if (adopted)
        saved = SaveGroups(catalogue) && SaveChannels(catalogue) && SaveSettings(device.settings);
    if (const int code = Saved(messages, saved); code != 0)
        return code;
    std::cout << newIndex << '\n';
    return 0;
}

// As the View menu's "By Name" and "Custom": the selected channel follows its channel into the other
// order and setting.conf is written; choosing the order in force changes nothing.
int SortCommand(const CommandArgs& args, Device& device, const CollectedMessages&) {
    if (args.size() != 1 || (args[0] != "name" && args[0] != "custom"))
        return kWrongArguments;
    if (SwitchChannelOrder(*device.catalogue, args[0] == "name") && !SaveSettings(device.settings))
        return Fail("cannot write setting.conf");
    return 0;
}

int SettingsCommand(const CommandArgs& args, Device&, const CollectedMessages&) {
    return RunSettingsCommand(args);
}

int SetCommand(const CommandArgs& args, Device&, const CollectedMessages& messages) {
    return RunSetCommand(args, messages);
}

// Arguments that a command checks itself rather than by their count.
constexpr int kCheckedByCommand = -1;

struct Command {
    std::string_view name;
    std::string_view arguments; // as the usage line shows them
    int argumentCount;          // or kCheckedByCommand
    int textArgument;           // the index of an argument that must not be empty, or -1
    std::string_view textName;  // what that argument is, for the error line
    bool changesRoot;           // takes the device root's writer lock
    bool opensCatalogue;        // works on the catalogue (else on setting.conf alone)
    int (*run)(const CommandArgs&, Device&, const CollectedMessages&);
};

constexpr Command kCommands[] = {
    {"import", "FILE.opml", 1, -1, {}, true, true, ImportCommand},
    {"export", "FILE.opml", 1, -1, {}, false, true, ExportCommand},
    {"add", "URL [--group NAME] [--no-refresh]", kCheckedByCommand, -1, {}, true, true, AddCommand},
    {"list", "[--json]", kCheckedByCommand, -1, {}, false, true, ListCommand},
    {"groups", "[--json]", kCheckedByCommand, -1, {}, false, true, GroupsCommand},
    {"rename-channel", "INDEX TITLE", 2, 1, "title", true, true, RenameChannelCommand},
    {"delete-channel", "INDEX", 1, -1, {}, true, true, DeleteChannelCommand},
    {"add-group", "NAME", 1, 0, "group name", true, true, AddGroupCommand},
    {"rename-group", "POS NAME", 2, 1, "group name", true, true, RenameGroupCommand},
    {"delete-group", "POS", 1, -1, {}, true, true, DeleteGroupCommand},
    {"move-channel", "FROM TO|up|down [GROUPPOS]", kCheckedByCommand, -1, {}, true, true, MoveChannelCommand},
    {"sort", "name|custom", 1, -1, {}, true, true, SortCommand},
    {"settings", "[--json]", kCheckedByCommand, -1, {}, false, false, SettingsCommand},
    {"set", "KEY VALUE", 2, -1, {}, true, false, SetCommand},
};

// The usage line of a command, as the command table has it.
int Usage(const Command& command) {
    return Fail("usage: feedVoltaCli " + std::string(command.name) + " " + std::string(command.arguments) +
                " [--root DIR]");
}

// Runs a command of the table: its writer lock, its arguments' count and texts, then its device.
int Run(const Command& command, const CommandArgs& args, const CollectedMessages& messages) {
    DeviceRootLock lock("feedVoltaCli " + std::string(command.name));
    if (command.changesRoot && !HoldDeviceRoot(lock))
        return 2;
    if (command.argumentCount != kCheckedByCommand &&
        args.size() != static_cast<std::size_t>(command.argumentCount))
        return Usage(command);
    if (command.textArgument >= 0 && args[static_cast<std::size_t>(command.textArgument)].empty())
        return Fail("the " + std::string(command.textName) + " is empty");
    Device device;
    if (command.opensCatalogue && !OpenDevice(device, messages, command.changesRoot))
        return 2;
    const int code = command.run(args, device, messages);
    return code == kWrongArguments ? Usage(command) : code;
}

} // namespace

bool IsCatalogueCommand(std::string_view command) {
    for (const Command& entry : kCommands) {
        if (entry.name == command)
            return true;
    }
    return false;
}

int RunCatalogueCommand(std::string_view command, std::vector<std::string> args) {
    if (!TakeDeviceRoot(args))
        return Fail("--root needs a folder");
    const CollectedMessages messages;
    for (const Command& entry : kCommands) {
        if (entry.name == command)
            return Run(entry, args, messages);
    }
    return Fail("unknown command '" + std::string(command) + "'");
}

} // namespace fv::cli
