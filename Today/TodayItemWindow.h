#pragma once

#include "TodayItemInterface.h"
#include "store/AppSettings.h"
#include "store/TodayConfig.h"
#include "ui/common/ArtworkStrip.h"

#include <QAction>
#include <QTimer>
#include <memory>
#include <optional>

class QMenu;

namespace fv {
class LineRequestServer;
}

namespace fv::ui {
class TapAndHold;
}

namespace fv::today {

// The feedVolta Today item: up to three lines (the unread count over all channels, the last refresh,
// the next automatic refresh) in the order and font of today.conf; an animation and "Refreshing...
// Please wait..." while the main program refreshes. A tap opens feedVolta, tap-and-hold offers "Refresh
// Channels" and "Options". While it runs it keeps the automatic refresh schedule: when the next update
// time has come it starts feedVolta with "Refresh Timer", once for each time.
class TodayItemWindow : public TodayItem {
  public:
    TodayItemWindow(QWidget* host, TodayHostServices& services);
    ~TodayItemWindow() override;

    bool queryRefresh(TodayItemRecord& record) override;
    bool actionKey(int key) override;
    QStringList lines() const override;
    int badgeCount() const override;
    QList<QAction*> menuActions() override;

    // Reads setting.conf and today.conf again (command 101 from the Options).
    void reload();
    // Timer 4's work, also for tests: starts "Refresh Timer" when the next update is due.
    void checkAutomaticRefresh();
    bool refreshing() const { return refreshing_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void computeHeight();
    void recount();
    void pollMainProgram();
    void animate();
    bool mainProgramRefreshing() const;
    void startMainProgram(const QString& word) const;
    void showMenu(QPoint point);
    void listen();
    void updateAccessibleText();

    TodayHostServices& services_;
    DisplayMetrics metrics_;
    AppSettings settings_{};
    TodayConfig config_;
    int height_ = 0;
    bool heightChanged_ = true;
    std::int64_t unread_ = 0;
    bool recountNeeded_ = true;
    bool refreshing_ = false;
    int frame_ = 0;
    std::optional<SystemTime> startedFor_; // the next update time "Refresh Timer" was started for
    ui::ArtworkStrip animation_;
    ui::ArtworkStrip idleIcon_; // where the animation turns while a refresh runs
    QTimer idleTimer_;      // timer 2: is the main program refreshing?
    QTimer animationTimer_; // timer 1
    QTimer recountTimer_;   // timer 3
    QTimer autoTimer_;      // timer 4
    QAction refreshAction_;
    QAction optionsAction_;
    ui::TapAndHold* tapAndHold_ = nullptr;
    LineRequestServer* endpoint_ = nullptr;
};

} // namespace fv::today
