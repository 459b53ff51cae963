/*
 * Two ways to bring a file into a string, neither keeping state between calls. The first works by
 * path, tells a missing file from an unreadable one and cuts off at its limit. The second opens
 * once, checks the descriptor and refuses a file above its maximum.
 */
#include "WholeFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fv {

WholeFileRead ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    std::error_code error;
    // Looks at the link itself: a dangling link is therefore not Missing but fails the next test
    // as Unreadable.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found)
        return WholeFileRead::Missing;
    if (!std::filesystem::is_regular_file(path, error))
        return WholeFileRead::Unreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return WholeFileRead::Unreadable;
    bytes.assign(limit, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(limit));
    // A short file sets eof and fail, not bad: with limit 8, 7 bytes leave 7, while 9 bytes are
    // cut to 8 and still count as Read.
    if (file.bad())
        return WholeFileRead::Unreadable;
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return WholeFileRead::Read;
}

bool ReadRegularFile(const std::filesystem::path& path, std::int64_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Not blocking: a pipe put in the file's place must not hold the reader in open().
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // Asked of the open descriptor, so the file checked is the one read even if the path is
    // replaced meanwhile.
    const bool read = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes;
    if (read) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        // A file that shrank meanwhile gives what it still holds.
        bytes.resize(done);
    }
    close(fd);
    return read;
}

} // namespace fv
