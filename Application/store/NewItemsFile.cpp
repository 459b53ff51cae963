#include "NewItemsFile.h"

#include "ItemFileFormat.h"
#include "ItemFiles.h"
#include "ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>

namespace fv {

namespace {
// Whole records collect in memory and go to the file in blocks of about this size.
constexpr std::size_t kFlushThreshold = 256 * 1024;
} // namespace

// A file left without finish still gets its whole records and the header of 0 it was created with, so it
// stays well-formed.
NewItemsFile::~NewItemsFile() {
    finish(0);
}

bool NewItemsFile::create(const std::filesystem::path& path, bool writeBackEarly) {
    finish(0);
    path_ = path;
    error_.clear();
    writeBackEarly_ = writeBackEarly;
    written_ = 0;
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = LastFileError();
        return false;
    }
    pending_.assign(itemfile::kHeaderSize, '\0');
    return true;
}

void NewItemsFile::beginRecord() {
    using namespace itemfile;
    // A record begun but not ended is cut away, so two begins in a row keep only the second.
    discardRecord();
    recordStart_ = pending_.size();
    recordOpen_ = true;
    pending_.append({static_cast<char>(kRecordStart), static_cast<char>(kReadFlagTag), '\0',
                     static_cast<char>(kKeepFlagTag), '\0'});
}

void NewItemsFile::writeField(std::uint8_t tag, std::u16string_view text) {
    if (recordOpen_)
        WriteItemField(pending_, text, tag);
}

void NewItemsFile::endRecord() {
    if (!recordOpen_)
        return;
    pending_.push_back(static_cast<char>(itemfile::kRecordEnd));
    recordOpen_ = false;
    if (pending_.size() >= kFlushThreshold)
        flush();
}

void NewItemsFile::discardRecord() {
    if (recordOpen_)
        pending_.resize(recordStart_);
    recordOpen_ = false;
}

void NewItemsFile::flush() {
    errno = 0;
    if (file_ != nullptr && !error_ && !pending_.empty() &&
        std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
        error_ = LastFileError();
    // Only a hint: the writing starts while the reading goes on, and the flush to the disk that makes the
    // file durable later waits for less. Whether the hint is taken changes nothing else.
    if (writeBackEarly_ && file_ != nullptr && !error_ && !pending_.empty() && std::fflush(file_) == 0)
        sync_file_range(fileno(file_), static_cast<off_t>(written_), static_cast<off_t>(pending_.size()),
                        SYNC_FILE_RANGE_WRITE);
    written_ += pending_.size();
    pending_.clear();
}

bool NewItemsFile::finish(std::int32_t count) {
    // With no file open the last result is repeated: false after a failed create or finish.
    if (file_ == nullptr)
        return !error_;
    discardRecord();
    flush();
    errno = 0;
    if (!error_ && (!WriteItemFileCount(file_, count) || std::fflush(file_) != 0))
        error_ = LastFileError();
    errno = 0;
    // fclose gives up the stream even when it fails, so file_ is cleared either way.
    if (std::fclose(file_) != 0 && !error_)
        error_ = LastFileError();
    file_ = nullptr;
    if (!error_)
        return true;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    return false;
}

} // namespace fv
