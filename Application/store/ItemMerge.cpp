#include "ItemMerge.h"

#include "ChannelLock.h"
#include "FileHandle.h"
#include "ItemFileFormat.h"
#include "ItemFileReader.h"
#include "ItemFiles.h"
#include "ItemImages.h"
#include "ItemMatchIndex.h"
#include "KnownItemFile.h"
#include "ReplacementFile.h"
#include "SearchIndex.h"
#include "WaitCursor.h"
#include "bytes/LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>
#include <vector>

namespace fv {

namespace {

// Records being rewritten collect in memory and go to the output in blocks of about this size.
constexpr std::size_t kWriteBlockSize = 256 * 1024;
constexpr std::size_t kCopyBlockSize = 64 * 1024;

enum class FieldStatus { Field, RecordEnd, Invalid };

// Reads the next field of a record: its tag and the bytes that follow the tag (the flag byte, or the
// character count and the characters), appended to body, or passed over when there is no body;
// bodyLength gets their count. RecordEnd at the end byte or the end of the file. Invalid at a tag that no
// record holds or a length beyond the end of the file; the tag is then left unread, so that a scan for
// the next record looks at it again (it may be the start of a record whose predecessor lost its end).
FieldStatus ReadRawField(ItemFileReader& in, std::uint8_t& tag, std::string* body, std::uint64_t& bodyLength) {
    using namespace itemfile;
    const auto next = in.peekByte();
    if (!next || *next == kRecordEnd) {
        in.readByte();
        return FieldStatus::RecordEnd;
    }
    const std::uint64_t tagPosition = in.position();
    tag = *next;
    in.readByte();
    const auto take = [&in, body](std::uint64_t count) {
        return body != nullptr ? in.appendBytes(count, *body) : in.skip(count);
    };
    bool complete = false;
    switch (tag) {
    case kReadFlagTag:
    case kKeepFlagTag:
        bodyLength = 1;
        complete = take(1);
        break;
    case kTitleTag:
    case kLinkTag:
    case kDateTag:
    case kDescriptionTag: {
        const auto count = in.readUint32();
        if (count) {
            if (body != nullptr)
                AppendLittleEndian32(*body, *count);
            bodyLength = 4 + std::uint64_t{*count} * 2;
            complete = take(std::uint64_t{*count} * 2);
        }
        break;
    }
    default:
        break;
    }
    if (!complete) {
        if (body != nullptr)
            body->clear();
        in.seek(tagPosition);
        return FieldStatus::Invalid;
    }
    return FieldStatus::Field;
}

FieldStatus ReadRawField(ItemFileReader& in, std::uint8_t& tag, std::string& body) {
    body.clear();
    std::uint64_t bodyLength = 0;
    return ReadRawField(in, tag, &body, bodyLength);
}

// Copies the fields of a record from the reader's position up to its end byte. A record broken off by the
// end of the file or by a damaged field still gets its end byte, so that the output stays readable.
bool CopyItemRecord(ItemFileReader& in, std::string& out) {
    std::uint8_t tag = 0;
    std::string body;
    FieldStatus status;
    while ((status = ReadRawField(in, tag, body)) == FieldStatus::Field) {
        out.push_back(static_cast<char>(tag));
        out += body;
    }
    out.push_back(static_cast<char>(itemfile::kRecordEnd));
    return status == FieldStatus::RecordEnd;
}

// Reads a dropped record through to its end; its description, when it has one, goes to description.
void SkipItemRecord(ItemFileReader& in, std::u16string& description) {
    std::uint8_t tag = 0;
    std::string body;
    while (ReadRawField(in, tag, body) == FieldStatus::Field) {
        if (tag == itemfile::kDescriptionTag)
            description = DecodeUtf16LittleEndian(body.data() + 4, (body.size() - 4) / 2);
    }
}

bool MayReferToImages(std::u16string_view text) {
    return text.find(kLocalImagePrefix) != text.npos;
}

// Pictures of dropped items are deleted only once the rewritten file is in place: should the rewrite
// fail, the old file still refers to them.
void DeleteImagesOf(const std::vector<std::u16string>& descriptions,
                    const std::filesystem::path& channelFolder) {
    for (const auto& description : descriptions)
        deleteItemImages(description, channelFolder);
}

std::int32_t AddCounts(std::int32_t a, std::int32_t b) {
    // Counts of damaged files may be anything; unsigned addition wraps instead of overflowing.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Copies the records of the item file being read to output, without those that the refresh mode drops
// (those not marked to keep: the read ones in mode 2, all in mode 3); the descriptions of dropped records
// that refer to pictures go to droppedDescriptions. Gives the unread count of what was copied, starting
// from the stored count less each unread record dropped.
std::int32_t CopyKeptRecords(ItemFileReader& in, std::int32_t storedCount, RefreshMode mode,
                             ReplacementFile& output, std::vector<std::u16string>& droppedDescriptions) {
    using namespace itemfile;
    std::int32_t count = storedCount;
    std::string block;
    // Records are found by their start byte followed by the read flag field, so that the scan finds its
    // way back into the records after damaged bytes.
    while (const auto byte = in.readByte()) {
        if (*byte != kRecordStart || in.peekByte() != kReadFlagTag)
            continue;
        in.readByte();
        const auto readFlag = in.readByte();
        const std::uint64_t keepField = in.position();
        in.readByte();
        const auto keepFlag = in.readByte();
        if (!readFlag || !keepFlag)
            break;
        in.seek(keepField);
        const bool dropped = *keepFlag == 0 && ((mode == RefreshMode::ClearRead && *readFlag != 0) ||
                                                mode == RefreshMode::ClearAll);
        if (dropped) {
            if (*readFlag == 0)
                count = AddCounts(count, -1);
            std::u16string description;
            SkipItemRecord(in, description);
            if (MayReferToImages(description))
                droppedDescriptions.push_back(std::move(description));
        } else {
            // Compaction writes the records it keeps unread; without it (a mode out of range) they stay as
            // they were.
            const bool compacts = mode == RefreshMode::ClearRead || mode == RefreshMode::ClearAll;
            block += {static_cast<char>(kRecordStart), static_cast<char>(kReadFlagTag),
                      compacts ? '\0' : static_cast<char>(*readFlag)};
            CopyItemRecord(in, block);
            if (block.size() >= kWriteBlockSize) {
                output.write(block);
                block.clear();
            }
        }
    }
    output.write(block);
    return count;
}

// Copies everything of the open item file after its count to output.
std::error_code CopyRecords(std::FILE* source, ReplacementFile& output) {
    if (std::fseek(source, itemfile::kHeaderSize, SEEK_SET) != 0)
        return LastFileError();
    std::vector<char> block(kCopyBlockSize);
    std::size_t length;
    while ((length = std::fread(block.data(), 1, block.size(), source)) > 0)
        output.write(std::string_view(block.data(), length));
    return std::ferror(source) != 0 ? LastFileError() : std::error_code();
}

// Refresh modes 2 and 3: items_info.dt becomes the records of new_items.dt followed by those it keeps of
// its own, in one replacement: the new items come first, in document order, and until the replacement is
// in place the old list stays whole, read marks and pictures included.
std::error_code PutNewItemsBeforeKept(const std::filesystem::path& newItemsPath,
                                      const std::filesystem::path& itemsInfoPath, RefreshMode mode) {
    const std::filesystem::path channelFolder = itemsInfoPath.parent_path();
    FileHandle newItems = OpenFile(newItemsPath, "rb");
    if (!newItems)
        return LastFileError();
    const std::int32_t newCount =
        OpenFileSize(newItems.get()) < itemfile::kHeaderSize
            ? 0
            : static_cast<std::int32_t>(ItemFileReader(newItems.get()).readUint32().value_or(0));

    std::error_code error;
    FileHandle itemsInfo = OpenFile(itemsInfoPath, "rb");
    // A file that exists but cannot be read must not be replaced: its items would be lost.
    if (!itemsInfo && (std::filesystem::exists(itemsInfoPath, error) || error))
        return error ? error : LastFileError();

    ReplacementFile output(itemsInfoPath, channelFolder / itemfile::kCompactedItemsName);
    if (!output.isOpen())
        return output.error();
    if (OpenFileSize(newItems.get()) > itemfile::kHeaderSize) {
        if (const std::error_code copied = CopyRecords(newItems.get(), output))
            return copied;
    }
    std::int32_t keptCount = 0;
    std::vector<std::u16string> droppedDescriptions;
    if (itemsInfo) {
        ItemFileReader in(itemsInfo.get());
        const auto storedCount = static_cast<std::int32_t>(in.readUint32().value_or(0));
        keptCount = CopyKeptRecords(in, storedCount, mode, output, droppedDescriptions);
    }
    if (!output.commit(AddCounts(keptCount, newCount)))
        return output.error();
    DeleteImagesOf(droppedDescriptions, channelFolder);
    return {};
}

// Appends entry as a record to out, its description read from the open source item file.
void WriteMergedItem(std::string& out, const FeedItem& entry, std::FILE* source) {
    using namespace itemfile;
    out +=
        {static_cast<char>(kRecordStart), static_cast<char>(kReadFlagTag), static_cast<char>(entry.readFlag),
         static_cast<char>(kKeepFlagTag), static_cast<char>(entry.keepFlag)};
    WriteItemField(out, entry.title, kTitleTag);
    WriteItemField(out, entry.link, kLinkTag);
    WriteItemField(out, entry.date, kDateTag);
    if (entry.descriptionOffset > 0) {
        const auto description = ReadItemDescription(source, entry.descriptionOffset);
        if (description && !description->empty())
            WriteItemField(out, std::u16string_view(*description), kDescriptionTag);
    }
    out.push_back(static_cast<char>(kRecordEnd));
}

// Whether a synchronisation would write the open new_items.dt otherwise than it stands: it leaves out
// empty descriptions and counts the records as unread whatever the head says; a damaged record is left
// to its record-by-record rewrite.
bool SynchronizeRewritesRecords(std::FILE* newItems) {
    ItemFileReader in(newItems);
    const std::uint32_t count = in.readUint32().value_or(0);
    std::uint32_t records = 0;
    std::uint8_t tag = 0;
    std::uint64_t bodyLength = 0;
    while (const auto byte = in.readByte()) {
        if (*byte != itemfile::kRecordStart)
            return true;
        FieldStatus status;
        // The texts are passed over: only an empty description's length matters here.
        while ((status = ReadRawField(in, tag, nullptr, bodyLength)) == FieldStatus::Field) {
            if (tag == itemfile::kDescriptionTag && bodyLength == 4)
                return true;
        }
        if (status == FieldStatus::Invalid)
            return true;
        ++records;
    }
    return records != count;
}

// A channel without a list yet takes the items of its first reading as they stand: new_items.dt, every
// record unread with their count at its head, is the list the mode would write, so it reaches the disk
// and is renamed into place rather than copied record by record. None when the channel has a list (or
// it cannot be told whether it has one), the reading found no items (the modes differ there), or a
// synchronisation would change the records.
std::optional<std::error_code> TakeNewItemsAsFirstList(const std::filesystem::path& newItemsPath,
                                                       const std::filesystem::path& itemsInfoPath,
                                                       RefreshMode mode) {
    std::error_code error;
    if (std::filesystem::exists(itemsInfoPath, error) || error)
        return std::nullopt;
    FileHandle newItems = OpenFile(newItemsPath, "rb");
    if (!newItems || OpenFileSize(newItems.get()) <= itemfile::kHeaderSize ||
        ItemFileReader(newItems.get()).readUint32().value_or(0) == 0)
        return std::nullopt;
    if (mode == RefreshMode::Synchronize && SynchronizeRewritesRecords(newItems.get()))
        return std::nullopt;
    errno = 0;
    if (fsync(fileno(newItems.get())) != 0)
        return LastFileError();
    newItems.reset();
    std::filesystem::rename(newItemsPath, itemsInfoPath, error);
    return error;
}

} // namespace

std::int32_t CompactItemFile(const std::filesystem::path& channelFolder, bool clearAll) {
    const ChannelFilesLock lock(channelFolder);
    const std::filesystem::path itemsInfoPath = channelFolder / itemfile::kItemsInfoName;
    FileHandle input = OpenFile(itemsInfoPath, "rb");
    if (!input)
        return 0;
    ItemFileReader in(input.get());
    const std::int32_t storedCount = static_cast<std::int32_t>(in.readUint32().value_or(0));
    ReplacementFile output(itemsInfoPath, channelFolder / itemfile::kCompactedItemsName);
    if (!output.isOpen())
        return storedCount;
    std::vector<std::u16string> droppedDescriptions;
    const std::int32_t count = CopyKeptRecords(in, storedCount, clearAll ? RefreshMode::ClearAll : RefreshMode::ClearRead,
                                               output, droppedDescriptions);
    if (!output.commit(count))
        return storedCount;
    IndexChannelItems(itemsInfoPath);
    DeleteImagesOf(droppedDescriptions, channelFolder);
    return count;
}

std::error_code SynchronizeItemFiles(const std::filesystem::path& newItemsPath,
                                     const std::filesystem::path& itemsInfoPath) {
    const std::filesystem::path channelFolder = itemsInfoPath.parent_path();
    const ChannelFilesLock lock(channelFolder);
    std::error_code ignored;
    if (!HasItemRecords(newItemsPath)) {
        std::filesystem::remove(newItemsPath, ignored);
        return {};
    }
    FileHandle knownSource = OpenFile(itemsInfoPath, "rb");
    FileHandle newSource = OpenFile(newItemsPath, "rb");
    ReplacementFile output(itemsInfoPath, channelFolder / itemfile::kCompactedItemsName);
    if (!output.isOpen())
        return output.error();

    // The list becomes the items of the latest document in its order; an item known before keeps its own
    // record (texts, description and read mark) from items_info.dt. Neither list is held: the new items
    // are read one by one, and the known ones are found through their index and read again by offset.
    ItemMatchIndex knownIndex = IndexItemFile(itemsInfoPath);
    std::optional<ItemFileReader> knownRecords;
    if (knownSource)
        knownRecords.emplace(knownSource.get());
    std::vector<std::uint32_t> keptOffsets; // of the known items the document still has
    std::int32_t count = 0;
    std::string block;
    FeedItem knownItem;
    ItemFileReader newRecords(newSource.get());
    WalkItemRecords(newRecords, [&](FeedItem& item) {
        if (const auto match = knownIndex.firstMatch(item); match && knownRecords) {
            ReadItemRecord(*knownRecords, static_cast<std::uint32_t>(*match), knownItem);
            keptOffsets.push_back(knownItem.recordOffset);
            if (knownItem.readFlag == 0)
                ++count;
            WriteMergedItem(block, knownItem, knownSource.get());
        } else {
            ++count;
            WriteMergedItem(block, item, newSource.get());
        }
        if (block.size() >= kWriteBlockSize) {
            output.write(block);
            block.clear();
        }
        return true;
    });
    output.write(block);

    std::vector<std::u16string> droppedDescriptions;
    if (knownRecords) {
        std::sort(keptOffsets.begin(), keptOffsets.end());
        WalkItemRecords(*knownRecords, [&](FeedItem& entry) {
            if (!std::binary_search(keptOffsets.begin(), keptOffsets.end(), entry.recordOffset)) {
                auto description = ReadItemDescription(knownSource.get(), entry.descriptionOffset);
                if (description && MayReferToImages(*description))
                    droppedDescriptions.push_back(std::move(*description));
            }
            return true;
        });
    }
    if (!output.commit(count))
        return output.error();
    std::filesystem::remove(newItemsPath, ignored);
    DeleteImagesOf(droppedDescriptions, channelFolder);
    return {};
}

std::error_code MergeNewItems(const std::filesystem::path& itemsInfoPath, RefreshMode mode, bool showWaitCursor) {
    const std::filesystem::path channelFolder = itemsInfoPath.parent_path();
    const std::filesystem::path newItemsPath = channelFolder / itemfile::kNewItemsName;
    const ChannelFilesLock lock(channelFolder);
    std::error_code error;
    if (!std::filesystem::exists(newItemsPath, error))
        return error;
    // "Clear all feeds" keeps only the new items: a new_items.dt without any would empty the list.
    if (mode == RefreshMode::ClearAll && !HasItemRecords(newItemsPath)) {
        std::filesystem::remove(newItemsPath, error);
        return {};
    }
    ScopedWaitCursor waitCursor(showWaitCursor);
    if (const std::optional<std::error_code> taken = TakeNewItemsAsFirstList(newItemsPath, itemsInfoPath, mode))
        error = *taken;
    else if (mode == RefreshMode::Synchronize)
        error = SynchronizeItemFiles(newItemsPath, itemsInfoPath);
    else
        error = PutNewItemsBeforeKept(newItemsPath, itemsInfoPath, mode);
    // Merged, or given up whole after a failure: the list then stays as it was, and the channel's next
    // refresh reads its document again.
    std::error_code ignored;
    std::filesystem::remove(newItemsPath, ignored);
    // The search index follows the list in the same holding of the channel's lock.
    if (!error)
        IndexChannelItems(itemsInfoPath);
    return error;
}

} // namespace fv
