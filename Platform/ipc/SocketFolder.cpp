#include "SocketFolder.h"

#include "DeviceRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

// FNV-1a: a short stable name for a long device root path.
std::uint64_t NameHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Says a message on stderr, once per process.
void ReportOnce(const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(message).second)
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

void ReportFolder(const std::filesystem::path& folder, const std::string& fault) {
    ReportOnce("the socket folder " + folder.string() + " is passed over: " + fault);
}

// A directory of this user that nobody else may write in; the status is the folder's own (a link to a
// folder is not one). Anything else is reported.
bool IsPrivateFolder(const std::filesystem::path& folder, const struct stat& status, mode_t closedBits) {
    if (!S_ISDIR(status.st_mode))
        ReportFolder(folder, "it is not a folder");
    else if (status.st_uid != geteuid())
        ReportFolder(folder, "it belongs to the user id " + std::to_string(status.st_uid));
    else if ((status.st_mode & closedBits) != 0)
        ReportFolder(folder, "other users may use it");
    else
        return true;
    return false;
}

// The folder set by the session: the user's own, at least closed to writers other than the user.
bool UsableRuntimeFolder(const std::filesystem::path& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        ReportFolder(folder, std::strerror(errno));
        return false;
    }
    return IsPrivateFolder(folder, status, S_IWGRP | S_IWOTH);
}

// A folder the programs make for themselves: made with mode 0700, or found so, as a folder and not a link.
bool UsableOwnFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ReportFolder(folder, std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0) {
        ReportFolder(folder, std::strerror(errno));
        return false;
    }
    return IsPrivateFolder(folder, status, S_IRWXG | S_IRWXO);
}

std::filesystem::path UserCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && *cache == '/')
        return cache;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".cache";
    return {};
}

} // namespace

std::filesystem::path LocalSocketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && UsableRuntimeFolder(runtime))
        return runtime;
    const std::string ownName = "feedVolta-" + std::to_string(geteuid());
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error && UsableOwnFolder(temporary / ownName))
        return temporary / ownName;
    const std::filesystem::path cache = UserCacheFolder();
    if (!cache.empty() && UsableOwnFolder(cache / ownName))
        return cache / ownName;
    return {};
}

std::filesystem::path DeviceSocketPath(std::string_view prefix) {
    const std::filesystem::path folder = LocalSocketFolder();
    if (folder.empty())
        return {};
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(DeviceRoot(), error);
    const std::string key = (error ? DeviceRoot() : root).string() + '\n' + std::to_string(geteuid());
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(key)));
    return folder / (std::string(prefix) + '-' + hash);
}

bool PeerIsThisUser(int fd, uid_t& peer) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    peer = credentials.uid;
    return credentials.uid == geteuid();
}

void ReportForeignSocket(const std::filesystem::path& path, uid_t owner) {
    ReportOnce("the socket " + path.string() + " belongs to the user id " + std::to_string(owner) +
               " and is ignored");
}

void ReportRefusedPeer(const std::filesystem::path& path, uid_t peer) {
    ReportOnce("a program of the user id " + std::to_string(peer) + " was refused on the socket " + path.string());
}

} // namespace fv
