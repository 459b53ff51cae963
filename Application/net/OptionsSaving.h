#pragma once

#include "store/AppSettings.h"
#include "store/TodayConfig.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fv {

// What "Options" (the dialog's OK, or the command line's set) asks to store. Everything is written or,
// when a step fails, nothing that matters is left changed.
struct OptionsChange {
    // Every field of setting.conf as it is to be stored, except the automatic refresh's, which
    // autoUpdate and autoInterval below decide.
    AppSettings settings;
    // Automatic refresh on or off, and its interval in minutes: 0 or less keeps the stored interval.
    // When either differs from the stored settings, the schedule is made again.
    bool autoUpdate = false;
    std::int32_t autoInterval = 0;
    // The storage choice of ListStorageCards to move the channels to; none leaves them where they are.
    std::optional<int> contentLocation;
    // today.conf's new record (a damaged today.conf is left as it is), and the Today item's switch.
    std::optional<TodayConfig> today;
    std::optional<bool> todayEnabled;
    // "Notify about new items", a switch the registry keeps beside setting.conf.
    std::optional<bool> notifyNewItems;
};

// The change that stores wanted as it stands, its automatic refresh fields included, and nothing else.
OptionsChange ChangeToSettings(const AppSettings& wanted);

enum class OptionsOutcome {
    Saved,
    SettingsDamaged,      // setting.conf is damaged (detail: why): nothing was changed
    AutoUpdateImpossible, // automatic refresh with "Clear all feeds" as default mode: nothing was changed
    ContentNotMoved,      // the channels could not be moved: they stay, whole, and nothing was changed
    TodayNotSaved,        // today.conf or the Today switch could not be written: both are as they were
    SettingsNotSaved,     // setting.conf or the notification switch could not be written: today.conf, the
                          // switches and the schedule are as they were (the channels stay where they were
                          // moved)
};

struct OptionsResult {
    OptionsOutcome outcome = OptionsOutcome::Saved;
    std::string detail;
};

// Stores the options in the order that fails most readily first: the content location, today.conf and
// the Today item's switch, the notification switch, the automatic refresh schedule (registered by the Today item instead while it
// keeps the schedule), then setting.conf. On success settings becomes the stored record and the Today item
// is told to read its files again; on failure settings is unchanged.
OptionsResult SaveOptions(const OptionsChange& change, AppSettings& settings);

} // namespace fv
