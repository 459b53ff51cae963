#pragma once

#include "DialogFrame.h"
#include "RefreshInterval.h"
#include "store/AppSettings.h"
#include "store/TodayConfig.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabBar;

namespace fv::ui {

// "Options" on four pages: General (default refresh mode, pictures, read marks, where the channels are
// kept), Auto Update (interval, connection and the desktop notification of new items), Connection (proxy server) and Today (the Today item's
// switch, lines and font). OK writes everything or, when a step fails, says so and keeps the dialog
// open with the settings, today.conf and the schedule as they were; exec() gives 1 after a save.
class OptionsDialog : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kTodayPage = 3;

    OptionsDialog(QWidget* owner, AppSettings& settings, int firstPage, const DisplayMetrics& metrics,
                  const QFont& font);

    int page() const { return page_; }
    void showPage(int page);

    // The controls, for the tests and for assistive technology.
    QTabBar* tabs() const { return tabs_; }
    QComboBox* modeList() const { return modes_; }
    QCheckBox* loadImagesBox() const { return loadImages_; }
    QCheckBox* markReadBox() const { return markRead_; }
    QSpinBox* delayField() const { return delay_; }
    QCheckBox* markOnSwitchBox() const { return markOnSwitch_; }
    QComboBox* locationList() const { return locations_; }
    QCheckBox* autoUpdateBox() const { return autoUpdate_; }
    QSpinBox* intervalField() const { return interval_; }
    QComboBox* unitList() const { return units_; }
    QComboBox* connectionList() const { return connection_; }
    QCheckBox* notifyBox() const { return notify_; }
    QCheckBox* proxyBox() const { return proxy_; }
    QLineEdit* proxyServerField() const { return server_; }
    QLineEdit* proxyPortField() const { return port_; }
    QLineEdit* proxyUserField() const { return user_; }
    QLineEdit* proxyPasswordField() const { return password_; }
    QCheckBox* todayBox() const { return today_; }
    QListWidget* todayLines() const { return lines_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QComboBox* fontList() const { return fonts_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // OK: true when everything was saved (the dialog then ends with 1).
    bool save();

  protected:
    void layOut() override;
    void paintContent(QPainter& painter) override;

  private:
    void modeChosen(int index);
    // The Auto Update page's controls as the mode and the check box allow.
    void applyEnablingRule(int mode);
    void applyUnitRule();
    void fillTodayLines();
    void readTodayChecks();
    void moveTodayLine(bool up);
    void drawText(QPainter& painter, int x, int y, const QString& text, const QColor& colour);

    AppSettings& settings_;
    TodayConfig todayConfig_;
    int page_ = 0;
    IntervalEntry shownInterval_; // an untouched interval is not stored again
    int shownLocation_ = 0;
    QTabBar* tabs_;
    QComboBox* modes_;
    QCheckBox* loadImages_;
    QCheckBox* markRead_;
    QSpinBox* delay_;
    QCheckBox* markOnSwitch_;
    QComboBox* locations_;
    QCheckBox* autoUpdate_;
    QSpinBox* interval_;
    QComboBox* units_;
    QComboBox* connection_;
    QCheckBox* notify_;
    QCheckBox* proxy_;
    QLineEdit* server_;
    QLineEdit* port_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* today_;
    QListWidget* lines_;
    QPushButton* up_;
    QPushButton* down_;
    QComboBox* fonts_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace fv::ui
