/*
 * Drives a real window over item files on disk to check when an item becomes read and that the
 * list, the tree's bold node and the file agree on it. A test first adjusts settings_, then calls
 * openWith, which writes the settings, channels and items before the window opens and returns its
 * panes. It then acts through keys, commands or emitted signals and compares the stored flags, 1
 * for read and 0 for unread. Timing is real: waitFor polls for a change that must come, while a
 * fixed wait longer than the delay shows that none does.
 */
#include "ui/panes/ReadMarking.h"

#include "ItemFileBuilder.h"
#include "WindowFixture.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/StorageLocation.h"
#include "ui/panes/CataloguePanes.h"
#include "ui/panes/ChannelTree.h"
#include "ui/panes/ItemList.h"
#include "view/HtmlView.h"
#include "view/ReaderWindow.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

using namespace fv;
using fv::ui::CataloguePanes;

// Two channels of three unread items each ("A0".."A2", "B0".."B2"), shown in the list layout with the
// items marked read one second after they are shown.
class ReadMarkingTest : public WindowFixture {
  protected:
    // Nothing is saved here, so a test can still change a field before openWith writes the
    // settings out.
    void SetUp() override {
        WindowFixture::SetUp();
        settings_ = AppSettings{};
        SetDefaultSettings(settings_);
        settings_.layoutMode = 2;
        settings_.markReadEnabled = 1;
        settings_.markReadDelay = 1;
        settings_.selectedChannel = 0;
    }

    // Items must be on disk before the window opens, so a separate catalogue is built, saved and
    // dropped first. Tests look at window().catalogue() afterwards, not at this one.
    CataloguePanes& openWith(const AppSettings& settings) {
        EXPECT_TRUE(SaveSettings(settings));
        auto catalogue = CreateCatalogue(settings_);
        for (const char16_t* title : {u"Alpha", u"Beta"}) {
            AddImportedChannel(*catalogue, u"", title, u"http://example.com/feed");
            const auto path = ChannelItemsPath(GetContentLocation(), catalogue->channels.back().folderName);
            std::filesystem::create_directories(path.parent_path());
            std::vector<TestItem> items;
            for (int k = 0; k < 3; ++k) {
                // The channel's first letter and the index: "Alpha" with k = 2 gives "A2".
                const std::u16string title16 =
                    std::u16string(1, title[0]) + std::u16string(1, static_cast<char16_t>(u'0' + k));
                items.push_back(TestItem{title16, u"http://example.com/" + title16, std::nullopt,
                                         u"<p>about " + title16 + u"</p>", 0, 0});
            }
            // The stored unread count must match the items, all three written with read flag 0,
            // and allRead must agree with both.
            WriteItemFile(path, 3, items);
            catalogue->channels.back().allRead = false;
        }
        // Saved after the loop, once allRead is set on both channels.
        SaveChannels(*catalogue);
        catalogue.reset();
        open("vga");
        return dynamic_cast<CataloguePanes&>(window().panes());
    }


    // Runs the event loop in 20 ms steps, so timers and repaints go on meanwhile. A timeout is not
    // reported: the caller has to check the outcome itself afterwards.
    static void waitFor(const std::function<bool()>& done, int msecs) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < msecs)
            QTest::qWait(20);
    }

    static std::string previewText(CataloguePanes& panes) {
        return panes.preview().toPlainText().toStdString();
    }

    AppSettings settings_;

};

TEST_F(ReadMarkingTest, TheShownItemBecomesReadAfterTheDelayInTheListAndTheFile) {
    CataloguePanes& panes = openWith(settings_);
    ASSERT_EQ(window().catalogue().currentChannel, 0);
    EXPECT_NE(previewText(panes).find("A0"), std::string::npos);
    EXPECT_TRUE(panes.itemList().rowUnread(0));
    EXPECT_EQ(fileFlags(0), (std::vector<int>{0, 0, 0}));
    // The limit leaves room beyond the one-second delay. The stored count then falls with the
    // flag, from 3 to 2.
    waitFor([&] { return !panes.itemList().rowUnread(0); }, 2500);
    EXPECT_FALSE(panes.itemList().rowUnread(0));
    EXPECT_EQ(fileFlags(0), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(ReadItemFileCount(itemsPath(0)), 2);
}

TEST_F(ReadMarkingTest, QuickMovesShowTheFirstPageAtOnceTheLastAfterTheThrottleAndMarkNeitherEarly) {
    CataloguePanes& panes = openWith(settings_);
    QTest::qWait(300); // the throttle of the first page is over
    ui::ItemList& list = panes.itemList();
    list.setFocus();
    // The first Down shows A1 at once; the second comes within the throttle, so A2 has to wait
    // while A1 stays in view. Neither A0 nor A1 is shown for a full second, which is why their
    // flags stay 0.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_NE(previewText(panes).find("A1"), std::string::npos);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_NE(previewText(panes).find("A1"), std::string::npos); // still the first page
    waitFor([&] { return previewText(panes).find("A2") != std::string::npos; }, 1000);
    EXPECT_NE(previewText(panes).find("A2"), std::string::npos);
    waitFor([&] { return !list.rowUnread(2); }, 2500);
    // Only the item that stayed became read.
    EXPECT_EQ(fileFlags(0), (std::vector<int>{0, 0, 1}));
}

// Back in the list layout the channel's first item is shown, and only an item shown becomes read.
TEST_F(ReadMarkingTest, AfterAModeSwitchTheSelectedItemIsShownAndOnlyAShownItemBecomesRead) {
    CataloguePanes& panes = openWith(settings_);
    run(ui::command::Mode2); // the tree layout
    QTest::qWait(600);
    run(ui::command::Mode1); // the list layout again
    waitFor([&] { return previewText(panes).find("A0") != std::string::npos; }, 1000);
    EXPECT_NE(previewText(panes).find("about A0"), std::string::npos);
    EXPECT_EQ(panes.itemList().selection(), 0);
    EXPECT_TRUE(panes.readMarking().itemTimerActive());

    // A preview emptied before the delay is over leaves the item unread.
    panes.clearPreview();
    EXPECT_FALSE(panes.readMarking().itemTimerActive());
    // Longer than the one-second delay, so a timer that had survived clearPreview would show up as
    // a flag.
    QTest::qWait(1300);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{0, 0, 0}));
}

TEST_F(ReadMarkingTest, NothingIsMarkedWhileThePreviewIsHidden) {
    CataloguePanes& panes = openWith(settings_);
    run(ui::command::HidePreview);
    QTest::qWait(300);
    // Even an explicit request to show the item must not start the marking while the preview is
    // hidden.
    panes.showCurrentItem();
    QTest::qWait(1500);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{0, 0, 0}));
}

TEST_F(ReadMarkingTest, OpeningTheReaderMarksTheItemReadEvenWithoutTheDelayOption) {
    settings_.markReadEnabled = 0;
    CataloguePanes& panes = openWith(settings_);
    bool sawReader = false;
    int flags = 0;
    // Set up before openReader, which returns only when the reader is closed: the checks run
    // inside its event loop, and accept() ends it.
    QTimer::singleShot(300, [&] {
        if (ReaderWindow* reader = panes.reader()) {
            sawReader = true;
            // Packs both answers into one number: 2 for command 104, 1 for command 105.
            flags = (reader->moveAvailable(104) ? 2 : 0) | (reader->moveAvailable(105) ? 1 : 0);
            EXPECT_NE(reader->view().toPlainText().toStdString().find("about A0"), std::string::npos);
            reader->accept();
        }
    });
    panes.openReader(0, false);
    EXPECT_TRUE(sawReader);
    EXPECT_EQ(flags, 1); // the first of three: no previous item, a next one
    EXPECT_EQ(fileFlags(0), (std::vector<int>{1, 0, 0}));
    EXPECT_FALSE(panes.readerPosition().has_value());
}

TEST_F(ReadMarkingTest, MarkingAllChannelsUnreadInTheTreeLayoutRewritesEveryFile) {
    settings_.layoutMode = 1;
    settings_.markReadEnabled = 0;
    CataloguePanes& panes = openWith(settings_);
    run(ui::command::MarkAllRead);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(fileFlags(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ReadItemFileCount(itemsPath(1)), 0);
    EXPECT_FALSE(panes.tree().nodeOfChannel(1)->font(0).bold());
    run(ui::command::MarkAllUnread);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ReadItemFileCount(itemsPath(0)), 3);
    EXPECT_TRUE(panes.tree().nodeOfChannel(0)->font(0).bold());
}

// The channel marked read in the tree layout is in its file the moment the window closes.
TEST_F(ReadMarkingTest, AChannelMarkedReadIsInItsFileWhenTheWindowClosesAtOnce) {
    settings_.layoutMode = 1;
    settings_.markReadEnabled = 0;
    CataloguePanes& panes = openWith(settings_);
    // Taken while the window is still open; after Exit the flags are read straight from this path.
    const auto path = itemsPath(0);
    // No wait separates the request from Exit, so a write put off until later must still reach the
    // file during closing.
    emit panes.tree().request(ui::command::MarkAllRead, 0);
    run(ui::command::Exit);
    std::vector<int> flags;
    for (const TestItem& item : ReadItems(path))
        flags.push_back(item.readFlag);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ReadItemFileCount(path), 0);
}

TEST_F(ReadMarkingTest, TheChannelLeftBecomesReadWhenSwitchingOnlyWhenAnotherIsShown) {
    settings_.markOnSwitch = 1;
    settings_.markReadEnabled = 0;
    CataloguePanes& panes = openWith(settings_);
    // Lets the channel throttle run out, because the checks follow showChannel without waiting.
    QTest::qWait(600);
    panes.showChannel(0); // the same channel again
    EXPECT_EQ(fileFlags(0), (std::vector<int>{0, 0, 0}));
    QTest::qWait(600);
    panes.showChannel(1);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(fileFlags(1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(window().catalogue().currentChannel, 1);
}

TEST_F(ReadMarkingTest, TheLastUnreadItemMarkedFromTheMenuClearsTheChannelsBoldNode) {
    settings_.markReadEnabled = 0;
    CataloguePanes& panes = openWith(settings_);
    ui::ItemList& list = panes.itemList();
    EXPECT_TRUE(panes.tree().nodeOfChannel(0)->font(0).bold());
    // The command toggles, and all three rows start unread. The third one leaves no unread item,
    // which sets allRead and takes the bold off the node; toggling row 1 again brings it back.
    for (int k = 0; k < 3; ++k)
        emit list.menuChosen(ui::command::ItemMarkReadUnread, k);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(window().catalogue().channels[0].allRead);
    EXPECT_FALSE(panes.tree().nodeOfChannel(0)->font(0).bold());
    emit list.menuChosen(ui::command::ItemMarkReadUnread, 1);
    EXPECT_EQ(fileFlags(0), (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(panes.tree().nodeOfChannel(0)->font(0).bold());
}

} // namespace
