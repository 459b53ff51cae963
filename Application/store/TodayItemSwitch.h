#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace fv {

// HKEY_LOCAL_MACHINE key of the Today item: "Enabled" (32-bit, 1 when the item is on) and "DLL", the
// device path of its plug-in, which the Today host loads.
inline constexpr std::u16string_view kTodayItemKey = u"Software\\Microsoft\\Today\\Items\\feedVolta";
inline constexpr std::u16string_view kTodayItemsKey = u"Software\\Microsoft\\Today\\Items";
inline constexpr std::u16string_view kTodayItemEnabledValue = u"Enabled";
inline constexpr std::u16string_view kTodayItemLibraryValue = u"DLL";
inline constexpr std::u16string_view kTodayItemLibrary = u"\\Windows\\feedVolta.dll";

// Whether the Today item is switched on. A missing key means off, and no key is left behind by asking.
bool IsTodayItemEnabled();
// Switches it; creates the key when missing.
bool SetTodayItemEnabled(bool enabled);

// handle.conf in the installation folder names the Today item's endpoint (the path of its socket) while
// its window exists, so that the Options can tell it to read its files again.
inline constexpr std::u16string_view kTodayItemEndpointFileName = u"handle.conf";
bool WriteTodayItemEndpoint(const std::filesystem::path& socket);
void RemoveTodayItemEndpoint();
std::optional<std::filesystem::path> ReadTodayItemEndpoint();

// The Today item's command that makes it read setting.conf and today.conf again.
inline constexpr int kTodayItemReloadCommand = 101;
// Sends a command to the running Today item; false when none answers.
bool NotifyTodayItem(int command);

// The Today item keeps the automatic refresh schedule itself only while it is switched on and runs (its
// window answers): on a desktop its host may simply be closed, and the schedule must not be left to
// nobody then.
bool TodayItemKeepsSchedule();

} // namespace fv
