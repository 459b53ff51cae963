/*
 * Keeps the Today item's on/off switch in the registry and reaches the running item through a
 * socket whose path is stored in a file. NotifyTodayItem reads that file afresh for each command,
 * so a restarted item is found at its new endpoint. TodayItemKeepsSchedule joins both sources: the
 * switch must be on and the item must answer.
 */
#include "TodayItemSwitch.h"

#include "DeviceRoot.h"
#include "StorageLocation.h"
#include "WholeFileWrite.h"
#include "ipc/LocalSocketLine.h"
#include "registry/Registry.h"

#include <fstream>
#include <iterator>
#include <string>

namespace fv {
namespace {

constexpr std::chrono::milliseconds kTodayItemTimeout{500};

std::filesystem::path EndpointFilePath() {
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(kTodayItemEndpointFileName));
}

} // namespace

bool IsTodayItemEnabled() {
    // Asking creates no key: a missing key means off.
    if (!KeyExists(RegistryRoot::LocalMachine, kTodayItemKey))
        return false;
    std::uint32_t enabled = 0;
    // Only the number 1 means on; an absent value or, say, 2 reads as off.
    return GetDword(RegistryRoot::LocalMachine, kTodayItemKey, kTodayItemEnabledValue, enabled) && enabled == 1;
}

bool SetTodayItemEnabled(bool enabled) {
    return SetDword(RegistryRoot::LocalMachine, kTodayItemKey, kTodayItemEnabledValue, enabled ? 1 : 0);
}

bool WriteTodayItemEndpoint(const std::filesystem::path& socket) {
    EnsurePath(GetInstallDir());
    return ReplaceFileContents(EndpointFilePath(), socket.string());
}

void RemoveTodayItemEndpoint() {
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, and a file already gone is no
    // error.
    std::filesystem::remove(EndpointFilePath(), ignored);
}

std::optional<std::filesystem::path> ReadTodayItemEndpoint() {
    std::ifstream file(EndpointFilePath(), std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string path((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only an absolute path is accepted; emptiness is tested first because front() on an empty
    // string is undefined.
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return std::filesystem::path(path);
}

bool NotifyTodayItem(int command) {
    const auto endpoint = ReadTodayItemEndpoint();
    // Any reply counts as success, its content is not looked at.
    return endpoint &&
           AskLocalSocket(*endpoint, "command " + std::to_string(command), kTodayItemTimeout).has_value();
}

bool TodayItemKeepsSchedule() {
    // Command 0 asks nothing of the item; its answer shows that it runs.
    return IsTodayItemEnabled() && NotifyTodayItem(0);
}

} // namespace fv
