#include "NewItemsFile.h"

#include "ItemFileFormat.h"
#include "ItemFiles.h"
#include "ReplacementFile.h"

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

bool NewItemsFile::create(const std::filesystem::path& path) {
    finish(0);
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return false;
    pending_.assign(itemfile::kHeaderSize, '\0');
    return true;
}

void NewItemsFile::beginRecord() {
    using namespace itemfile;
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
    if (file_ != nullptr && !pending_.empty())
        std::fwrite(pending_.data(), 1, pending_.size(), file_);
    pending_.clear();
}

void NewItemsFile::finish(std::int32_t count) {
    if (file_ == nullptr)
        return;
    discardRecord();
    flush();
    WriteItemFileCount(file_, count);
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace fv
