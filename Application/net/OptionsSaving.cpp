/*
 * Applies an options change to several stores that share no transaction, so a step that fails puts
 * back the earlier ones, except a content location already moved. The checks that can refuse come
 * first and setting.conf is written last. The caller's settings supply the old values for
 * comparing and undoing, and are replaced only once everything is stored.
 */
#include "OptionsSaving.h"

#include "AutoUpdateSchedule.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/RefreshModeRule.h"
#include "store/StorageLocation.h"
#include "store/TodayItemSwitch.h"

namespace fv {

OptionsChange ChangeToSettings(const AppSettings& wanted) {
    OptionsChange change;
    change.settings = wanted;
    change.autoUpdate = wanted.autoUpdate != 0;
    change.autoInterval = wanted.autoInterval;
    return change;
}

OptionsResult SaveOptions(const OptionsChange& change, AppSettings& settings) {
    // Nothing moves or changes while setting.conf cannot take the result.
    if (std::string damage = SettingsFileDamage(); !damage.empty())
        return {OptionsOutcome::SettingsDamaged, std::move(damage)};
    if (change.autoUpdate && !AutoUpdatePossible(change.settings.defaultRefreshMode))
        return {OptionsOutcome::AutoUpdateImpossible, {}};
    AppSettings next = change.settings;
    // The stored refresh fields stand unless the schedule branch below replaces them; those in
    // change.settings are not used.
    next.autoUpdate = settings.autoUpdate;
    next.autoInterval = settings.autoInterval;

    if (change.contentLocation && !SetContentLocation(*change.contentLocation))
        return {OptionsOutcome::ContentNotMoved, {}};

    // Either difference is enough: 30 minutes wanted against 60 stored counts as a change even
    // when automatic refresh is off on both sides.
    const bool scheduleChanged =
        change.autoUpdate != (settings.autoUpdate != 0) || change.autoInterval != settings.autoInterval;
    // Whether the Today item keeps the schedule is asked before its switch changes.
    const bool computeOnly = scheduleChanged && TodayItemKeepsSchedule();

    std::string todayDamage;
    const TodayConfig previousToday = change.today ? LoadTodayConfig(&todayDamage) : TodayConfig{};
    // Without a todayEnabled in the change both flags are false, so the switch is neither written
    // nor restored.
    const bool todayWasOn = change.todayEnabled && IsTodayItemEnabled();
    const bool todaySwitched = change.todayEnabled && *change.todayEnabled != todayWasOn;
    // A damaged today.conf stays as it is: it holds the user's lines, which a default would lose.
    const bool todayWritten = change.today && todayDamage.empty();
    // Touches only what this call set out to write, so previousToday never overwrites a damaged
    // today.conf.
    const auto restoreToday = [&] {
        if (todayWritten)
            SaveTodayConfig(previousToday);
        if (todaySwitched)
            SetTodayItemEnabled(todayWasOn);
    };
    if ((todayWritten && !SaveTodayConfig(*change.today)) ||
        (todaySwitched && !SetTodayItemEnabled(*change.todayEnabled))) {
        restoreToday();
        return {OptionsOutcome::TodayNotSaved, {}};
    }

    const bool notifyWasOn = change.notifyNewItems && NotifiesAboutNewItems();
    const bool notifySwitched = change.notifyNewItems && *change.notifyNewItems != notifyWasOn;
    // The notification switch itself needs no undoing here, only the Today steps before it.
    if (notifySwitched && !SetNotifiesAboutNewItems(*change.notifyNewItems)) {
        restoreToday();
        return {OptionsOutcome::SettingsNotSaved, {}};
    }

    if (scheduleChanged) {
        next.autoUpdate = change.autoUpdate ? 1 : 0;
        if (change.autoInterval > 0)
            next.autoInterval = change.autoInterval;
        // An interval of 0 stands for automatic refresh off. This runs before SaveSettings, so the
        // record saved is the one the schedule was given.
        scheduleAutoUpdate(change.autoUpdate ? change.autoInterval : 0, next.nextUpdate, computeOnly);
    }

    if (!SaveSettings(next)) {
        // Back to what setting.conf still says.
        restoreToday();
        if (notifySwitched)
            SetNotifiesAboutNewItems(notifyWasOn);
        if (scheduleChanged) {
            // The schedule gets a copy, which leaves the caller's settings untouched on failure.
            SystemTime nextUpdate = settings.nextUpdate;
            scheduleAutoUpdate(settings.autoUpdate != 0 ? settings.autoInterval : 0, nextUpdate, computeOnly);
        }
        return {OptionsOutcome::SettingsNotSaved, {}};
    }
    settings = next;
    NotifyTodayItem(kTodayItemReloadCommand);
    return {};
}

} // namespace fv
