#include "ItemFileMarks.h"

#include "ChannelLock.h"
#include "FileHandle.h"
#include "ItemFileFormat.h"
#include "SearchIndex.h"
#include "bytes/LittleEndian.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace fv {
namespace {

bool IsTextTag(std::uint8_t tag) {
    return tag == itemfile::kTitleTag || tag == itemfile::kLinkTag || tag == itemfile::kDateTag ||
           tag == itemfile::kDescriptionTag;
}

// Bytes outside records are passed over; a field that runs past the end ends the walk. The texts are
// stepped over, never read: a long channel is marked in the time its records take to find.
bool MarkRecordsInPlace(const std::filesystem::path& itemsInfo, bool read) {
    FileHandle file = OpenFile(itemsInfo, "r+b");
    if (!file)
        return true;
    std::FILE* stream = file.get();
    const std::uint64_t size = OpenFileSize(stream);
    unsigned char header[itemfile::kHeaderSize];
    if (size < itemfile::kHeaderSize || std::fread(header, 1, sizeof header, stream) != sizeof header)
        return true;
    const int flag = read ? 1 : 0;
    // Where a flag changes: only those bytes are written.
    std::vector<std::uint64_t> changes;
    std::uint64_t position = itemfile::kHeaderSize;
    const auto next = [stream, &position]() {
        const int byte = std::getc(stream);
        position += byte != EOF ? 1 : 0;
        return byte;
    };

    bool allRead = true;
    std::uint32_t records = 0;
    for (int byte = next(); byte != EOF; byte = next()) {
        if (byte != itemfile::kRecordStart)
            continue;
        ++records;
        for (int tag = next(); tag != EOF && tag != itemfile::kRecordEnd; tag = next()) {
            if (tag == itemfile::kKeepFlagTag || tag == itemfile::kReadFlagTag) {
                const int value = next();
                if (tag == itemfile::kReadFlagTag && value != EOF) {
                    if (value != flag)
                        changes.push_back(position - 1);
                    allRead = read;
                }
                continue;
            }
            unsigned char count[4];
            const std::uint64_t skip =
                std::fread(count, 1, 4, stream) == 4 && IsTextTag(static_cast<std::uint8_t>(tag))
                    ? 2 * std::uint64_t{DecodeLittleEndian32(count)}
                    : 0;
            position += 4;
            // A count that runs past the end (or is cut short) ends the walk.
            if (position > size || skip > size - position ||
                (skip > 0 && fseeko(stream, static_cast<off_t>(position + skip), SEEK_SET) != 0)) {
                std::fseek(stream, 0, SEEK_END);
                break;
            }
            position += skip;
        }
    }
    // The flags are written in place, each byte on its own, as a single item's flag is.
    const int descriptor = fileno(stream);
    const char flagByte = static_cast<char>(flag);
    for (const std::uint64_t change : changes)
        if (pwrite(descriptor, &flagByte, 1, static_cast<off_t>(change)) != 1)
            break;
    std::string count;
    AppendLittleEndian32(count, read ? 0 : records);
    if (count.compare(0, count.size(), reinterpret_cast<const char*>(header), sizeof header) != 0)
        (void)!pwrite(descriptor, count.data(), count.size(), 0);
    return allRead;
}

} // namespace

bool MarkItemFileRecords(const std::filesystem::path& itemsInfo, bool read) {
    const ChannelFilesLock lock(itemsInfo.parent_path());
    const InPlaceItemChange change(itemsInfo);
    const bool allRead = MarkRecordsInPlace(itemsInfo, read);
    change.followAllMarked(read);
    return allRead;
}

} // namespace fv
