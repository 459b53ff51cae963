/*
 * Passes messages and wait notices, raised on whatever thread, to the thread of the owner window.
 * The constructor installs two global handlers that capture this object. A message that arrives
 * while the owner is hidden is printed and kept in held_, which the owner's next show event
 * empties through a queued call.
 */
#include "GuiMessages.h"

#include "GuiThread.h"
#include "MessageBox.h"
#include "WaitCursor.h"
#include "dialogs/ScreenMessageBox.h"

#include <QApplication>
#include <QEvent>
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
            // Tested inside the queued work, so visibility is read on the window's thread at the
            // moment of showing.
            if (!owner_.isVisible()) {
                PrintMessage(message.toStdU16String(), title.toStdU16String());
                held_.push_back({BoxIcon(icon), title, message});
                return;
            }
            showBox({BoxIcon(icon), title, message});
        };
        RunOnGuiThread(*this, show, CallerWaits::UntilDone);
    });
    owner_.installEventFilter(this);
    ScopedWaitCursor::installHandler([this](bool waiting) {
        const auto apply = [waiting] {
            if (waiting)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        };
        // Override cursors stack, so each true needs its matching false.
        RunOnGuiThread(*this, apply, CallerWaits::No);
    });
}

void GuiMessages::sendToStandardError() {
    // Held messages were already printed when they arrived, so clearing them loses no text.
    InstallMessageHandler({});
    held_.clear();
}

// The call is queued so that the boxes open after the show event has been handled, not within it.
bool GuiMessages::eventFilter(QObject* watched, QEvent* event) {
    // Shown over the window once it is up.
    if (watched == &owner_ && event->type() == QEvent::Show && !held_.empty())
        QMetaObject::invokeMethod(this, &GuiMessages::showHeldMessages, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void GuiMessages::showHeldMessages() {
    while (!held_.empty() && owner_.isVisible()) {
        const Message message = held_.front();
        // Removed before its box opens, so a nested call cannot show it again.
        held_.erase(held_.begin());
        showBox(message);
    }
}

void GuiMessages::showBox(const Message& message) {
    QWidget* parent = QApplication::activeModalWidget();
    ScreenMessageBox::Show(parent ? parent : &owner_, message.icon, message.title, message.text);
}

GuiMessages::~GuiMessages() {
    // Both handlers hold this object's address and must not outlive it.
    InstallMessageHandler({});
    ScopedWaitCursor::installHandler({});
}

} // namespace fv::ui
