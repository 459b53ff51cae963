#include "ReplacementFile.h"

#include "ItemFileFormat.h"
#include "bytes/LittleEndian.h"

#include <string>
#include <unistd.h>
#include <utility>

namespace fv {

bool WriteItemFileCount(std::FILE* file, std::int32_t count) {
    std::string header;
    AppendLittleEndian32(header, static_cast<std::uint32_t>(count));
    return std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

bool FlushAndSync(std::FILE* file) {
    return std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(fileno(file)) == 0;
}

ReplacementFile::ReplacementFile(std::filesystem::path target, std::filesystem::path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr)
        return;
    // The header is a placeholder until commit writes the final count.
    write(std::string(itemfile::kHeaderSize, '\0'));
}

ReplacementFile::~ReplacementFile() {
    discard();
}

void ReplacementFile::write(std::string_view bytes) {
    if (file_ != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        failed_ = true;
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
    if (failed_ || !WriteItemFileCount(file_, count) || !FlushAndSync(file_)) {
        discard();
        return false;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code error;
    if (closed)
        std::filesystem::rename(temporary_, target_, error);
    if (!closed || error) {
        std::filesystem::remove(temporary_, error);
        return false;
    }
    return true;
}

} // namespace fv
