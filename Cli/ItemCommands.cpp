#include "ItemCommands.h"

#include "CliSession.h"
#include "ItemLines.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/ChannelLock.h"
#include "store/ItemFileFormat.h"
#include "store/LittleEndian.h"
#include "store/StorageLocation.h"
#include "store/WholeFileWrite.h"

#include <fstream>
#include <iterator>

namespace fv::cli {
namespace {

bool IsTextTag(std::uint8_t tag) {
    return tag == itemfile::kTitleTag || tag == itemfile::kLinkTag || tag == itemfile::kDateTag ||
           tag == itemfile::kDescriptionTag;
}

// Walks the records of an item file as "Mark All as Read" and "Mark All as Unread" do: every read flag
// becomes the mark, and the unread count at the head becomes 0 (read) or the number of records (unread).
// Bytes outside records are passed over; a field that runs past the end ends the walk. The channel's
// all-read flag as the walk leaves it: the last flag written, or true when the file has no read flag or
// cannot be read (the file then stays as it was).
bool MarkItemFile(const std::filesystem::path& itemsInfo, bool read) {
    const auto lock = LockChannelFolder(itemsInfo.parent_path());
    std::ifstream in(itemsInfo, std::ios::binary);
    if (!in)
        return true;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    if (bytes.size() < itemfile::kHeaderSize)
        return true;

    const auto byteAt = [&bytes](std::size_t position) { return static_cast<std::uint8_t>(bytes[position]); };
    bool allRead = true;
    std::uint32_t records = 0;
    std::size_t position = itemfile::kHeaderSize;
    while (position < bytes.size()) {
        if (byteAt(position++) != itemfile::kRecordStart)
            continue;
        ++records;
        while (position < bytes.size()) {
            const std::uint8_t tag = byteAt(position++);
            if (tag == itemfile::kRecordEnd)
                break;
            if (tag == itemfile::kKeepFlagTag || tag == itemfile::kReadFlagTag) {
                if (tag == itemfile::kReadFlagTag && position < bytes.size()) {
                    bytes[position] = static_cast<char>(read ? 1 : 0);
                    allRead = read;
                }
                ++position;
                continue;
            }
            if (bytes.size() - position < 4) {
                position = bytes.size();
                break;
            }
            const std::uint64_t value =
                DecodeLittleEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + position));
            position += 4;
            const std::uint64_t skip = IsTextTag(tag) ? 2 * value : 0;
            position =
                skip > bytes.size() - position ? bytes.size() : position + static_cast<std::size_t>(skip);
        }
    }
    std::string count;
    AppendLittleEndian32(count, read ? 0 : records);
    bytes.replace(0, count.size(), count);
    ReplaceFileContents(itemsInfo, bytes);
    return allRead;
}

std::optional<std::int32_t> ChannelIndex(const ChannelCatalogue& catalogue, const std::string& text) {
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
    if (!OpenDevice(device, messages))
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
    if (!OpenDevice(device, messages))
        return 2;
    ChannelCatalogue& catalogue = *device.catalogue;
    std::int32_t first = 0;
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
        channel.allRead = MarkItemFile(ChannelItemsPath(contentLocation, channel.folderName), read);
    }
    if (!SaveChannels(catalogue) || messages.any())
        return Fail(messages.describe("cannot save the catalogue"));
    return 0;
}

} // namespace

bool IsItemCommand(std::string_view command) {
    return command == "items" || command == "mark";
}

int RunItemCommand(std::string_view command, std::vector<std::string> args) {
    if (!TakeDeviceRoot(args))
        return Fail("--root needs a folder");
    return command == "items" ? ItemsCommand(args) : MarkCommand(args);
}

} // namespace fv::cli
