/*
 * Attaches a clipboard menu to a line edit or a plain text edit by filtering the events of the
 * widget. A left press is cloned and withheld; the hold timer, a movement or the release then
 * decides whether it opens the menu or is replayed to the field. A chosen command reads the field
 * into an EditFieldText, lets RunEditCommand compute the outcome, and writes the clipboard and the
 * field back. One of line_ and plain_ is null, and that decides how the field is read and written.
 */
#include "EditFieldMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace fv::ui {
namespace {

std::optional<std::u16string> ClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text().toStdU16String();
}

} // namespace

EditFieldMenu* EditFieldMenu::attach(QLineEdit* field) {
    return new EditFieldMenu(field, field, field, nullptr, field->maxLength());
}

EditFieldMenu* EditFieldMenu::attach(QPlainTextEdit* field, int maxLength) {
    // A plain text edit gets its mouse events on its viewport but its keys on the widget itself,
    // so the two are passed separately and both are filtered.
    return new EditFieldMenu(field, field->viewport(), nullptr, field, maxLength);
}

EditFieldMenu::EditFieldMenu(QWidget* field, QWidget* mouseTarget, QLineEdit* line, QPlainTextEdit* plain,
                             int maxLength)
    : QObject(field), field_(field), mouseTarget_(mouseTarget), line_(line), plain_(plain), maxLength_(maxLength),
      holdTiming_(this, [this] {
          // The point must be taken before the reset, which destroys the press it is read from.
          const QPoint point = mouseTarget_->mapTo(field_, heldPress_->position().toPoint());
          heldPress_.reset(); // a hold: the field never sees this press
          held_ = true;
          open(point);
      }) {
    field->installEventFilter(this);
    if (mouseTarget != field)
        mouseTarget->installEventFilter(this);
}

bool EditFieldMenu::secret() const {
    // Echo modes other than Normal all count as secret, so NoEcho and PasswordEchoOnEdit also
    // withhold Cut and Copy.
    return line_ != nullptr && line_->echoMode() != QLineEdit::Normal;
}

EditFieldText EditFieldMenu::read() const {
    if (line_ != nullptr) {
        const auto cursor = static_cast<std::size_t>(line_->cursorPosition());
        // Without a selection selectionStart() is -1, which would turn into a huge offset when
        // cast, so the cursor position stands for both ends.
        if (!line_->hasSelectedText())
            return {line_->text().toStdU16String(), cursor, cursor};
        return {line_->text().toStdU16String(), static_cast<std::size_t>(line_->selectionStart()),
                static_cast<std::size_t>(line_->selectionEnd())};
    }
    const QTextCursor cursor = plain_->textCursor();
    return {plain_->toPlainText().toStdU16String(), static_cast<std::size_t>(cursor.selectionStart()),
            static_cast<std::size_t>(cursor.selectionEnd())};
}

void EditFieldMenu::write(const EditFieldText& text) {
    const QString whole = QString::fromStdU16String(text.text);
    const int start = static_cast<int>(text.start);
    const int end = static_cast<int>(text.end);
    if (line_ != nullptr) {
        // Setting the text clears the undo history, so it is skipped when only the selection
        // changed, as after Copy or Select All.
        if (line_->text() != whole)
            line_->setText(whole);
        if (start == end)
            line_->setCursorPosition(start);
        else
            line_->setSelection(start, end - start);
        return;
    }
    if (plain_->toPlainText() != whole)
        plain_->setPlainText(whole);
    QTextCursor cursor = plain_->textCursor();
    // The first call moves the anchor and the cursor to start; the second leaves the anchor there
    // and stretches the selection to end.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    plain_->setTextCursor(cursor);
}

QMenu* EditFieldMenu::open(QPoint point) {
    if (menu_)
        menu_->close();
    const EditMenuEntries entries = EditMenuEntriesFor(read(), ClipboardText().has_value(), secret());
    auto* menu = new QMenu(field_);
    // Closing deletes the menu, and the QPointer menu_ then becomes null by itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Menu"));
    const auto add = [this, menu](const QString& label, EditCommand command, bool enabled) {
        // The action reads the field and the clipboard afresh when it is triggered; entries
        // reflects only the moment of opening.
        QAction* action = menu->addAction(label, this, [this, command] { run(command); });
        action->setEnabled(enabled);
    };
    add(QStringLiteral("Cut"), EditCommand::Cut, entries.cut);
    add(QStringLiteral("Copy"), EditCommand::Copy, entries.copy);
    add(QStringLiteral("Paste"), EditCommand::Paste, entries.paste);
    add(QStringLiteral("Clear"), EditCommand::Clear, entries.clear);
    menu->addSeparator();
    add(QStringLiteral("Select All"), EditCommand::SelectAll, entries.selectAll);
    menu_ = menu;
    menu->popup(field_->mapToGlobal(point));
    return menu;
}

void EditFieldMenu::run(EditCommand command) {
    const EditCommandResult result = RunEditCommand(command, read(), ClipboardText(),
                                                    static_cast<std::size_t>(maxLength_), secret());
    // No value means the command took nothing, so the clipboard keeps what it holds.
    if (result.clipboard)
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(*result.clipboard));
    write(result.field);
    field_->setFocus(Qt::OtherFocusReason);
}

// With no press held this only stops the timing, so it may be called after a drag has already
// replayed the press.
void EditFieldMenu::replayPress() {
    holdTiming_.cancel();
    if (!heldPress_)
        return;
    const std::unique_ptr<QMouseEvent> press = std::move(heldPress_);
    // sendEvent passes through this object's own filter again; without the flag the press would be
    // caught and held back a second time.
    replaying_ = true;
    QCoreApplication::sendEvent(mouseTarget_, press.get());
    replaying_ = false;
}

bool EditFieldMenu::eventFilter(QObject* watched, QEvent* event) {
    if (replaying_ || !field_->isEnabled())
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        // A right click or the menu key.
        auto* request = static_cast<QContextMenuEvent*>(event);
        // The event may come from the viewport, whose coordinates differ from the field's, while
        // open() expects a point of the field.
        QPoint point = static_cast<QWidget*>(watched)->mapTo(field_, request->pos());
        // The menu key has no pointer position of its own, so the menu opens at the text cursor.
        if (request->reason() == QContextMenuEvent::Keyboard)
            point = field_->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        open(point);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched != mouseTarget_ || mouse->button() != Qt::LeftButton)
            break;
        held_ = false;
        // Qt's event lives only during its delivery, so a copy is kept for replaying later.
        heldPress_.reset(mouse->clone());
        field_->setFocus(Qt::MouseFocusReason);
        holdTiming_.pressed(*mouse);
        return true;
    }
    case QEvent::MouseMove:
        // The distance is horizontal plus vertical: 3 right and 4 down count as 7. Once past the
        // limit the press is replayed first and this move then passes through, so the field sees
        // them in order.
        if (watched == mouseTarget_ && heldPress_ &&
            (static_cast<QMouseEvent*>(event)->position() - heldPress_->position()).manhattanLength() > kStillPixels)
            replayPress(); // the start of a drag that selects
        break;
    case QEvent::MouseButtonRelease:
        if (watched != mouseTarget_)
            break;
        if (heldPress_)
            holdTiming_.released(*static_cast<QMouseEvent*>(event));
        // The field never received the press of a hold, so its release is swallowed too.
        if (held_) {
            held_ = false;
            return true;
        }
        // For a tap the field gets the press here and then this release, since the filter returns
        // false.
        replayPress();
        break;
    default:
        break;
    }
    return false;
}

} // namespace fv::ui
