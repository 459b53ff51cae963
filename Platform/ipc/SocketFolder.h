#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace fv {

// The folder of the Unix sockets of the device's programs (the window, the notification service, the
// Today item): $XDG_RUNTIME_DIR when it is set and private to this user, else a folder "feedVolta-<uid>"
// of the temporary folder that the programs make with mode 0700, else one in the user's cache folder. A
// folder found that is not a directory of this user closed to others is reported and passed over. Empty
// when there is none.
std::filesystem::path LocalSocketFolder();

// A socket path for a program's endpoint that is unique to the device root and the user, in the socket
// folder; prefix names the program ("feedVoltaNotify"). Empty when there is no socket folder.
std::filesystem::path DeviceSocketPath(std::string_view prefix);

// Whether the process at the other end of the connected Unix socket fd runs as this user; peer gets its
// user id.
bool PeerIsThisUser(int fd, uid_t& peer);

// Says on stderr, once per path, that the socket at path belongs to the user id owner and is ignored.
void ReportForeignSocket(const std::filesystem::path& path, uid_t owner);

// Says on stderr, once per path and user, that a program of the user id peer was refused on the socket.
void ReportRefusedPeer(const std::filesystem::path& path, uid_t peer);

} // namespace fv
