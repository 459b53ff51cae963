/*
 * Connects the core's message and wait hooks to Qt while a GuiMessages object lives. The
 * constructor installs two handlers that pass their work to the window's thread through
 * RunOnGuiThread. Both capture this, so the destructor must replace them with empty ones.
 */
#include "GuiMessages.h"

#include "GuiThread.h"
#include "MessageBox.h"
#include "WaitCursor.h"
#include "dialogs/ScreenMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace fv::ui {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

GuiMessages::GuiMessages(QWidget& owner) : owner_(owner) {
    InstallMessageHandler([this](std::u16string_view text, std::u16string_view caption, MessageIcon icon) {
        const QString message = QString::fromStdU16String(std::u16string(text));
        const QString title = QString::fromStdU16String(std::u16string(caption));
        const auto show = [this, message, title, icon] {
            // An open modal dialog becomes the parent, since it blocks input to the window beneath
            // it.
            QWidget* parent = QApplication::activeModalWidget();
            ScreenMessageBox::Show(parent ? parent : &owner_, BoxIcon(icon), title, message);
        };
        RunOnGuiThread(*this, show, CallerWaits::UntilDone);
    });
    ScopedWaitCursor::installHandler([this](bool waiting) {
        // Qt keeps override cursors on a stack, so each true must be matched by one false. Nothing
        // depends on the result, so the caller does not wait.
        const auto apply = [waiting] {
            if (waiting)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        };
        RunOnGuiThread(*this, apply, CallerWaits::No);
    });
}

// Only the message handler is dropped; waits still change the cursor.
void GuiMessages::sendToStandardError() {
    InstallMessageHandler({});
}

GuiMessages::~GuiMessages() {
    InstallMessageHandler({});
    ScopedWaitCursor::installHandler({});
}

} // namespace fv::ui
