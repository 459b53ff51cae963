/*
 * Checks that menus, message boxes and the channel header suit the screen profile the window is
 * opened with. Menus are opened through the soft keys and measured in global coordinates against
 * the window and the bar. Font sizes are compared with the window's own metrics, so the same
 * checks serve every profile.
 */
#include "WindowFixture.h"
#include "store/CatalogueChannels.h"

#include <QAccessible>
#include <QMenu>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

using namespace fv;
using namespace fv::ui;

class ScreenScaleTest : public WindowFixture {
  protected:
    // Opens a soft key's menu as a tap on the key does.
    QMenu& openSoftKey(std::uint16_t key) {
        QMenu* menu = window().softKeys().popup(key);
        // Making the action active pops the menu up; the events are then processed so that its
        // position is final when it is measured.
        window().softKeys().setActiveAction(menu->menuAction());
        QApplication::processEvents();
        return *menu;
    }

    // The menu lies inside the window, above the soft keys; a menu of the bar ends right on top of it.
    void expectAboveTheBar(const QMenu& menu, bool fromBar) {
        EXPECT_TRUE(menu.isVisible());
        // Menus are windows of their own with global positions, so the main window's area is
        // translated to match.
        const QRect screen(window().mapToGlobal(QPoint(0, 0)), window().size());
        const int barTop = window().softKeys().mapToGlobal(QPoint(0, 0)).y();
        const QRect area = menu.geometry();
        EXPECT_TRUE(screen.contains(area))
            << "menu at " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a menu at y 100
        // with height 50 has bottom() 149 and touches a bar starting at 150. A submenu may end
        // higher, so for it only the limit is checked.
        if (fromBar)
            EXPECT_EQ(area.bottom() + 1, barTop);
        else
            EXPECT_LE(area.bottom() + 1, barTop);
    }
};

TEST_F(ScreenScaleTest, SoftKeyMenusOpenUpwardInsideTheWindowAtTheScreensScale) {
    for (const char* profile : {"vga", "qvga", "landscape"}) {
        SCOPED_TRACE(profile);
        MainWindow& shown = open(profile);
        // The desktop screen leaves room below the window, where menus used to hang.
        shown.move(0, 0);
        QApplication::processEvents();
        // The design size 13 scaled by this window's metrics, the size expected of menus and
        // submenus alike.
        const int textSize = Scale(shown.metrics(), 13);
        for (const std::uint16_t key : {command::MainMenu, command::ViewMenu, command::ToolsMenu}) {
            SCOPED_TRACE(key);
            QMenu& menu = openSoftKey(key);
            expectAboveTheBar(menu, true);
            EXPECT_EQ(menu.font().pixelSize(), textSize);
            menu.close();
        }
        // A submenu ("Text Size", the last of View) stays inside the window too.
        QMenu& view = openSoftKey(command::ViewMenu);
        QMenu* sizes = view.actions().last()->menu();
        ASSERT_NE(sizes, nullptr);
        // Opens the submenu from its still open parent, so its place depends on where the parent
        // landed.
        view.setActiveAction(view.actions().last());
        QApplication::processEvents();
        expectAboveTheBar(*sizes, false);
        EXPECT_EQ(sizes->font().pixelSize(), textSize);
        sizes->close();
        view.close();

        // The Manage menu belongs to another mode, which is left again before the next profile is
        // opened.
        run(command::ManageChannels);
        expectAboveTheBar(openSoftKey(command::ManageMenu), true);
        window().softKeys().popup(command::ManageMenu)->close();
        run(command::LeaveManageChannels);
    }
}

TEST_F(ScreenScaleTest, MessageBoxesAndContextMenusTakeTheScreensScale) {
    for (const char* profile : {"vga", "qvga"}) {
        SCOPED_TRACE(profile);
        MainWindow& shown = open(profile);
        const int textSize = Scale(shown.metrics(), 13);
        // Neither the box nor the menu below is shown: being created with the window as parent
        // must be enough to get the scaled font.
        QMessageBox box(QMessageBox::Information, QStringLiteral("feedVolta"), QStringLiteral("Text"),
                        QMessageBox::Ok, &shown);
        EXPECT_EQ(box.font().pixelSize(), textSize);
        QMenu context(&shown);
        EXPECT_EQ(context.font().pixelSize(), textSize);
    }
}

TEST_F(ScreenScaleTest, TheChannelHeaderTellsScreenReadersWhatItDraws) {
    MainWindow& shown = open("qvga");
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(&shown.channelHeader());
    ASSERT_NE(header, nullptr);
    shown.repaint();
    EXPECT_TRUE(shown.channelHeader().isVisible());
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("No channel"));

    {
        // The catalogue is changed under its structure lock, and the block releases it before the
        // repaint that reads the new channel.
        CatalogueLock lock(shown.catalogue().structureLock);
        AddChannel(shown.catalogue(), u"http://127.0.0.1:1/tea", 0, {});
        shown.catalogue().channels[0].title = u"Tea &amp; Times";
        shown.catalogue().currentChannel = 0;
    }
    shown.repaint();
    // The entity stays as it is in the title; the header does not decode it.
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Tea &amp; Times"));
    EXPECT_TRUE(header->text(QAccessible::Description).isEmpty()); // no reader open
    // Mode 1 has no channel header, so the switch hides it.
    shown.switchMode(1);
    shown.repaint();
    EXPECT_FALSE(shown.channelHeader().isVisible());
}

} // namespace
