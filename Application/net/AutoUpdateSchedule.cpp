#include "AutoUpdateSchedule.h"

#include "Connection.h"
#include "DeviceRoot.h"
#include "MessageBox.h"
#include "bytes/LittleEndian.h"
#include "notify/UserNotifications.h"
#include "store/StorageLocation.h"
#include "store/WholeFileWrite.h"
#include "text/CodePages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fv {
namespace {

std::filesystem::path HandlesFilePath() {
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(kNotificationHandlesFileName));
}

FileTime FileTimeOrEpoch(const SystemTime& time) {
    FileTime fileTime = 0;
    return SystemTimeToFileTime(time, fileTime) ? fileTime : 0;
}

// The file as the program writes it: three handles.
constexpr std::size_t kHandlesFileSize = 12;

// The words the schedule's notifications hand to the launcher.
constexpr std::u16string_view kScheduleWords[] = {u"ActiveSync Connect", u"Connect", u"Refresh Timer"};

bool IsScheduleNotification(const NotificationTrigger& trigger) {
    return trigger.application == kAutoUpdateLauncher &&
           std::find(std::begin(kScheduleWords), std::end(kScheduleWords), trigger.arguments) !=
               std::end(kScheduleWords);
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
    AppendLittleEndian32(handles, Register(NotificationType::Event, kEventNetworkConnected, kScheduleWords[0], {}));
    AppendLittleEndian32(handles, Register(NotificationType::Event, kEventSerialDeviceDetected, kScheduleWords[1], {}));
    AppendLittleEndian32(handles, Register(NotificationType::Time, 0, kScheduleWords[2], next));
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
    std::vector<std::uint32_t> handles;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
        handles.push_back(DecodeLittleEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
    std::string damage;
    if (bytes.size() != kHandlesFileSize)
        damage = "it is " + std::to_string(bytes.size()) + " bytes long, not " + std::to_string(kHandlesFileSize);
    const std::optional<std::vector<StoredNotification>> stored = ListUserNotifications();
    if (!stored) {
        // The database cannot be read: there is nothing to check the handles against.
        for (std::uint32_t handle : handles)
            ClearUserNotification(handle);
    } else {
        const auto named = [&handles](std::uint32_t handle) {
            return std::find(handles.begin(), handles.end(), handle) != handles.end();
        };
        for (const StoredNotification& notification : *stored) {
            if (named(notification.handle) && damage.empty() && !IsScheduleNotification(notification.trigger))
                damage = "it names notification " + std::to_string(notification.handle) + " of another program";
        }
        // A whole file names the schedule's notifications (or ones gone since, a time that came). A damaged
        // one cannot be trusted: they are found by what they start, so that none is left behind to start
        // the launcher again and again. Another program's notification is never cleared.
        for (const StoredNotification& notification : *stored) {
            if (IsScheduleNotification(notification.trigger) && (named(notification.handle) || !damage.empty()))
                ClearUserNotification(notification.handle);
        }
    }
    if (!damage.empty())
        ShowMessage(utf8Decode(file.string() + " was damaged (" + damage +
                               "); the automatic refresh's notifications were found by the program they start and "
                               "cleared."),
                    kMessageCaption, MessageIcon::Warning);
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
