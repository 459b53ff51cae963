#include "AutoUpdateSchedule.h"

#include "Connection.h"
#include "DeviceRoot.h"
#include "bytes/LittleEndian.h"
#include "notify/UserNotifications.h"
#include "store/StorageLocation.h"
#include "store/WholeFileWrite.h"

#include <fstream>
#include <iterator>
#include <string>

namespace fv {
namespace {

std::filesystem::path HandlesFilePath() {
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(kNotificationHandlesFileName));
}

FileTime FileTimeOrEpoch(const SystemTime& time) {
    FileTime fileTime = 0;
    return SystemTimeToFileTime(time, fileTime) ? fileTime : 0;
}

std::uint32_t Register(NotificationType type, std::uint32_t event, std::u16string_view word, const SystemTime& start) {
    NotificationTrigger trigger;
    trigger.type = type;
    trigger.event = event;
    trigger.application = std::u16string(kAutoUpdateLauncher);
    trigger.arguments = std::u16string(word);
    trigger.start = start;
    return SetUserNotification(trigger);
}

// Registers the three notifications for next and writes their handles; a failed registration writes
// the handle 0, which clears nothing later.
void RegisterSchedule(const SystemTime& next) {
    std::string handles;
    AppendLittleEndian32(handles, Register(NotificationType::Event, kEventNetworkConnected, u"ActiveSync Connect", {}));
    AppendLittleEndian32(handles, Register(NotificationType::Event, kEventSerialDeviceDetected, u"Connect", {}));
    AppendLittleEndian32(handles, Register(NotificationType::Time, 0, u"Refresh Timer", next));
    EnsurePath(GetInstallDir());
    ReplaceFileContents(HandlesFilePath(), handles);
}

} // namespace

SystemTime addMinutes(const SystemTime& time, std::int64_t minutes) {
    const std::int64_t sum = static_cast<std::int64_t>(FileTimeOrEpoch(time)) +
                             minutes * static_cast<std::int64_t>(kFileTimePerMinute);
    SystemTime result;
    FileTimeToSystemTime(static_cast<FileTime>(sum < 0 ? 0 : sum), result);
    return result;
}

int compareTimes(const SystemTime& a, const SystemTime& b) {
    const FileTime first = FileTimeOrEpoch(a);
    const FileTime second = FileTimeOrEpoch(b);
    return first < second ? -1 : first > second ? 1 : 0;
}

void clearAutoUpdate() {
    const std::filesystem::path file = HandlesFilePath();
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
        ClearUserNotification(DecodeLittleEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void scheduleAutoUpdate(std::int32_t interval, SystemTime& next, bool computeOnly) {
    clearAutoUpdate();
    if (interval < 1)
        return;
    next = addMinutes(GetLocalTime(), interval);
    if (!computeOnly)
        RegisterSchedule(next);
}

void returnScheduleToService(const AppSettings& settings) {
    clearAutoUpdate();
    if (settings.autoUpdate == 0 || (settings.activeSyncOnly != 0 && !isCradled()))
        return;
    RegisterSchedule(settings.nextUpdate);
}

} // namespace fv
