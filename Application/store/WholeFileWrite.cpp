#include "WholeFileWrite.h"

#include "ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

// The rename reaches the disk only with the folder's own entry list.
void SyncFolder(const std::filesystem::path& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

// Creates a new file of a unique name beside the target, with the target's permissions when it exists
// and otherwise the user's usual ones (the umask applies): a rewrite neither widens nor narrows who may
// read the file. The name is returned in temporary; -1 when no file could be made.
int CreateReplacement(const std::filesystem::path& folder, const std::filesystem::path& target,
                      std::filesystem::path& temporary) {
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    std::random_device random;
    // A unique name, so that two processes saving at once never write into the same temporary file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", random());
        temporary = folder / ("~" + target.filename().string() + suffix);
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (exists && fchmod(descriptor, existing.st_mode & 07777) != 0) {
            close(descriptor);
            unlink(temporary.c_str());
            return -1;
        }
        return descriptor;
    }
    return -1;
}

} // namespace

bool ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                         WriteDurability durability) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::filesystem::path temporary;
    const int descriptor = CreateReplacement(folder, target, temporary);
    if (descriptor < 0)
        return false;
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    const bool synced = durability == WriteDurability::Synced;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         (synced ? FlushAndSync(file) : std::fflush(file) == 0 && std::ferror(file) == 0);
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed)
        std::filesystem::rename(temporary, target, error);
    if (!written || !closed || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    if (synced)
        SyncFolder(folder);
    return true;
}

} // namespace fv
