#include "ItemFiles.h"

#include "ChannelLock.h"
#include "FileHandle.h"
#include "ItemFileFormat.h"
#include "ItemFileReader.h"
#include "SearchIndex.h"
#include "bytes/LittleEndian.h"
#include "text/HtmlEntities.h"

#include <limits>
#include <utility>

namespace fv {

namespace {

// Offsets are kept as 32-bit values in FeedItem; a file position beyond that range cannot be recorded.
constexpr std::uint64_t kMaxRecordedOffset = std::numeric_limits<std::int32_t>::max();

// Reads the fields of the record that starts at the reader's position into entry. False when the loading
// must end: an unknown tag, a field cut off by the end of the file, or a length beyond what the file holds.
bool ReadRecordFields(ItemFileReader& reader, FeedItem& entry) {
    using namespace itemfile;
    for (;;) {
        const auto tag = reader.readByte();
        if (!tag || *tag == kRecordEnd)
            return true;
        switch (*tag) {
        case kTitleTag:
        case kLinkTag:
        case kDateTag: {
            const auto count = reader.readUint32();
            std::u16string text;
            if (!count || !reader.readUnits(*count, text))
                return false;
            // Titles written before the readers decoded HTML's named references ("&eacute;") read as
            // the readers give them now: shown decoded, and still known when the feed brings them again.
            if (*tag == kTitleTag)
                DecodeHtmlNamedReferences(text);
            auto& field = *tag == kTitleTag ? entry.title : *tag == kLinkTag ? entry.link : entry.date;
            field = std::move(text);
            break;
        }
        case kReadFlagTag:
        case kKeepFlagTag: {
            const auto flag = reader.readByte();
            if (!flag)
                return false;
            (*tag == kReadFlagTag ? entry.readFlag : entry.keepFlag) = *flag;
            break;
        }
        case kDescriptionTag: {
            const std::uint64_t countOffset = reader.position();
            const auto count = reader.readUint32();
            if (countOffset > kMaxRecordedOffset || !count || !reader.skip(std::uint64_t{*count} * 2))
                return false;
            entry.descriptionOffset = static_cast<std::int32_t>(countOffset);
            break;
        }
        default:
            return false;
        }
    }
}

} // namespace

void WriteItemField(std::string& out, std::u16string_view text, std::uint8_t tag) {
    out.push_back(static_cast<char>(tag));
    AppendLittleEndian32(out, static_cast<std::uint32_t>(text.size()));
    AppendUtf16LittleEndian(out, text);
}

void WriteItemField(std::string& out, const std::optional<std::u16string>& text, std::uint8_t tag) {
    if (text)
        WriteItemField(out, std::u16string_view(*text), tag);
}

bool WalkItemRecords(ItemFileReader& reader, const std::function<bool(FeedItem& entry)>& visit) {
    reader.seek(itemfile::kHeaderSize);
    for (;;) {
        const auto start = reader.readByte();
        if (!start)
            return true;
        if (*start != itemfile::kRecordStart || reader.position() > kMaxRecordedOffset)
            return false;
        FeedItem entry;
        entry.recordOffset = static_cast<std::uint32_t>(reader.position());
        // A damaged record ends the walk like an unknown tag: what was read of it is still usable.
        const bool whole = ReadRecordFields(reader, entry);
        if (!visit(entry) || !whole)
            return true;
    }
}

void ReadItemRecord(ItemFileReader& reader, std::uint32_t recordOffset, FeedItem& entry) {
    entry = FeedItem{};
    entry.recordOffset = recordOffset;
    if (reader.seek(recordOffset))
        ReadRecordFields(reader, entry);
}

bool LoadItemList(FeedItemList& list, const std::filesystem::path& path) {
    const ChannelFilesLock lock(path.parent_path());
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        return false;
    ItemFileReader reader(file.get());
    return WalkItemRecords(reader, [&list](FeedItem& entry) {
        list.push_back(std::move(entry));
        return true;
    });
}

bool HasItemRecords(const std::filesystem::path& path) {
    const ChannelFilesLock lock(path.parent_path());
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        return false;
    ItemFileReader reader(file.get());
    bool found = false;
    WalkItemRecords(reader, [&found](FeedItem&) {
        found = true;
        return false; // one is enough
    });
    return found;
}

std::optional<std::u16string> ReadItemDescription(std::FILE* file, std::int32_t offset) {
    if (file == nullptr || offset <= 0)
        return std::nullopt;
    // Read directly rather than through a buffered reader: a merge reads thousands of single descriptions.
    const std::uint64_t size = OpenFileSize(file);
    const auto start = static_cast<std::uint64_t>(offset);
    unsigned char countBytes[4];
    if (start + 4 > size || fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0 ||
        std::fread(countBytes, 1, 4, file) != 4)
        return std::nullopt;
    const std::uint64_t count = DecodeLittleEndian32(countBytes);
    if (count * 2 > size - start - 4)
        return std::nullopt;
    std::string bytes(count * 2, '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return std::nullopt;
    return DecodeUtf16LittleEndian(bytes.data(), count);
}

std::optional<std::u16string> ReadItemDescription(const std::filesystem::path& path, std::int32_t offset) {
    if (offset <= 0)
        return std::nullopt;
    const ChannelFilesLock lock(path.parent_path());
    FileHandle file = OpenFile(path, "rb");
    return ReadItemDescription(file.get(), offset);
}

namespace {

// Writes the flag and the count; false when the flag stayed as it was.
bool WriteReadFlag(const std::filesystem::path& path, std::uint32_t recordOffset, std::uint8_t value) {
    FileHandle file = OpenFile(path, "r+b");
    if (!file)
        return false;
    unsigned char field[2];
    if (fseeko(file.get(), static_cast<off_t>(recordOffset), SEEK_SET) != 0 ||
        std::fread(field, 1, 2, file.get()) != 2 || field[0] != itemfile::kReadFlagTag || field[1] == value)
        return false;
    unsigned char header[4];
    if (fseeko(file.get(), static_cast<off_t>(recordOffset) + 1, SEEK_SET) != 0 ||
        std::fputc(value, file.get()) == EOF || std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fread(header, 1, 4, file.get()) != 4)
        return true;
    // Unsigned arithmetic: a damaged count at the edge of its range wraps instead of overflowing.
    const std::uint32_t stored = DecodeLittleEndian32(header);
    const std::uint32_t count = value == 0 ? stored + 1 : stored - 1;
    std::string bytes;
    AppendLittleEndian32(bytes, count);
    if (std::fseek(file.get(), 0, SEEK_SET) == 0)
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    return true;
}

} // namespace

void SetItemReadFlag(const std::filesystem::path& path, std::uint32_t recordOffset, std::uint8_t value) {
    // Offsets below the header can only come from a damaged list; they must never touch the count.
    if (recordOffset < itemfile::kHeaderSize)
        return;
    const ChannelFilesLock lock(path.parent_path());
    const InPlaceItemChange change(path);
    if (WriteReadFlag(path, recordOffset, value))
        change.followReadFlag(recordOffset, value != 0);
}

std::int32_t ReadItemFileCount(const std::filesystem::path& path) {
    FileHandle file = OpenFile(path, "rb");
    unsigned char header[4];
    if (!file || std::fread(header, 1, 4, file.get()) != 4)
        return 0;
    return static_cast<std::int32_t>(DecodeLittleEndian32(header));
}

} // namespace fv
