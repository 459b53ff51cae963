/*
 * Turns a word from the command line into a window command, and later into a refresh, a new
 * schedule or the end of the program. The word is parsed once, decides whether the window starts
 * hidden, and is then delivered as a command that arms a launch timer or opens the options. When a
 * timer fires, it puts itself off while the user is busy and otherwise acts on the settings it
 * shares with the window. A connection only checks whether a refresh is due and arms the refresh
 * timer for it. A hidden window with nothing to do is told to exit.
 */
#include "LaunchTimers.h"

#include "MainWindow.h"
#include "net/AutoUpdateSchedule.h"
#include "net/Connection.h"
#include "store/TodayItemSwitch.h"
#include "ui/common/Commands.h"
#include "ui/refresh/RefreshController.h"

#include <QApplication>
#include <QTimer>

namespace fv::ui {
namespace {

constexpr int kLaunchPeriodMs = 1000;
constexpr int kConnectDelayMs = 10000; // from a connection to the refresh it allows
constexpr int kBusyRetryMs = 1000;
// A window in use moves the automatic refresh this far ahead instead of refreshing under the user.
constexpr std::int32_t kBusyPostponeMinutes = 2;

} // namespace

// The comparison is exact and case-sensitive, so "connect" or a word with extra text after it
// gives None.
LaunchWord ParseLaunchWord(const QString& commandLine) {
    if (commandLine == QLatin1String("ActiveSync Connect"))
        return LaunchWord::ActiveSyncConnect;
    if (commandLine == QLatin1String("Connect"))
        return LaunchWord::Connect;
    if (commandLine == QLatin1String("Refresh Timer"))
        return LaunchWord::RefreshTimer;
    if (commandLine == QLatin1String("Basic Refresh"))
        return LaunchWord::BasicRefresh;
    if (commandLine == QLatin1String("Today Options"))
        return LaunchWord::TodayOptions;
    return LaunchWord::None;
}

bool StartsHidden(LaunchWord word) {
    return word == LaunchWord::ActiveSyncConnect || word == LaunchWord::Connect ||
           word == LaunchWord::RefreshTimer || word == LaunchWord::BasicRefresh;
}

void DeliverLaunchWord(MainWindow& window, LaunchWord word, bool windowWasOpen) {
    switch (word) {
    case LaunchWord::ActiveSyncConnect:
    case LaunchWord::Connect:
        window.dispatch(command::StartLaunchTimer, launchtimer::Connect);
        break;
    case LaunchWord::RefreshTimer:
        window.dispatch(command::StartLaunchTimer, launchtimer::RefreshTimer);
        break;
    case LaunchWord::BasicRefresh:
        window.dispatch(command::StartLaunchTimer, launchtimer::BasicRefresh);
        break;
    case LaunchWord::TodayOptions:
        // Posted: the hand-over of a word returns before the dialog runs.
        window.post(command::Options,
                    windowWasOpen ? command::OptionsTodayPageInOpenWindow : command::OptionsTodayPage);
        break;
    case LaunchWord::None:
        break;
    }
}

// With the next update set to 08:00 and a start at 09:30, the stored time has passed and is
// scheduled anew. A time equal to now does not count as passed.
void CatchUpMissedSchedule(AppSettings& settings) {
    if (settings.autoUpdate != 0 && compareTimes(GetLocalTime(), settings.nextUpdate) > 0 && !TodayItemKeepsSchedule())
        scheduleAutoUpdate(settings.autoInterval, settings.nextUpdate, false);
}

LaunchTimers::LaunchTimers(MainWindow& window) : window_(window) {}

// The timer is bound to this object, so it does not fire once the object is destroyed. Calls are
// independent: starting the same timer twice fires it twice.
void LaunchTimers::start(int timer, int periodMs) {
    QTimer::singleShot(periodMs, this, [this, timer] { fire(timer); });
}

bool LaunchTimers::busy() const {
    return QApplication::activeModalWidget() != nullptr || window_.manageChannels();
}

void LaunchTimers::fire(int timer) {
    if (busy()) {
        start(timer, kBusyRetryMs);
        return;
    }
    AppSettings& settings = window_.settings();
    const bool hidden = !window_.isVisible();
    switch (timer) {
    case launchtimer::BasicRefresh:
        window_.dispatch(command::RefreshAll, command::PlainRefresh);
        break;
    // With the last refresh at 10:00 and an interval of 60 minutes, a connection at 11:01 arms the
    // refresh timer, while one at 10:30 only ends a hidden window. A visible window stays open.
    case launchtimer::Connect: {
        const SystemTime due = addMinutes(settings.lastRefresh, settings.autoInterval);
        if (compareTimes(GetLocalTime(), due) > 0)
            start(launchtimer::RefreshTimer, kConnectDelayMs);
        else if (hidden)
            window_.post(command::Exit);
        break;
    }
    case launchtimer::RefreshTimer: {
        // A visible window that is not the active one gets the short postponement, and falls
        // through both branches at the end: it neither refreshes nor exits now.
        const bool inUse = !hidden && !window_.isActiveWindow();
        const std::int32_t interval = settings.autoUpdate == 0 ? 0 : inUse ? kBusyPostponeMinutes : settings.autoInterval;
        scheduleAutoUpdate(interval, settings.nextUpdate, TodayItemKeepsSchedule());
        // On file at once, so that the Today item sees the new time and starts no second refresh for the
        // time just handled.
        SaveSettings(settings);
        // A refresh that runs already is this one: a hidden window ends when it finishes.
        if (window_.refresh().refreshing())
            break;
        // When a cradle is required and missing, a visible window just waits for the new time.
        const bool allowed = settings.activeSyncOnly == 0 || isCradled();
        if (allowed && (hidden || window_.isActiveWindow()))
            window_.dispatch(command::RefreshAll, command::AutomaticRefresh);
        else if (hidden)
            window_.post(command::Exit);
        break;
    }
    default:
        break;
    }
}

} // namespace fv::ui
