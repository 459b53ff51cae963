/*
 * Keeps a multi-line edit down to one value. keyPressEvent() holds back Return,
 * insertFromMimeData() cleans and shortens pasted text before it goes in, and keepOneValue() runs
 * after every text change to catch what came another way, such as typing past the limit or
 * setText().
 */
#include "AddressEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace fv::ui {

AddressEdit::AddressEdit(int maxLength, QWidget* parent) : QPlainTextEdit(parent), maxLength_(maxLength) {
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &AddressEdit::keepOneValue);
}

void AddressEdit::setText(const QString& text) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void AddressEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore(); // the dialog's default button
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void AddressEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText())
        return;
    QString text = source->text();
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // The selection is about to be replaced, so its length counts as free: with a limit of 10, 8
    // characters present and 3 of them selected, 5 may be inserted.
    const auto room = maxLength_ - (toPlainText().size() - textCursor().selectedText().size());
    textCursor().insertText(text.left(std::max<qsizetype>(room, 0)));
}

void AddressEdit::keepOneValue() {
    if (fixing_)
        return;
    QString text = toPlainText();
    const qsizetype breaks = text.count(QLatin1Char('\n')) + text.count(QChar::ParagraphSeparator);
    if (breaks == 0 && text.size() <= maxLength_)
        return;
    // setPlainText() below emits textChanged again, which would re-enter this method. It also puts
    // the caret at the start, hence the saved position, held within the shortened text.
    fixing_ = true;
    int caret = textCursor().position();
    text.remove(QLatin1Char('\n')).remove(QChar::ParagraphSeparator);
    text.truncate(maxLength_);
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(caret, static_cast<int>(text.size())));
    setTextCursor(cursor);
    fixing_ = false;
}

} // namespace fv::ui
