#pragma once

#include "DeviceRootLock.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv::cli {

// Prints "feedVoltaCli: message" on stderr and gives the exit code of a failed command, 2.
int Fail(std::string_view message);

// What a command gives back for arguments it does not take; its caller prints the command's usage line.
inline constexpr int kWrongArguments = -1;

// Takes "--root DIR" out of args and makes DIR the device root for the rest of the process; it must run
// before anything looks the root up. False when --root has no folder after it.
bool TakeDeviceRoot(std::vector<std::string>& args);

// A whole decimal number within [min, max].
std::optional<long long> ParseNumber(std::string_view text, long long min, long long max);

// The messages the store shows while a command runs (database errors), kept for the one error line of
// the command instead of being printed as they come.
class CollectedMessages {
  public:
    CollectedMessages();
    ~CollectedMessages();
    CollectedMessages(const CollectedMessages&) = delete;
    CollectedMessages& operator=(const CollectedMessages&) = delete;

    bool any() const { return !first_.empty(); }
    // "what (first message)", or what alone when nothing was shown.
    std::string describe(std::string_view what) const;

  private:
    std::string first_;
};

// The settings and the catalogue of the device root, loaded as the program loads them at start-up.
struct Device {
    AppSettings settings;
    std::unique_ptr<ChannelCatalogue> catalogue;
};

// The settings as the program has them after start-up: the defaults, then setting.conf. A damaged
// setting.conf or registry.db is never saved over: a command that changes the device root stops (false,
// after the error line); a reading command goes on with the defaults after a warning line.
bool LoadDeviceSettings(AppSettings& settings, bool changing);

// Loads the settings and the catalogue. False, after printing the error line, when a catalogue database
// exists but cannot be read (locked, damaged, unreadable): saving over it would lose the subscriptions;
// false too for a changing command on a damaged setting.conf (LoadDeviceSettings).
bool OpenDevice(Device& device, const CollectedMessages& messages, bool changing);

// Takes the device root's writer lock for a command that changes the root, named in the lock as
// "feedVoltaCli COMMAND". While another program holds it the command says that it waits, and after
// a short while gives up. False, after printing why, when the lock could not be taken.
bool HoldDeviceRoot(DeviceRootLock& lock);

// "YYYY-MM-DD HH:MM", or none for a time whose year is 0 (never).
std::optional<std::string> FormatMinuteTime(const SystemTime& time);
// The reverse of FormatMinuteTime for a valid date and time of day; "null" gives the zero time.
std::optional<SystemTime> ParseMinuteTime(std::string_view text);

} // namespace fv::cli
