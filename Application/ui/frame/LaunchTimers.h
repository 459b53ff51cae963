#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace fv {
struct AppSettings;
}

namespace fv::ui {

class MainWindow;

// The words the program may be started with, compared whole against its joined arguments.
enum class LaunchWord { None, ActiveSyncConnect, Connect, RefreshTimer, BasicRefresh, TodayOptions };

LaunchWord ParseLaunchWord(const QString& commandLine);
// The background words start (or keep) the window hidden.
bool StartsHidden(LaunchWord word);
// Hands the word to the window: the command it stands for (a launch timer, or the Options). A window that
// was open before the word came is never ended by it.
void DeliverLaunchWord(MainWindow& window, LaunchWord word, bool windowWasOpen = false);

// The last step of the window's creation: an automatic refresh whose time passed while the program did
// not run is scheduled again from now (unless the running Today item keeps the schedule).
void CatchUpMissedSchedule(AppSettings& settings);

// The one-shot timers 210, 211 and 212 that turn a launch word into work about a second later. Work
// that would start while a modal dialog or Manage Channels is open waits until it has closed.
class LaunchTimers : public QObject {
    Q_OBJECT
  public:
    explicit LaunchTimers(MainWindow& window);

    void start(int timer, int periodMs);

  private:
    void fire(int timer);
    bool busy() const;

    MainWindow& window_;
};

} // namespace fv::ui
