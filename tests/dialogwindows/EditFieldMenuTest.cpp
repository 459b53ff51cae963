/*
 * Drives the editing menu of a line edit the way a user does, by right click, long press or tap,
 * and checks the field and the clipboard afterwards. The fixture attaches the menu to a field in a
 * shown window. Entries and Choose work on whatever popup is open at that moment, while other
 * steps call run on the menu object and need no popup. The clipboard is shared by the whole
 * process, so its content carries over from one step of a test to the next.
 */
#include "dialogs/AddressEdit.h"
#include "dialogs/EditFieldMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using fv::ui::AddressEdit;
using fv::ui::EditFieldMenu;

class EditFieldMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A text left by an earlier test would enable Paste and break the expectation that all
        // five entries start disabled.
        QGuiApplication::clipboard()->clear();
        window.resize(240, 100);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 24);
        menu = EditFieldMenu::attach(field);
        window.show();
        field->setFocus();
    }
    void TearDown() override {
        // A test that stops at a failed assertion can leave the menu open, and the next test would
        // take it for its own.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The open menu's entries as "Cut" or "-Cut" when disabled.
    static QStringList Entries() {
        QStringList entries;
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (open == nullptr)
            return entries;
        for (QAction* action : open->actions()) {
            if (!action->isSeparator())
                entries << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
        }
        return entries;
    }
    static void Choose(const QString& entry) {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT returns from Choose alone; the calling test goes on.
        ASSERT_NE(open, nullptr);
        for (QAction* action : open->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
        // Unlike a real click, trigger() leaves the menu open, so it is closed here.
        open->close();
    }
    void rightClick() {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10), field->mapToGlobal(QPoint(20, 10)));
        // sendEvent returns once the field has handled the event, so the menu must open without
        // blocking for Entries to see it.
        QApplication::sendEvent(field, &event);
    }

    QWidget window;
    QLineEdit* field = nullptr;
    EditFieldMenu* menu = nullptr;
};

TEST_F(EditFieldMenuTest, EntriesFollowTheFieldAndTheClipboard) {
    rightClick();
    EXPECT_EQ(Entries(), (QStringList{"-Cut", "-Copy", "-Paste", "-Clear", "-Select All"}));
    QApplication::activePopupWidget()->close();

    QGuiApplication::clipboard()->setText(QStringLiteral("tea"));
    field->setText(QStringLiteral("abcdef"));
    field->setSelection(2, 2);
    rightClick();
    EXPECT_EQ(Entries(), (QStringList{"Cut", "Copy", "Paste", "Clear", "Select All"}));
}

TEST_F(EditFieldMenuTest, CutCopyPasteAndClearGoThroughTheClipboard) {
    field->setText(QStringLiteral("abcdef"));
    field->setSelection(2, 2);
    rightClick();
    Choose(QStringLiteral("Cut"));
    EXPECT_EQ(field->text(), QStringLiteral("abef"));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("cd"));

    field->setCursorPosition(4);
    menu->run(fv::EditCommand::Paste);
    EXPECT_EQ(field->text(), QStringLiteral("abefcd"));
    menu->run(fv::EditCommand::SelectAll);
    EXPECT_EQ(field->selectedText(), QStringLiteral("abefcd"));
    // Just "b" is selected, yet Clear empties the whole field: it does not stop at the selection.
    field->setSelection(1, 1);
    menu->run(fv::EditCommand::Clear);
    EXPECT_TRUE(field->text().isEmpty());

    // A password field gives nothing away.
    field->setEchoMode(QLineEdit::Password);
    field->setText(QStringLiteral("secret"));
    field->selectAll();
    rightClick();
    EXPECT_EQ(Entries(), (QStringList{"-Cut", "-Copy", "Paste", "Clear", "Select All"}));
    // run goes past the disabled entry, and the clipboard must still hold "cd" from the cut above.
    menu->run(fv::EditCommand::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("cd"));
}

TEST_F(EditFieldMenuTest, HoldOpensTheMenuAndKeepsTheSelectionWhileATapPlacesTheCaret) {
    field->setText(QStringLiteral("abcdef"));
    field->setSelection(1, 3);
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_EQ(field->selectedText(), QStringLiteral("bcd")); // held back while it may be a hold
    // Unlike a sleep, qWait keeps events running, so the hold can be noticed while the button is
    // down.
    QTest::qWait(700);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(field->selectedText(), QStringLiteral("bcd"));
    Choose(QStringLiteral("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bcd"));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(5, 12));

    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, 12));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), 0);
}

// A click whose release waited behind a busy window is still a click: the caret moves, no menu opens.
TEST_F(EditFieldMenuTest, AClickDuringABusyMomentPlacesTheCaretAndOpensNoMenu) {
    field->setText(QStringLiteral("abcdef"));
    field->setCursorPosition(6);
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(2, 12));
    // The sleep handles no events, so the release reaches the field only when qWait runs the loop,
    // at least 650 ms after the press.
    std::this_thread::sleep_for(std::chrono::milliseconds(650));
    QTimer::singleShot(0, field, [this] { QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(2, 12)); });
    QTest::qWait(150);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(field->cursorPosition(), 0);
}

TEST_F(EditFieldMenuTest, MultiLineAddressFieldKeepsOneValue) {
    auto* address = new AddressEdit(10, &window);
    EditFieldMenu* addressMenu = EditFieldMenu::attach(address, address->maxLength());
    address->setText(QStringLiteral("http://a"));
    QGuiApplication::clipboard()->setText(QStringLiteral("bcd\nefgh"));
    addressMenu->run(fv::EditCommand::Paste);
    EXPECT_EQ(address->text(), QStringLiteral("http://abc"));
    addressMenu->run(fv::EditCommand::SelectAll);
    addressMenu->run(fv::EditCommand::Cut);
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://abc"));
}

} // namespace
