/*
 * Opens the main window on stored channels and checks that a long channel's page is built in
 * parts, more of it arriving as the view is scrolled to its end. The fixture writes settings, item
 * files and channels first and only then opens the window, so the window starts on the big
 * channel. Item numbers read back from the preview's text show what has been built so far and in
 * which order.
 */
#include "ItemFileBuilder.h"
#include "WindowFixture.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueStorage.h"
#include "store/StorageLocation.h"
#include "ui/panes/CataloguePanes.h"
#include "view/HtmlView.h"

#include <QRegularExpression>
#include <QScrollBar>

namespace {

using namespace fv;
using fv::ui::CataloguePanes;

constexpr int kBigItems = 800;

// In the tree layout: a channel of 800 items with descriptions of 300 characters, and one of two items.
class ChannelPageTest : public WindowFixture {
  protected:
    CataloguePanes& openChannels() {
        AppSettings settings{};
        SetDefaultSettings(settings);
        settings.layoutMode = 1;
        settings.markReadEnabled = 0;
        settings.selectedChannel = 0;
        EXPECT_TRUE(SaveSettings(settings));
        auto catalogue = CreateCatalogue(settings);
        for (const int count : {kBigItems, 2}) {
            AddImportedChannel(*catalogue, u"", count == 2 ? u"Small" : u"Big", u"http://example.com/feed");
            // The folder name comes from the channel just added, which is the last in the list.
            const auto path = ChannelItemsPath(GetContentLocation(), catalogue->channels.back().folderName);
            std::filesystem::create_directories(path.parent_path());
            std::vector<TestItem> items;
            for (int k = 0; k < count; ++k) {
                const std::u16string title =
                    (count == 2 ? u"Small item " : u"Item ") + QString::number(k).toStdU16String();
                // The 293 letters and the 7 characters of the two paragraph tags make a
                // description of 300.
                items.push_back(TestItem{title, u"http://example.com/" + QString::number(k).toStdU16String(),
                                         std::nullopt, u"<p>" + std::u16string(293, u'x') + u"</p>", 0, 0});
            }
            WriteItemFile(path, count, items);
        }
        SaveChannels(*catalogue);
        // The window works on a catalogue of its own, so this one is dropped once saved.
        catalogue.reset();
        open("vga");
        return dynamic_cast<CataloguePanes&>(window().panes());
    }

    // The item numbers of the titles in the preview, in the order shown.
    static std::vector<int> shownItems(const HtmlView& preview) {
        std::vector<int> numbers;
        // Multiline matching lets the anchors hold for each line of the text. "Item 12" gives 12,
        // while "Small item 1" does not match, so the small channel yields no numbers.
        static const QRegularExpression title(QStringLiteral("^Item (\\d+)$"), QRegularExpression::MultilineOption);
        for (auto match = title.globalMatch(preview.toPlainText()); match.hasNext();)
            numbers.push_back(match.next().captured(1).toInt());
        return numbers;
    }
};

TEST_F(ChannelPageTest, ABigChannelArrivesAsTheReaderScrollsWholeAndInOrder) {
    CataloguePanes& panes = openChannels();
    HtmlView& preview = panes.preview();
    ASSERT_EQ(window().catalogue().currentChannel, 0);
    QApplication::processEvents();
    ASSERT_TRUE(preview.pageHasMore());
    const std::vector<int> first = shownItems(preview);
    ASSERT_FALSE(first.empty());
    // Fewer than 400 titles before any scrolling shows that the page was not built whole at once.
    EXPECT_LT(first.size(), static_cast<std::size_t>(kBigItems / 2));

    QScrollBar* bar = preview.verticalScrollBar();
    // Each turn goes to the present end, which moves down as content is added. The limit of 3200
    // turns makes a build that stalls fail the test instead of looping forever.
    for (int turn = 0; turn < 4 * kBigItems && preview.pageHasMore(); ++turn) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_FALSE(preview.pageHasMore());
    std::vector<int> expected(kBigItems);
    for (int k = 0; k < kBigItems; ++k)
        expected[static_cast<std::size_t>(k)] = k;
    // Comparing with 0 to 799 in sequence catches a gap, a repeat and a wrong order alike.
    EXPECT_EQ(shownItems(preview), expected);
    EXPECT_EQ(preview.document()->toHtml().count(QStringLiteral("Read More Online...")), kBigItems);
}

TEST_F(ChannelPageTest, AnotherChannelChosenDuringABuildAbandonsIt) {
    CataloguePanes& panes = openChannels();
    HtmlView& preview = panes.preview();
    ASSERT_TRUE(preview.pageHasMore());
    QTest::qWait(600); // past the page throttle
    panes.showChannel(1);
    EXPECT_FALSE(preview.pageHasMore());
    QScrollBar* bar = preview.verticalScrollBar();
    // Scrolling on would bring in more of the big channel if its build were still alive; no "Item"
    // title may turn up.
    for (int turn = 0; turn < 20; ++turn) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_TRUE(shownItems(preview).empty());
    EXPECT_TRUE(preview.toPlainText().contains(QStringLiteral("Small item 1")));
}

} // namespace
