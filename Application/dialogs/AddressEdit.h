#pragma once

#include <QPlainTextEdit>

namespace fv::ui {

// A field for one long value, an address, wrapped over several lines to be read whole on a narrow
// screen: it holds no line breaks and at most maxLength characters; Return is left to the dialog and
// Tab moves on to the next control.
class AddressEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    AddressEdit(int maxLength, QWidget* parent);

    int maxLength() const { return maxLength_; }
    QString text() const { return toPlainText(); }
    void setText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // Takes out line breaks and what is beyond maxLength, keeping the caret where it was.
    void keepOneValue();

    int maxLength_;
    bool fixing_ = false;
};

} // namespace fv::ui
