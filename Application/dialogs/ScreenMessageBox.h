#pragma once

#include <QMessageBox>

class QScrollArea;

namespace fv::ui {

// A message box that stays inside the screen: the main window, which stands for the handheld's screen,
// or the desktop screen when it has no owner. A text too long for the screen wraps, and scrolls inside
// the box above its buttons, which stay in view.
class ScreenMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    ScreenMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                     QWidget* owner);

    // The screen the box keeps to, in global coordinates.
    QRect screenArea() const;
    // The text's scroll area once the text needed one, else null.
    QScrollArea* textScroller() const { return scroller_; }

    // The message boxes of QMessageBox's shorthands, kept inside the screen.
    static StandardButton Show(QWidget* owner, Icon icon, const QString& title, const QString& text,
                               StandardButtons buttons = Ok);

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Puts the text into a scroll area, wrapped.
    void scrollText();
    void fitScreen();

    QScrollArea* scroller_ = nullptr;
    bool fitting_ = false;
};

} // namespace fv::ui
