#pragma once

#include "DialogFrame.h"

#include <QTimer>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fv {
struct ChannelCatalogue;
struct ChannelTest;
}

namespace fv::ui {

// "New Channel Wizard": subscribes to a channel by its address, by a keyword search on one of four
// search services, or hands over to the OPML import (a file of the user's, or the list of known
// channels). exec() gives 1 when channels may have been added, 0 when nothing was.
class NewChannelWizard : public DialogFrame {
    Q_OBJECT
  public:
    // Runs the OPML import with a parent and a file (empty: the user searches for one); true when it
    // imported.
    using OpmlImportRun = std::function<bool(QWidget* parent, const QString& devicePath)>;

    // New channels join the group with groupId (0: none).
    NewChannelWizard(QWidget* owner, ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                     const QFont& font, std::int32_t groupId, OpmlImportRun importOpml);

    int page() const { return page_; }

    // The controls, for the tests and for assistive technology.
    QPushButton* nextButton() const { return next_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* testButton() const { return test_; }
    QLineEdit* addressField() const { return address_; }
    QLineEdit* keywordField() const { return keyword_; }
    QComboBox* serviceList() const { return services_; }
    QRadioButton* choice(int index) const { return choices_[index]; }
    // The line below "Test": what the test is doing, and "Valid Channel" after it succeeded.
    QLabel* testStatus() const { return status_; }

    // "Test": true when the channel exists afterwards (the page then says "Valid Channel"). While it runs
    // the page says so and only "Cancel" stays, which stops it and takes the channel away again.
    bool testAddress();
    bool testing() const { return runningTest_ != nullptr; }

    void reject() override;

  protected:
    void layOut() override;
    void paintContent(QPainter& painter) override;

  private:
    void showPage(int page);
    void nextOrFinish();
    // Adds the channel for the address; with refreshNow it is refreshed at once and the user is asked
    // whether to keep it when its document is no feed. True when the channel was added and kept.
    bool addChannel(const std::u16string& address, bool refreshNow);
    void beginTest(ChannelTest& test);
    void endTest();
    void stopTest();
    // Takes a channel that "Test" added off the catalogue and the store again.
    void removeChannel(std::int32_t index);
    void showStatus(const QString& status, bool valid);

    ChannelCatalogue& catalogue_;
    std::int32_t groupId_;
    OpmlImportRun importOpml_;
    int page_ = 0;
    bool channelAdded_ = false; // a successful "Test" added the channel already
    QPushButton* cancel_;
    QPushButton* back_;
    QPushButton* next_;
    QRadioButton* choices_[4];
    QLineEdit* address_;
    QPushButton* test_;
    QLabel* status_;
    ChannelTest* runningTest_ = nullptr;
    QTimer cancelling_; // tells the run to stop until the stopped test has ended
    QLineEdit* keyword_;
    QComboBox* services_;
};

} // namespace fv::ui
