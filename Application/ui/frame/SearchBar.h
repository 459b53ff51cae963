#pragma once

#include "store/DisplayMetrics.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace fv::ui {

// The search field: a line across the top of the window, where the channel header stands, with the query,
// "Find" and "Close". Return (when released) or "Find" hands the query on and closes the line; "Close" (and Esc, which the
// window routes to dismiss()) closes it, and the keys go back where they were.
class SearchBar : public QWidget {
    Q_OBJECT
  public:
    SearchBar(const DisplayMetrics& metrics, QWidget* window);

    // Opens over the window's top with the last query selected, the keys in the field.
    void open();
    void dismiss();
    QLineEdit& field() { return *field_; }

  signals:
    void submitted(const QString& query);
    // The line opened (with its height) or closed (0): in a layout without a header it needs room of its own.
    void heightTaken(int height);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void submit();
    void place();

    DisplayMetrics metrics_;
    QLineEdit* field_;
    QToolButton* find_;
    QToolButton* close_;
    QPointer<QWidget> focusBefore_;
};

} // namespace fv::ui
