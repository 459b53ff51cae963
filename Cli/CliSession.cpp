/*
 * Prepares a command's run on a device root and turns what goes wrong into an error line on
 * stderr. A command takes --root out of its arguments first, because that sets the environment
 * variable the root is looked up by; a changing command then holds the writer lock, and only after
 * that are the settings and the catalogue loaded. Loading goes from the registry to setting.conf
 * to the catalogue and stops at the first failure the command cannot go on with. The number and
 * time parsers give an empty optional for input they refuse and leave the message to their caller.
 */
#include "CliSession.h"

#include "DeviceRoot.h"
#include "MessageBox.h"
#include "objectstore/ObjectStore.h"
#include "registry/Registry.h"
#include "store/CatalogueStorage.h"
#include "store/ScreenProfiles.h"
#include "text/CodePages.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace fv::cli {

// Returns the exit code so that a command can end with "return Fail(...)"; the functions here that
// return bool ignore it.
int Fail(std::string_view message) {
    std::cerr << "feedVoltaCli: " << message << std::endl;
    return 2;
}

bool TakeDeviceRoot(std::vector<std::string>& args) {
    // Only the first --root is taken: {"3", "--root", "/tmp/d", "--json"} becomes {"3", "--json"},
    // and a second --root stays for the command's own argument parsing.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--root")
            continue;
        if (i + 1 >= args.size() || args[i + 1].empty())
            return false;
        // setenv copies the text, so erasing the argument afterwards does no harm; the last
        // argument, 1, lets --root win over an inherited value.
        setenv("FEEDVOLTA_DEVICE_ROOT", args[i + 1].c_str(), 1);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return true;
    }
    return true;
}

std::optional<long long> ParseNumber(std::string_view text, long long min, long long max) {
    long long value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts neither leading spaces nor a plus sign, and comparing stop with end
    // refuses a tail as in "12x". When max is below min, as with 0 to -1 for an empty list, every
    // number is refused.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < min || value > max)
        return std::nullopt;
    return value;
}

CollectedMessages::CollectedMessages() {
    // The handler holds this object's address, so the object can be neither copied nor moved.
    // Later messages are dropped once first_ has text.
    InstallMessageHandler([this](std::u16string_view text, std::u16string_view, MessageIcon) {
        if (first_.empty())
            first_ = utf8Encode(text);
    });
}

CollectedMessages::~CollectedMessages() {
    // Installs an empty handler, not the one that was there before, so two of these objects must
    // not overlap in time.
    InstallMessageHandler({});
}

std::string CollectedMessages::describe(std::string_view what) const {
    std::string line(what);
    if (any())
        line += " (" + first_ + ")";
    return line;
}

namespace {

// Reports a damaged file of the device root: an error that stops a changing command (false), or a
// warning before a reading command goes on (true).
bool ReportDamagedFile(const std::filesystem::path& file, const std::string& damage, bool changing,
                       std::string_view readingGoesOn) {
    const std::string what = file.string() + " is damaged (" + damage + ")";
    if (changing) {
        Fail(what + "; nothing was changed: restore it, or remove it to start from the defaults");
        return false;
    }
    std::cerr << "feedVoltaCli: " << what << "; " << readingGoesOn << std::endl;
    return true;
}

} // namespace

bool LoadDeviceSettings(AppSettings& settings, bool changing) {
    // The registry names the folders of everything else.
    if (const std::string damage = RegistryDamage();
        !damage.empty() && !ReportDamagedFile(RegistryFile(), damage, changing, "the default folders are used"))
        return false;
    // Defaults laid out for the screen the window will stand for, since the window takes what is stored.
    SetDefaultSettings(settings, MetricsOf(ScreenProfileNamed(ScreenProfileNameFromEnvironment())));
    const std::string damage = LoadSettings(settings);
    // An empty damage text means the file raised no complaint. With damage, the result is that of
    // the report: true for a reading command, false for a changing one.
    return damage.empty() || ReportDamagedFile(SettingsFilePath(), damage, changing, "the defaults are used");
}

bool OpenDevice(Device& device, const CollectedMessages& messages, bool changing) {
    if (!LoadDeviceSettings(device.settings, changing))
        return false;
    // The catalogue is built from the settings, so they must be loaded by now.
    device.catalogue = CreateCatalogue(device.settings);
    if (const std::string failure = CatalogueLoadFailure(*device.catalogue); !failure.empty()) {
        Fail("cannot read the catalogue in " + ObjectStoreFile().string() + " (" + failure +
             "); nothing was changed");
        return false;
    }
    // Any message collected so far counts as a failure, for reading commands too. The caller
    // therefore has to create messages before this call, or errors shown during loading would go
    // unnoticed.
    if (messages.any()) {
        Fail(messages.describe("cannot read the catalogue"));
        return false;
    }
    return true;
}

bool HoldDeviceRoot(DeviceRootLock& lock) {
    const auto holderText = [](const std::string& holder) {
        return "another feedVolta program" + (holder.empty() ? std::string() : " (" + holder + ")");
    };
    const bool held = lock.Acquire(DeviceRootLock::kDefaultWait, [&](const std::string& holder) {
        std::cerr << "feedVoltaCli: waiting for " << holderText(holder) << " to finish with "
                  << DeviceRoot().string() << "..." << std::endl;
    });
    if (held)
        return true;
    // The lock keeps the outcome of the failed Acquire: a root held elsewhere is worth another try
    // later, while any other state is reported with the lock file and its reason.
    if (lock.state() == DeviceRootLock::State::HeldElsewhere)
        Fail(holderText(lock.holder()) + " is changing " + DeviceRoot().string() +
             "; nothing was changed, try again when it has finished");
    else
        Fail("cannot lock " + lock.lockFile().string() + " (" + lock.failure() + "); nothing was changed");
    return false;
}

std::optional<std::string> FormatMinuteTime(const SystemTime& time) {
    if (time.year == 0)
        return std::nullopt;
    // Five 16-bit fields take at most 25 digits, which with 4 separators and the terminator makes
    // 30 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", time.year, time.month, time.day, time.hour,
                  time.minute);
    return std::string(text);
}

std::optional<SystemTime> ParseMinuteTime(std::string_view text) {
    // The zero time has the year 0, for which FormatMinuteTime gives no text, so both directions
    // agree on what "never" is.
    if (text == "null")
        return SystemTime{};
    // YYYY-MM-DD HH:MM, every digit in place.
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':')
        return std::nullopt;
    // ParseNumber must use up the whole field, so "5 " is refused as an hour. The limit 9999 only
    // keeps the casts below in range; the calendar limits are checked separately.
    const auto field = [text](std::size_t at, std::size_t length) {
        return ParseNumber(text.substr(at, length), 0, 9999);
    };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
               minute = field(14, 2);
    // File times count from the year 1601, so an earlier year could not make the round trip below.
    // The empty optionals are tested first because the later conditions dereference them.
    if (!year || !month || !day || !hour || !minute || *year < 1601 ||
        !IsValidDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)) ||
        !IsValidTimeOfDay(static_cast<int>(*hour), static_cast<int>(*minute), 0))
        return std::nullopt;
    SystemTime time;
    time.year = static_cast<std::uint16_t>(*year);
    time.month = static_cast<std::uint16_t>(*month);
    time.day = static_cast<std::uint16_t>(*day);
    time.hour = static_cast<std::uint16_t>(*hour);
    time.minute = static_cast<std::uint16_t>(*minute);
    // The day of the week comes with the round trip through a file time.
    FileTime fileTime = 0;
    if (!SystemTimeToFileTime(time, fileTime) || !FileTimeToSystemTime(fileTime, time))
        return std::nullopt;
    return time;
}

} // namespace fv::cli
