#pragma once

#include "store/DisplayMetrics.h"
#include "time/SystemTime.h"

#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <future>

class QAbstractButton;
class QAbstractItemView;
class QPainter;
class QPushButton;
class QTabBar;

namespace fv::ui {

// The frame every dialog of the program shares: it fills the main window's screen, white, with the
// dialog's title in bold blue and a line below it; its controls get the font the caller hands over.
class DialogFrame : public QDialog {
    Q_OBJECT
  public:
    DialogFrame(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& title);

    // The help topic F1 opens ("#Options"); empty for the help's contents.
    void setHelpTopic(const QString& topic) { helpTopic_ = topic; }
    const QString& helpTopic() const { return helpTopic_; }
    // Opens the help over the dialog at its topic.
    virtual void showHelp();

    // Shows a message box over the dialog, captioned "feedVolta", and returns the button chosen.
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Runs work off the window's thread and keeps the window's thread handling events (no user input)
    // until it is done; a wait cursor shows meanwhile.
    template <typename Work> auto whileResponsive(Work work) {
        return aside(std::move(work), QEventLoop::ExcludeUserInputEvents);
    }
    // The same, but the user may go on using the controls left enabled (a button that stops the work).
    template <typename Work> auto whileStoppable(Work work) { return aside(std::move(work), QEventLoop::AllEvents); }

  protected:
    int S(int n) const { return Scale(metrics_, n); }
    // The title drawn at the top, which may change with the page shown.
    void setTitle(const QString& title);
    const QFont& controlFont() const { return font_; }
    const DisplayMetrics& metrics() const { return metrics_; }

    // Lays the controls out for the dialog's size.
    virtual void layOut() {}
    // Draws the texts below the title.
    virtual void paintContent(QPainter&) {}
    // Where a control beside the label drawn at x may start: at least at least, past the label's end in
    // the face in use (wider than Tahoma on some systems).
    int besideLabel(int x, const QString& label, int least) const;
    // In a face wider than Tahoma, button texts that do not fit their buttons' widths get a smaller size
    // of the face (down to three quarters), so that they read whole; the buttons given together (the
    // controls of one kind in a dialog) all take the size that the longest text needs.
    void fitText(std::initializer_list<QAbstractButton*> buttons) const;
    // The check boxes of a list at the size of the dialog's other check boxes.
    void sizeListChecks(QAbstractItemView* list) const;
    // A push button of the dialog: named for screen readers by its text, width x height (before Scale),
    // and never pressed by Return unless made the default.
    QPushButton* createButton(const QString& text, int width, int height = 18);
    // The pages' tabs along the bottom, each as wide as its text, all within the narrowest screen.
    QTabBar* createTabs(const QStringList& pages);
    // A label text at (x, y) in the control font, black.
    void drawLabel(QPainter& painter, int x, int y, const QString& label);
    // "Last Refresh: " with the short date and the time; empty for a time never set.
    static QString LastRefreshText(const SystemTime& time);
    // That text drawn grey, right-aligned in box. Screen readers find it in the dialog's description.
    void drawLastRefresh(QPainter& painter, const QRect& box, const SystemTime& time);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Runs work on a thread of its own while the window's thread handles the events let through.
    template <typename Work> auto aside(Work work, QEventLoop::ProcessEventsFlags events) {
        auto result = std::async(std::launch::async, std::move(work));
        waitFor([&result] { return result.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready; },
                events);
        return result.get();
    }
    void waitFor(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags events);

    DisplayMetrics metrics_;
    QFont font_;
    QString title_;
    QString helpTopic_;
};

} // namespace fv::ui
