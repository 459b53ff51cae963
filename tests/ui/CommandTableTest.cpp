/*
 * Drives the main window by command number and checks what follows in the soft key bar, menu
 * marks, focus, pane geometry and files on disk. Each CommandTableTest case calls open("qvga")
 * before it touches the bar, runs a command or reads the catalogue; the two damaged-file cases
 * write their file first, because the window reads it while opening. Results are read back from
 * the live actions, from window().settings() or from files below root(). The plain TEST cases need
 * no window: they call the launch word parser, the text fitter and the shared font directly.
 */
#include "WindowFixture.h"

#include "store/AppSettings.h"
#include "store/CatalogueChannels.h"
#include "ui/common/FitTextWithEllipsis.h"
#include "ui/common/SharedFont.h"
#include "ui/frame/LaunchTimers.h"
#include "ui/frame/MenuState.h"
#include "ui/frame/MenuTable.h"

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <filesystem>

namespace {

using namespace fv::ui::command;
using fv::ui::SoftKeyBar;

class CommandTableTest : public WindowFixture {};

// Separators become "-", so one comparison checks the order, the texts and the grouping of a menu
// together. A menu text that was itself "-" could not be told from a separator.
std::vector<QString> Labels(const QList<QAction*>& actions) {
    std::vector<QString> labels;
    for (const QAction* action : actions)
        labels.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return labels;
}

std::vector<QString> Expected(std::initializer_list<const char*> labels) {
    std::vector<QString> out;
    for (const char* label : labels)
        out.push_back(QString::fromUtf8(label));
    return out;
}

TEST_F(CommandTableTest, SoftKeysAndMenusCarryTheirLabelsAndCommands) {
    open("qvga");
    SoftKeyBar& bar = window().softKeys();
    EXPECT_EQ(Labels(bar.actions()), Expected({"Main", "View", "Tools", "Refresh All"}));
    EXPECT_EQ(Labels(bar.popup(MainMenu)->actions()), Expected({"Subscribe...", "-", "About", "-", "Exit"}));
    EXPECT_EQ(Labels(bar.popup(ViewMenu)->actions()),
              Expected({"Hide Preview", "Show Preview On", "-", "Mode 1", "Mode 2", "-", "Sort Channels", "Text Size"}));
    EXPECT_EQ(Labels(bar.popup(ToolsMenu)->actions()),
              Expected({"Find...", "-", "Options", "-", "Manage Channels...", "-", "Import Feeds", "Export Feeds", "-",
                        "Mark All as Read", "Mark All as Unread", "-", "Refresh All"}));
    // The submenu entries, such as "Top" or "Largest", do not appear in the popup lists above, so
    // looking them up by command is what covers them. RefreshAll and RefreshButton are separate
    // commands that share one label.
    const std::pair<std::uint16_t, const char*> items[] = {
        {Subscribe, "Subscribe..."}, {About, "About"},         {Exit, "Exit"},
        {HidePreview, "Hide Preview"}, {PreviewTop, "Top"},    {PreviewBottom, "Bottom"},
        {PreviewLeft, "Left"},       {PreviewRight, "Right"},  {Mode1, "Mode 1"},
        {Mode2, "Mode 2"},           {SortByName, "By Name"},  {SortCustom, "Custom"},
        {TextLargest, "Largest"},    {TextLarger, "Larger"},   {TextMedium, "Medium"},
        {TextSmaller, "Smaller"},    {TextSmallest, "Smallest"}, {Options, "Options"},
        {ManageChannels, "Manage Channels..."}, {ImportFeeds, "Import Feeds"}, {ExportFeeds, "Export Feeds"},
        {MarkAllRead, "Mark All as Read"}, {MarkAllUnread, "Mark All as Unread"}, {RefreshAll, "Refresh All"},
        {RefreshButton, "Refresh All"}, {Find, "Find..."},
    };
    for (const auto& [command, label] : items) {
        // ASSERT rather than EXPECT: the next line dereferences the action, so a missing command
        // has to end the test here with its number.
        ASSERT_NE(bar.action(command), nullptr) << command;
        EXPECT_EQ(bar.action(command)->text(), QString::fromUtf8(label)) << command;
    }
    EXPECT_EQ(bar.action(RefreshButton)->toolTip(), QStringLiteral("Refresh All"));
}

TEST_F(CommandTableTest, ViewMarksFollowTheArrangement) {
    open("qvga");
    // "Mode 1" stands for layout mode 2 and carries the mark while it is active.
    EXPECT_TRUE(item(Mode1)->isChecked());
    EXPECT_FALSE(item(Mode2)->isChecked());
    EXPECT_TRUE(item(TextMedium)->isChecked());
    EXPECT_TRUE(item(SortCustom)->isChecked());
    EXPECT_TRUE(item(PreviewBottom)->isChecked());
    // The marks are exclusive: choosing one arrangement must also clear the other, so both sides
    // are checked after the command.
    run(Mode2);
    EXPECT_TRUE(item(Mode2)->isChecked());
    EXPECT_FALSE(item(Mode1)->isChecked());

    run(TextLargest);
    // The stored size runs opposite to the menu: the list goes from Largest down to Smallest,
    // while textSize is 4 for the largest and 0 for the smallest. The default, Medium, is 2.
    EXPECT_EQ(window().settings().textSize, 4);
    EXPECT_TRUE(item(TextLargest)->isChecked());
    EXPECT_FALSE(item(TextMedium)->isChecked());
    run(TextSmallest);
    EXPECT_EQ(window().settings().textSize, 0);
    EXPECT_TRUE(item(TextSmallest)->isChecked());
}

TEST_F(CommandTableTest, SortByNameWhileSortedByNameOnlyMarks) {
    open("qvga");
    run(SortByName);
    EXPECT_EQ(window().settings().customSort, 0);
    EXPECT_TRUE(item(SortByName)->isChecked());
    const auto settingsFile = root() / "Program Files" / "Lumvaleworks" / "feedVolta" / "setting.conf";
    // The first SortByName must have written the file. Without this check the removal below would
    // prove nothing, as the file could have been absent all along.
    ASSERT_TRUE(std::filesystem::exists(settingsFile));
    // With the file gone, any later save shows up as the file coming back. The repeated SortByName
    // must not bring it back, while the change to SortCustom must.
    std::filesystem::remove(settingsFile);
    run(SortByName);
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    run(SortCustom);
    EXPECT_EQ(window().settings().customSort, 1);
    EXPECT_TRUE(item(SortCustom)->isChecked());
    EXPECT_TRUE(std::filesystem::exists(settingsFile));
}

TEST_F(CommandTableTest, RefreshTimeItemsAreDisabledWhileARefreshRuns) {
    open("qvga");
    SoftKeyBar& bar = window().softKeys();
    // The state is applied to the bar directly, so no refresh has to run and the test depends on
    // neither a feed nor timing.
    fv::ui::ApplyRefreshState(bar, true);
    for (std::uint16_t command : {Subscribe, Options, ManageChannels, ImportFeeds})
        EXPECT_FALSE(bar.action(command)->isEnabled()) << command;
    // Sort Channels opens a submenu and is reached by its position in the View menu instead of by
    // a command. Positions count separators too: in the list checked by the first test it is entry
    // 6, starting from 0. Inserting an entry before it shifts that position.
    EXPECT_FALSE(bar.popup(ViewMenu)->actions()[fv::ui::kSortChannelsPosition]->isEnabled());
    EXPECT_TRUE(bar.action(ExportFeeds)->isEnabled());
    EXPECT_TRUE(bar.action(MarkAllRead)->isEnabled());
    fv::ui::ApplyRefreshState(bar, false);
    EXPECT_TRUE(bar.action(Subscribe)->isEnabled());
    EXPECT_TRUE(bar.popup(ViewMenu)->actions()[fv::ui::kSortChannelsPosition]->isEnabled());
}

TEST_F(CommandTableTest, RefreshButtonTurnsFromWhereItStopped) {
    open("qvga");
    SoftKeyBar& bar = window().softKeys();
    EXPECT_EQ(bar.frame(), 0);
    bar.startAnimation();
    QTest::qWait(600);
    bar.stopAnimation();
    const int stopped = bar.frame();
    // Only a lower bound, since the exact number of frames after 600 ms depends on how promptly
    // the timer is served.
    EXPECT_GE(stopped, 2);
    QTest::qWait(300);
    EXPECT_EQ(bar.frame(), stopped);
    bar.startAnimation();
    QTest::qWait(300);
    bar.stopAnimation();
    // The second start goes on from the stopped frame instead of from 0, and 300 ms are enough for
    // exactly one step. Frames run from 0 to 14: stopped at 2 gives 3, stopped at 14 gives 0.
    EXPECT_EQ(bar.frame(), (stopped + 1) % 15);
}

TEST_F(CommandTableTest, OnlyIsRefreshingAnswersAndUnknownCommandsDoNothing) {
    open("qvga");
    EXPECT_EQ(run(IsRefreshing), 0);
    // An unknown number gives 0, and so does Mode2, which does change the layout. The result
    // therefore says nothing about whether a command was handled; it carries meaning for
    // IsRefreshing, which gives 0 here as no refresh runs.
    EXPECT_EQ(run(9999), 0);
    EXPECT_EQ(run(Mode2), 0);
}

TEST_F(CommandTableTest, ManageChannelsSwapsTheBarAndShowsOnlyTheTree) {
    open("qvga");
    run(ManageChannels);
    SoftKeyBar& bar = window().softKeys();
    EXPECT_EQ(bar.kind(), SoftKeyBar::Kind::ManageChannels);
    EXPECT_EQ(Labels(bar.actions()), Expected({"Menu", "-", "Up", "Down", "OK"}));
    EXPECT_EQ(Labels(bar.popup(ManageMenu)->actions()), Expected({"New...", "Edit", "Delete", "-", "Sorting"}));
    EXPECT_EQ(tree(), QRect(0, 22, 240, 272));
    EXPECT_EQ(itemList(), QRect());
    EXPECT_EQ(preview(), QRect());
    // The point lies where the splitter is in the normal layout: the item list ends at 22 + 100 =
    // 122 and the preview starts at 132, so y = 127 is the middle of the gap. With only the tree
    // shown, nothing there may be dragged.
    EXPECT_FALSE(window().layout().splitterHit(100, 127));

    run(LeaveManageChannels);
    EXPECT_EQ(window().softKeys().kind(), SoftKeyBar::Kind::Normal);
    EXPECT_EQ(itemList(), QRect(0, 22, 240, 100));
    EXPECT_EQ(preview(), QRect(0, 132, 240, 162));
}

TEST_F(CommandTableTest, NavigationKeysInManageChannelsOnlyFocusTheTree) {
    open("qvga");
    window().activateWindow();
    // A widget reports hasFocus() only while its window is the active one, so the focus checks
    // would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    run(ManageChannels);
    for (std::uint16_t command : {NavigateLeft, NavigateRight, NavigateUp, NavigateDown, NavigateReturn}) {
        // Takes the focus off the tree before each command. Otherwise the first command would
        // leave it there and the remaining ones would pass without doing anything.
        window().setFocus();
        run(command);
        EXPECT_TRUE(window().panes().widgets().tree->hasFocus()) << command;
    }
}

TEST_F(CommandTableTest, ReturnInModeOneMovesTheFocusBetweenTreeAndPreview) {
    open("qvga");
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // The command Mode2 selects layout mode 1, the reverse of what its label suggests, and the
    // window opens in layout mode 2.
    run(Mode2);
    const fv::ui::LayoutPanes panes = window().panes().widgets();
    // A key released on the window itself is the same command.
    window().setFocus();
    QTest::keyRelease(&window(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(panes.preview->hasFocus());
    run(NavigateReturn);
    EXPECT_TRUE(panes.tree->hasFocus());
}

TEST_F(CommandTableTest, LeftAndRightInModeTwoWalkTheChannelsAndWrapAround) {
    open("qvga");
    fv::AddImportedChannel(window().catalogue(), u"", u"One", u"http://127.0.0.1:9/one");
    // The channel was added to the catalogue behind the window's back, so the tree has to be
    // rebuilt before navigation can find it.
    window().panes().rebuildTree();
    run(NavigateRight); // a single channel: nowhere to go
    window().panes().showChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(window().catalogue().currentChannel, 0, 5000);
    run(NavigateRight);
    // That nothing changes can only be checked after a fixed wait; a QTRY comparison would succeed
    // at once on the old value.
    QTest::qWait(300);
    EXPECT_EQ(window().catalogue().currentChannel, 0);

    fv::AddImportedChannel(window().catalogue(), u"", u"Two", u"http://127.0.0.1:9/two");
    window().panes().rebuildTree();
    // With two channels, Right goes from 0 to 1 and then wraps to 0, and Left wraps from 0 back to
    // 1. Each step waits for its result, because the next one starts from currentChannel.
    run(NavigateRight);
    QTRY_COMPARE_WITH_TIMEOUT(window().catalogue().currentChannel, 1, 5000);
    run(NavigateRight);
    QTRY_COMPARE_WITH_TIMEOUT(window().catalogue().currentChannel, 0, 5000);
    run(NavigateLeft);
    QTRY_COMPARE_WITH_TIMEOUT(window().catalogue().currentChannel, 1, 5000);
}

TEST_F(CommandTableTest, ExitWritesTheSettingsAndTheCatalogue) {
    open("qvga");
    run(TextLargest);
    run(Mode2);
    window().catalogue().channels.clear();
    run(Exit);
    EXPECT_TRUE(window().shutDownDone());
    fv::AppSettings saved;
    // Defaults go in first and the file is loaded over them. The expected values, 4 and 1, differ
    // from the defaults 2 and 2, so they can only have come from the file that Exit wrote.
    fv::SetDefaultSettings(saved);
    fv::LoadSettings(saved);
    EXPECT_EQ(saved.textSize, 4);
    EXPECT_EQ(saved.layoutMode, 1);
    // A second Exit loses nothing and does nothing.
    run(Exit);
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(CommandTableTest, ADamagedObjectStoreIsNeverSavedOver) {
    const auto store = root() / "objectstore.db";
    const std::string damaged(4096, 'x');
    WriteFileBytes(store, damaged);
    open("qvga");
    // Lets the event loop run so that a message queued during opening can appear before it is
    // counted.
    QTest::qWait(20);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_TRUE(QString::fromStdU16String(shownMessages()[0]).startsWith(QStringLiteral("The channel list cannot be read (")));
    EXPECT_FALSE(window().catalogueReadable());
    // Nothing can be added to it: the dialogs that add channels say why instead of opening.
    for (const std::uint16_t command : {Subscribe, ImportFeeds}) {
        run(command);
        EXPECT_EQ(shownMessages().back(), shownMessages().front()) << command;
    }
    // One message from opening plus one for each of the two refused commands.
    EXPECT_EQ(shownMessages().size(), 3u);
    run(Exit);
    EXPECT_EQ(ReadFileBytes(store), damaged);
}

TEST_F(CommandTableTest, ADamagedSettingsFileIsReportedOnceAndNeverSavedOver) {
    const auto file = root() / "Program Files" / "Lumvaleworks" / "feedVolta" / "setting.conf";
    // The window has not run yet, so the folder does not exist and the file could not be written
    // without this.
    std::filesystem::create_directories(file.parent_path());
    const std::string damaged(200, '\x01');
    WriteFileBytes(file, damaged);
    open("qvga");
    QTest::qWait(20);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_TRUE(QString::fromStdU16String(shownMessages()[0])
                    .startsWith(QStringLiteral("The settings file ") + QString::fromStdString(file.string()) +
                                QStringLiteral(" is damaged (it is 200 bytes long, not 516)")));
    EXPECT_EQ(window().settings().textSize, 2); // the defaults
    // The commands that write setting.conf at once, and the shut-down, leave it as it is, silently.
    run(TextLargest);
    run(SortByName);
    run(Exit);
    // Comparing the whole content catches a rewrite of any kind, even one that kept the length of
    // 200 bytes.
    EXPECT_EQ(ReadFileBytes(file), damaged);
    EXPECT_EQ(shownMessages().size(), 1u);
}

TEST(LaunchWordTest, WordsAreComparedWhole) {
    using fv::ui::LaunchWord;
    // The match is exact: a different case, a doubled space or a trailing word each give None
    // instead of the nearest launch word.
    const std::pair<const char*, LaunchWord> words[] = {
        {"", LaunchWord::None},
        {"Refresh Timer", LaunchWord::RefreshTimer},
        {"Connect", LaunchWord::Connect},
        {"ActiveSync Connect", LaunchWord::ActiveSyncConnect},
        {"Basic Refresh", LaunchWord::BasicRefresh},
        {"Today Options", LaunchWord::TodayOptions},
        {"refresh timer", LaunchWord::None},
        {"Refresh  Timer", LaunchWord::None},
        {"Connect now", LaunchWord::None},
    };
    for (const auto& [text, word] : words)
        EXPECT_EQ(fv::ui::ParseLaunchWord(QString::fromUtf8(text)), word) << text;
    EXPECT_TRUE(fv::ui::StartsHidden(LaunchWord::Connect));
    EXPECT_FALSE(fv::ui::StartsHidden(LaunchWord::TodayOptions));
    EXPECT_FALSE(fv::ui::StartsHidden(LaunchWord::None));
}

TEST(FitTextTest, CutsBeforeTheFirstCharacterThatDoesNotFit) {
    const QFontMetrics metrics(fv::ui::SharedFont(fv::DisplayMetrics{}));
    const QString text = QStringLiteral("Alpha Beta Gamma");
    EXPECT_EQ(fv::ui::FitTextWithEllipsis(metrics, QString(), 10), QString());
    // Whole only with room for "..." after the last character too.
    const int whole = metrics.horizontalAdvance(text) + metrics.horizontalAdvance(QStringLiteral("..."));
    EXPECT_EQ(fv::ui::FitTextWithEllipsis(metrics, text, whole), text);
    EXPECT_NE(fv::ui::FitTextWithEllipsis(metrics, text, whole - 1), text);
    // Room for "Alpha " and "...": the space before the cut goes.
    const int room = metrics.horizontalAdvance(QStringLiteral("Alpha ..."));
    EXPECT_EQ(fv::ui::FitTextWithEllipsis(metrics, text, room), QStringLiteral("Alpha..."));
    // Where the cut falls at 60 pixels depends on the installed font, so only the ending and the
    // width are checked, not the text.
    const QString fitted = fv::ui::FitTextWithEllipsis(metrics, text, 60);
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("...")));
    EXPECT_LE(metrics.horizontalAdvance(fitted), 60);
}

} // namespace

namespace {

TEST(SharedFontTest, TahomaOfThirteenScaledPixels) {
    const QFont font = fv::ui::SharedFont(fv::ComputeDisplayMetrics(480, 640, 192));
    EXPECT_EQ(font.pixelSize(), 26);
    // The skip comes after the size check, which holds with any font. QFontInfo reports the font
    // actually found, so without the file the family would be that of a substitute.
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
        GTEST_SKIP() << "fonts-wine is not installed";
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
}

// The dark pixels of a line drawn in the font.
int Ink(const QFont& font) {
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(5, 40, QStringLiteral("Samples \u041d\u043e\u0432\u043e\u0441\u0442\u0438"));
    // Painting has to be finished before the pixels are read.
    painter.end();
    int ink = 0;
    // Counts pixels darker than mid-grey, so the faint edges left by smoothing do not add to the
    // total.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

TEST(SharedFontTest, BoldStandsOutFromRegular) {
    const fv::DisplayMetrics metrics = fv::ComputeDisplayMetrics(480, 640, 192);
    // Bold must have over a quarter more dark pixels: if regular has 400, bold needs more than
    // 500. A bold request answered with the regular face would give equal counts and fail.
    EXPECT_GT(Ink(fv::ui::SharedFont(metrics, 13, true)), Ink(fv::ui::SharedFont(metrics, 13)) * 5 / 4);
}

} // namespace
