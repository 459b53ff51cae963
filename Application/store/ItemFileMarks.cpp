#include "ItemFileMarks.h"

#include "ChannelLock.h"
#include "ItemFileFormat.h"
#include "WholeFileWrite.h"
#include "bytes/LittleEndian.h"

#include <fstream>
#include <iterator>
#include <string>

namespace fv {
namespace {

bool IsTextTag(std::uint8_t tag) {
    return tag == itemfile::kTitleTag || tag == itemfile::kLinkTag || tag == itemfile::kDateTag ||
           tag == itemfile::kDescriptionTag;
}

} // namespace

// Bytes outside records are passed over; a field that runs past the end ends the walk.
bool MarkItemFileRecords(const std::filesystem::path& itemsInfo, bool read) {
    const ChannelFilesLock lock(itemsInfo.parent_path());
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

} // namespace fv
