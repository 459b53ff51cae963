#pragma once

#include "EditFieldCommands.h"
#include "HoldTiming.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>

class QLineEdit;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QWidget;

namespace fv::ui {

// The clipboard menu of an edit field: Cut, Copy, Paste, Clear and Select All, opened by holding the
// stylus on the field, by a right click or by the keyboard's menu key. The commands act on the field's
// whole text. A press on the field is held back until it is known to be a tap, so that the hold that
// opens the menu leaves the selection it is meant for.
class EditFieldMenu : public QObject {
    Q_OBJECT
  public:
    // Gives the field the menu; it lives as long as the field. A password field (echo mode Password)
    // offers neither Cut nor Copy.
    static EditFieldMenu* attach(QLineEdit* field);
    // A multi-line field holding one value of at most maxLength characters.
    static EditFieldMenu* attach(QPlainTextEdit* field, int maxLength);

    // Opens the menu at the point of the field, its entries enabled as the field and the clipboard
    // allow; the menu is open when this returns.
    QMenu* open(QPoint point);
    // Carries out the command on the field and the clipboard.
    void run(EditCommand command);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    EditFieldMenu(QWidget* field, QWidget* mouseTarget, QLineEdit* line, QPlainTextEdit* plain, int maxLength);

    EditFieldText read() const;
    void write(const EditFieldText& text);
    bool secret() const;
    // Hands the held-back press to the field after all: it was a tap or the start of a drag.
    void replayPress();

    QWidget* field_;
    QWidget* mouseTarget_;
    QLineEdit* line_;
    QPlainTextEdit* plain_;
    int maxLength_;
    HoldTiming holdTiming_;
    std::unique_ptr<QMouseEvent> heldPress_;
    bool replaying_ = false;
    bool held_ = false; // the press became a hold: its release belongs to the menu
    QPointer<QMenu> menu_;
};

} // namespace fv::ui
