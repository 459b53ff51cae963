#pragma once

#include "DisplayMetrics.h"
#include "PaneLayout.h"
#include "time/SystemTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

inline constexpr std::size_t kSettingsSize = 516;
inline constexpr std::u16string_view kSettingsFileName = u"setting.conf";
inline constexpr std::size_t kProxyServerCapacity = 50; // characters, the terminating zero included
inline constexpr std::size_t kProxyCredentialCapacity = 30;

// The program-wide options and the persisted screen layout. setting.conf is this record as 516
// little-endian bytes, fields in this order; the reserved bytes are kept as read.
struct AppSettings {
    std::uint8_t defaultRefreshMode = 0; // the mode of channels whose own mode is 0: 1, 2 or 3
    std::int8_t markReadDelay = 0;       // seconds
    std::array<std::uint8_t, 2> reserved2{};
    PaneLayout treeLayout{};          // layout mode 1
    PaneLayout listLayout{};          // layout mode 2
    std::int32_t layoutMode = 0;      // 1 or 2
    std::uint8_t textSize = 0;        // preview text size, 0 smallest to 4 largest
    std::uint8_t customSort = 0;      // 1 custom order, 0 channels and groups sorted by name
    std::uint8_t loadImages = 0;      // load item pictures while refreshing
    std::uint8_t markReadEnabled = 0; // mark the shown item read after markReadDelay
    std::uint8_t markOnSwitch = 0;    // mark a channel read when switching away from it
    std::array<std::uint8_t, 3> reserved237{};
    std::int32_t selectedChannel = 0; // index in the catalogue's current order
    std::uint8_t useProxy = 0;
    std::array<std::uint8_t, 3> reserved245{};
    std::int32_t proxyPort = 0;
    std::u16string proxyServer;
    std::u16string proxyUser;
    std::u16string proxyPassword; // kept in the credential storage, never in setting.conf
    std::uint8_t autoUpdate = 0;
    std::array<std::uint8_t, 3> reserved473{};
    std::int32_t autoInterval = 0;   // minutes between automatic refreshes
    SystemTime lastRefresh{};        // last refresh run of the program
    SystemTime nextUpdate{};         // next automatic refresh
    std::uint8_t activeSyncOnly = 0; // automatic refresh: 1 over ActiveSync only, 0 any connection
    std::array<std::uint8_t, 3> reserved513{};

    bool operator==(const AppSettings&) const = default;
};

// The record as setting.conf holds it, the password field included as it is in memory.
std::array<std::uint8_t, kSettingsSize> SerializeSettings(const AppSettings& settings);
// Fills every field from the 516 bytes; a text without its terminating zero is cut to its capacity.
AppSettings DeserializeSettings(const std::array<std::uint8_t, kSettingsSize>& bytes);

// The defaults of a fresh start; the pane layouts follow the screen.
void SetDefaultSettings(AppSettings& settings, const DisplayMetrics& metrics = DisplayMetrics{});

// setting.conf in the installation folder, as a host path.
std::filesystem::path SettingsFilePath();

// Why bytes read from setting.conf are no record the program writes, "" when they are one: the file
// is exactly 516 bytes, and each value lies in its range (a mode of 1 to 3, a flag of 0 or 1, a text
// with its terminating zero, a time whose fields are a time's...).
std::string SettingsDamage(std::string_view bytes);

// Why setting.conf is damaged: its SettingsDamage, or why it cannot be read; "" when it is missing or
// whole. A damaged file is never saved over: it holds the user's settings, which a default would lose.
std::string SettingsFileDamage();

// Overwrites settings with the installation folder's setting.conf; nothing when the file is missing.
// The proxy password comes from the credential storage, or from the file's field while that still holds
// one. A damaged file leaves the settings as they were (the defaults) and gives why it is damaged;
// otherwise the result is "".
std::string LoadSettings(AppSettings& settings);

// setting.conf as it stands, and no password: for programs that only show what the settings say, such
// as the Today item. Zeros when it is missing or damaged.
AppSettings ReadSettingsFile();

// Replaces setting.conf with the record, its password field empty, and keeps the proxy password in
// the credential storage. False when setting.conf is damaged (SettingsFileDamage: it is left alone),
// when the password cannot be stored protected (nothing is written then) or setting.conf could not be
// written (it then stays as it was); the program itself does not report that, the command line does.
bool SaveSettings(const AppSettings& settings);

} // namespace fv
