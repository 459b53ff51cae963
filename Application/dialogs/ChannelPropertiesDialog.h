#pragma once

#include "DialogFrame.h"
#include "RefreshInterval.h"
#include "store/ChannelRecords.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;

namespace fv::ui {

class AddressEdit;

// "Properties" of one channel on three pages: General (title and address), Refresh (refresh mode and
// the shortest time between two refreshes, with the last refresh) and Password (the site's user name and
// password). It edits a copy of the channel's record: exec() gives 1 after OK, with the edited record in
// channel(), and 0 after Cancel; the caller puts the record into the catalogue and saves it.
class ChannelPropertiesDialog : public DialogFrame {
    Q_OBJECT
  public:
    // With automatic updating on, " Clear all feeds" is not offered: it would empty the channel.
    ChannelPropertiesDialog(QWidget* owner, const ChannelRecord& channel, bool autoUpdate,
                            const DisplayMetrics& metrics, const QFont& font);

    const ChannelRecord& channel() const { return channel_; }
    // Puts the fields the dialog edits into record, leaving those a refresh or a merge keeps up to date
    // (read state, last refresh, ttl) as record has them.
    static void TakeEditedFields(const ChannelRecord& edited, ChannelRecord& record);
    int page() const { return page_; }

    // The controls, for the tests and for assistive technology.
    QTabBar* tabs() const { return tabs_; }
    QLineEdit* titleField() const { return title_; }
    AddressEdit* addressField() const { return address_; }
    QComboBox* modeList() const { return modes_; }
    QSpinBox* numberField() const { return number_; }
    QComboBox* unitList() const { return units_; }
    QPushButton* defaultButton() const { return default_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // OK: takes the fields into the record and ends with 1.
    void accept() override;

  protected:
    void layOut() override;
    void paintContent(QPainter& painter) override;

  private:
    void showPage(int page);
    // Shows minutes as a number and a unit; 0 or less stands for the feed's own ttl (60 without one).
    void showInterval(std::int32_t minutes);
    // After a unit is chosen: the number within the unit's range.
    void applyUnitRule();
    IntervalEntry enteredInterval() const;

    ChannelRecord channel_;
    int page_ = 0;
    IntervalEntry shownInterval_; // as the dialog opened: an untouched interval is not stored again
    QTabBar* tabs_;
    QLineEdit* title_;
    AddressEdit* address_;
    QComboBox* modes_;
    QSpinBox* number_;
    QComboBox* units_;
    QPushButton* default_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace fv::ui
