/*
 * Fills a temporary file and puts it in the target's place only when every step has worked. The
 * constructor opens it and reserves the header, write appends until the first error, and commit
 * fills in the count, syncs, closes and renames, in that order. Once commit or discard has run,
 * file_ is null and the destructor has nothing left to do.
 */
#include "ReplacementFile.h"

#include "ItemFileFormat.h"
#include "bytes/LittleEndian.h"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <utility>

namespace fv {

bool WriteItemFileCount(std::FILE* file, std::int32_t count) {
    std::string header;
    AppendLittleEndian32(header, static_cast<std::uint32_t>(count));
    // Leaves the file position just behind the count, so records have to be written before this
    // call.
    return std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

bool FlushAndSync(std::FILE* file) {
    // fsync sees only what has left the stdio buffer, so fflush comes first; ferror catches an
    // earlier write that failed.
    return std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(fileno(file)) == 0;
}

std::error_code LastFileError() {
    // A caller that sets errno to 0 before its file call keeps an older, unrelated code from being
    // reported here.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

ReplacementFile::ReplacementFile(std::filesystem::path target, std::filesystem::path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = LastFileError();
        return;
    }
    // The header is a placeholder until commit writes the final count.
    write(std::string(itemfile::kHeaderSize, '\0'));
}

ReplacementFile::~ReplacementFile() {
    discard();
}

void ReplacementFile::write(std::string_view bytes) {
    if (file_ == nullptr || error_)
        return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        error_ = LastFileError();
}

void ReplacementFile::discard() {
    if (file_ == nullptr)
        return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

bool ReplacementFile::commit(std::int32_t count) {
    if (file_ == nullptr)
        return false;
    errno = 0;
    if (error_ || !WriteItemFileCount(file_, count) || !FlushAndSync(file_)) {
        // An error from an earlier write is kept, since errno no longer tells of it.
        if (!error_)
            error_ = LastFileError();
        discard();
        return false;
    }
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed)
        error_ = LastFileError();
    else
        std::filesystem::rename(temporary_, target_, error_);
    // discard would return at once now that file_ is null, so the temporary file is removed here.
    if (error_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        return false;
    }
    return true;
}

} // namespace fv
