#include "ItemFileBuilder.h"
#include "WindowFixture.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexFile.h"
#include "store/StorageLocation.h"
#include "ui/frame/SearchBar.h"
#include "ui/panes/CatalogueModel.h"
#include "ui/panes/CataloguePanes.h"
#include "ui/panes/ChannelTree.h"
#include "ui/panes/ItemList.h"
#include "ui/panes/SearchRunner.h"
#include "view/HtmlView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace fv;
using fv::ui::CataloguePanes;
namespace command = fv::ui::command;

constexpr int kAlpha = 0;
constexpr int kBeta = 1;
constexpr int kGamma = 2;

// Three channels; "eclipse" is in one item of Alpha (its title) and one of Beta (its description only),
// Beta's being the newer. Beta's other item is read, so that marking its hit read makes Beta all read.
// Both hits show a stored picture of their own channel, Alpha's 4 pixels wide, Beta's 6. The window
// starts on Gamma, which has no hit.
class SearchWindowTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        settings_ = AppSettings{};
        SetDefaultSettings(settings_);
        settings_.layoutMode = 2;
        settings_.markReadEnabled = 0;
        settings_.markOnSwitch = 0;
        settings_.selectedChannel = kGamma;
    }

    CataloguePanes& openWith(int layoutMode, const char* profile = "vga") {
        settings_.layoutMode = static_cast<std::uint8_t>(layoutMode);
        EXPECT_TRUE(SaveSettings(settings_));
        auto catalogue = CreateCatalogue(settings_);
        const auto item = [](const char16_t* title, const char16_t* date, const char16_t* description,
                             std::uint8_t read) {
            return TestItem{title, u"http://example.com/" + std::u16string(title), date, description, read, 0};
        };
        const std::vector<std::pair<const char16_t*, std::vector<TestItem>>> channels = {
            {u"Alpha",
             {item(u"Solar eclipse tonight", u"Mon, 14 Dec 2026 10:00:00 GMT",
                   u"<p>about the moon</p><img src=\"-?-N_0.jpg\">", 0),
              item(u"Rain expected", u"Sun, 13 Dec 2026 10:00:00 GMT", u"<p>about the weather</p>", 0)}},
            {u"Beta",
             {item(u"Sky photos", u"Tue, 15 Dec 2026 10:00:00 GMT",
                   u"<p>pictures of the eclipse</p><img src=\"-?-N_0.jpg\">", 0),
              item(u"Football results", u"Sat, 12 Dec 2026 10:00:00 GMT", u"<p>about the match</p>", 1)}},
            {u"Gamma", {item(u"Gardening", u"Fri, 11 Dec 2026 10:00:00 GMT", u"<p>about roses</p>", 0)}},
        };
        for (auto [title, items] : channels) {
            AddImportedChannel(*catalogue, u"", title, u"http://example.com/feed");
            const std::u16string& folder = catalogue->channels.back().folderName;
            const auto path = ChannelItemsPath(GetContentLocation(), folder);
            std::filesystem::create_directories(path.parent_path());
            // The picture's reference names the channel's number.
            const std::u16string number = folder.substr(std::u16string_view(u"channel").size());
            pictures_.push_back(QStringLiteral("-?-%1_0.jpg").arg(QString::fromStdU16String(number)));
            const int width = 4 + 2 * static_cast<int>(pictures_.size() - 1);
            QImage picture(width, width, QImage::Format_RGB32);
            picture.fill(Qt::red);
            picture.save(QString::fromStdString((path.parent_path() / (number + u"_0.jpg")).string()), "PNG");
            std::int32_t unread = 0;
            for (TestItem& entry : items) {
                if (const auto at = entry.description->find(u"-?-N_"); at != std::u16string::npos)
                    entry.description->replace(at + 3, 1, number);
                unread += entry.readFlag == 0 ? 1 : 0;
            }
            WriteItemFile(path, unread, items);
            catalogue->channels.back().allRead = unread == 0;
        }
        SaveChannels(*catalogue);
        catalogue.reset();
        open(profile);
        window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
        return panes();
    }

    CataloguePanes& panes() { return dynamic_cast<CataloguePanes&>(window().panes()); }
    ui::SearchBar& bar() { return window().searchBar(); }

    // Types the query into the search field and presses Return, whose release goes wherever the keys
    // are by then, as on a keyboard: a pane that took it would open the reader, which is refused here.
    void typeQuery(const QString& query) {
        run(command::Find);
        bar().field().clear();
        QTest::keyClicks(&bar().field(), query);
        QTest::keyPress(&bar().field(), Qt::Key_Return);
        QTimer::singleShot(200, &window(), [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalOpened_ = true;
                modal->close();
            }
        });
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(250);
        EXPECT_FALSE(modalOpened_) << query.toStdString();
    }

    // Searches from the field and waits for the answer.
    void searchFor(const QString& query) {
        typeQuery(query);
        waitFor([&] { return panes().searchTitle() == QStringLiteral("Search: ") + query; });
        // The header and the list follow on the next turn of the loop.
        QTest::qWait(50);
    }

    static void waitFor(const std::function<bool()>& done, int msecs = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < msecs)
            QTest::qWait(20);
    }


    std::string previewText() { return panes().preview().toPlainText().toStdString(); }

    std::vector<QString> rowTitles() {
        std::vector<QString> titles;
        for (int row = 0; row < panes().itemList().itemCount(); ++row)
            titles.push_back(panes().itemList().rowFullTitle(row));
        return titles;
    }

    QString treeState(int channel) {
        return panes().tree().nodeOfChannel(channel)->data(0, Qt::AccessibleDescriptionRole).toString();
    }

    // The size of the picture that the preview's page shows for a reference.
    QSize pictureShown(const QString& reference) {
        const QVariant loaded =
            panes().preview().document()->resource(QTextDocument::ImageResource, QUrl(reference));
        return loaded.value<QImage>().size();
    }

    AppSettings settings_;
    std::vector<QString> pictures_; // the reference of each channel's stored picture
    bool modalOpened_ = false;
};

TEST_F(SearchWindowTest, CtrlFAndTheToolsMenuOpenTheSearchFieldAndEscClosesIt) {
    openWith(2);
    QTest::keyClick(panes().widgets().itemList, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(bar().isVisible());
    EXPECT_TRUE(bar().field().hasFocus());
    // Every control has a name of its own for screen readers.
    QStringList names;
    for (QWidget* control : bar().findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QToolButton*>(control))
            names.append(control->accessibleName());
    names.removeAll(QString());
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();
    QTest::keyClick(&bar().field(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(panes().widgets().itemList->hasFocus());

    ASSERT_NE(item(command::Find), nullptr);
    item(command::Find)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(bar().isVisible());
    EXPECT_TRUE(bar().field().hasFocus());
}

// Layout mode 1 has no header for the field to stand in: the tree moves below it while it is open, in
// either orientation, and takes its place back when it closes.
TEST_F(SearchWindowTest, InLayoutModeOneTheFieldHidesNoRowOfTheTree) {
    openWith(1);
    for (const QSize size : {QSize(480, 640), QSize(640, 480)}) {
        window().resize(size);
        QApplication::processEvents();
        const QRect before = tree();
        run(command::Find);
        ASSERT_TRUE(bar().isVisible());
        EXPECT_EQ(tree().top(), bar().geometry().bottom() + 1);
        EXPECT_EQ(tree().bottom(), before.bottom());
        EXPECT_FALSE(preview().intersects(bar().geometry()));
        QTest::keyClick(&bar().field(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(SearchWindowTest, AQueryShowsTheHitsOfTwoChannelsAsAChannelTitledSearchQuery) {
    openWith(2);
    searchFor(QStringLiteral("eclipse"));
    EXPECT_FALSE(bar().isVisible());
    EXPECT_EQ(window().channelHeader().accessibleName(), QStringLiteral("Search: eclipse"));
    EXPECT_EQ(rowTitles(), (std::vector<QString>{QStringLiteral("Sky photos"), QStringLiteral("Solar eclipse tonight")}));
    EXPECT_TRUE(panes().itemList().rowUnread(0));
    EXPECT_FALSE(panes().itemList().rowDate(0).isEmpty());
    EXPECT_EQ(panes().tree().currentItem(), nullptr);
    // Each hit's preview is read from its own channel's item file.
    waitFor([&] { return previewText().find("pictures of the eclipse") != std::string::npos; });
    EXPECT_NE(previewText().find("pictures of the eclipse"), std::string::npos);
    QTest::keyClick(panes().widgets().itemList, Qt::Key_Down);
    waitFor([&] { return previewText().find("about the moon") != std::string::npos; });
    EXPECT_NE(previewText().find("about the moon"), std::string::npos);
}

TEST_F(SearchWindowTest, InLayoutModeOneTheResultsPageCarriesEveryHitWithItsDescriptionAndPictures) {
    openWith(1);
    searchFor(QStringLiteral("eclipse"));
    waitFor([&] { return previewText().find("about the moon") != std::string::npos; });
    const std::string page = previewText();
    EXPECT_EQ(page.rfind("Search: eclipse", 0), 0u) << page;
    for (const char* expected : {"Sky photos", "pictures of the eclipse", "Solar eclipse tonight", "about the moon"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    EXPECT_EQ(page.find("Gardening"), std::string::npos);
    EXPECT_EQ(panes().tree().currentItem(), nullptr);
    // Each hit's stored picture comes from its own channel's folder; a channel without hits gives none.
    EXPECT_EQ(pictureShown(pictures_[kAlpha]), QSize(4, 4));
    EXPECT_EQ(pictureShown(pictures_[kBeta]), QSize(6, 6));
    EXPECT_EQ(pictureShown(pictures_[kGamma]), QSize(1, 1));

    // Back in the list layout the results stay, as a channel would.
    run(command::Mode1);
    EXPECT_EQ(panes().searchTitle(), QStringLiteral("Search: eclipse"));
    EXPECT_EQ(panes().itemList().itemCount(), 2);
}

TEST_F(SearchWindowTest, MarkingAHitReadMarksItInItsOwnChannelsFileAndTheTreeFollows) {
    settings_.markReadEnabled = 1;
    settings_.markReadDelay = 1;
    openWith(2);
    ASSERT_EQ(treeState(kBeta), QStringLiteral("unread"));
    searchFor(QStringLiteral("eclipse"));
    // The first hit, Beta's, shown in the preview, becomes read after the delay.
    waitFor([&] { return !panes().itemList().rowUnread(0); });
    EXPECT_EQ(fileFlags(kBeta), (std::vector<int>{1, 1}));
    EXPECT_EQ(ReadItemFileCount(itemsPath(kBeta)), 0);
    EXPECT_TRUE(window().catalogue().channels[kBeta].allRead);
    EXPECT_EQ(treeState(kBeta), QStringLiteral("read"));
    EXPECT_EQ(fileFlags(kAlpha), (std::vector<int>{0, 0}));

    // Marked unread again from the item's menu: the tree follows back.
    emit panes().itemList().menuChosen(command::ItemMarkReadUnread, 0);
    QApplication::processEvents();
    EXPECT_EQ(fileFlags(kBeta), (std::vector<int>{0, 1}));
    EXPECT_EQ(treeState(kBeta), QStringLiteral("unread"));
    EXPECT_TRUE(panes().itemList().rowUnread(0));
}

// A refresh that rewrote an item file after the search: a hit is marked where its record now stands, and
// at the refresh's end the hits are looked for again, so that none names an item that is gone.
TEST_F(SearchWindowTest, HitsFollowItemFilesRewrittenByARefresh) {
    openWith(2);
    searchFor(QStringLiteral("eclipse"));
    ASSERT_EQ(rowTitles().front(), QStringLiteral("Sky photos"));
    const auto item = [](const char16_t* title, const char16_t* date, std::uint8_t read) {
        return TestItem{title, u"http://example.com/" + std::u16string(title), date, u"<p>pictures of the eclipse</p>",
                        read, 0};
    };
    // A new item in front moves every record of Beta's file.
    WriteItemFile(itemsPath(kBeta), 2,
                  {item(u"Late news", u"Wed, 16 Dec 2026 10:00:00 GMT", 0),
                   item(u"Sky photos", u"Tue, 15 Dec 2026 10:00:00 GMT", 0),
                   item(u"Football results", u"Sat, 12 Dec 2026 10:00:00 GMT", 1)});
    emit panes().itemList().menuChosen(command::ItemMarkReadUnread, 0);
    QApplication::processEvents();
    EXPECT_EQ(fileFlags(kBeta), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(ReadItemFileCount(itemsPath(kBeta)), 1);

    // Beta loses its hit and gains another: the results follow at the refresh's end.
    WriteItemFile(itemsPath(kBeta), 1, {item(u"Late news", u"Wed, 16 Dec 2026 10:00:00 GMT", 0)});
    run(command::RefreshFinished, 0);
    waitFor([&] { return rowTitles().front() == QStringLiteral("Late news"); });
    EXPECT_EQ(rowTitles(), (std::vector<QString>{QStringLiteral("Late news"), QStringLiteral("Solar eclipse tonight")}));
    EXPECT_EQ(panes().searchTitle(), QStringLiteral("Search: eclipse"));
}

// While another connection writes the index (the follower after a refresh, another program), a search
// shows the channels in step at once, and the others' hits come once the index is free.
TEST_F(SearchWindowTest, HitsLeftOutWhileTheIndexWasBeingWrittenComeOnceItIsFree) {
    openWith(2);
    searchFor(QStringLiteral("eclipse"));
    WriteItemFile(itemsPath(kBeta), 1,
                  {TestItem{u"Eclipse from the hills", u"http://example.com/hills", u"Wed, 16 Dec 2026 10:00:00 GMT",
                            u"<p>the view</p>", 0, 0}});
    SqliteFile writer;
    ASSERT_TRUE(OpenSearchIndex(writer, true));
    ASSERT_EQ(writer.Execute("BEGIN IMMEDIATE"), 0);
    run(command::LeaveSearch);
    searchFor(QStringLiteral("eclipse"));
    EXPECT_EQ(rowTitles(), std::vector<QString>{QStringLiteral("Solar eclipse tonight")});

    ASSERT_EQ(writer.Execute("COMMIT"), 0);
    waitFor([&] { return panes().itemList().itemCount() == 2; });
    EXPECT_EQ(rowTitles(),
              (std::vector<QString>{QStringLiteral("Eclipse from the hills"), QStringLiteral("Solar eclipse tonight")}));
}

// The cases that hold in both layout modes: 2 (list and preview) and 1 (tree and channel page).
class SearchInEitherLayoutTest : public SearchWindowTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(LayoutModes, SearchInEitherLayoutTest, ::testing::Values(2, 1));

// Esc, from any pane, goes back to the channel shown before the search; after a channel was picked in the
// tree, the next search's Esc goes back to that one.
TEST_P(SearchInEitherLayoutTest, EscReturnsToTheChannelShownBefore) {
    const int mode = GetParam();
    openWith(mode);
    const ui::LayoutPanes widgets = panes().widgets();
    searchFor(QStringLiteral("eclipse"));
    QWidget* focus = mode == 2 ? static_cast<QWidget*>(widgets.itemList) : widgets.tree;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(panes().searchTitle(), std::nullopt);
    EXPECT_EQ(window().catalogue().currentChannel, kGamma);
    EXPECT_EQ(panes().tree().selectedChannel(), kGamma);

    searchFor(QStringLiteral("eclipse"));
    panes().tree().selectChannel(kAlpha);
    // Channels chosen in the tree come at the pace of the channel throttle.
    waitFor([&] { return window().catalogue().currentChannel == kAlpha; });
    EXPECT_EQ(panes().searchTitle(), std::nullopt);
    EXPECT_EQ(window().catalogue().currentChannel, kAlpha);
    searchFor(QStringLiteral("rain"));
    widgets.preview->setFocus();
    QTest::keyClick(widgets.preview, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(panes().searchTitle(), std::nullopt);
    EXPECT_EQ(window().catalogue().currentChannel, kAlpha);
    EXPECT_EQ(panes().tree().selectedChannel(), kAlpha);
    if (mode == 2) {
        EXPECT_EQ(window().channelHeader().accessibleName(), QStringLiteral("Alpha"));
    }
}

TEST_F(SearchWindowTest, AMalformedQueryIsToldInWordsAndTheFieldOpensAgain) {
    openWith(2);
    typeQuery(QStringLiteral("\"eclipse AND"));
    waitFor([&] { return !shownMessages().empty(); });
    ASSERT_EQ(shownMessages().size(), 1u);
    const QString message = QString::fromStdU16String(shownMessages().front());
    EXPECT_TRUE(message.contains(QStringLiteral("is not a valid search")));
    EXPECT_TRUE(message.contains(QString::fromLatin1(kSearchSyntaxHelp.data(), kSearchSyntaxHelp.size())));
    for (const char* inner : {"fts5", "SQL", "sqlite", "syntax error"})
        EXPECT_FALSE(message.contains(QString::fromLatin1(inner), Qt::CaseInsensitive)) << inner;
    EXPECT_EQ(panes().searchTitle(), std::nullopt);
    EXPECT_EQ(window().catalogue().currentChannel, kGamma);
    waitFor([&] { return bar().isVisible(); });
    EXPECT_EQ(bar().field().text(), QStringLiteral("\"eclipse AND"));
}

TEST_F(SearchWindowTest, NoHitsShowAnEmptyListWithALineSayingSo) {
    openWith(2);
    searchFor(QStringLiteral("zebra"));
    EXPECT_EQ(panes().itemList().itemCount(), 0);
    EXPECT_EQ(panes().itemList().emptyLine(), QStringLiteral("No items match \"zebra\""));
    run(command::Mode2);
    waitFor([&] { return previewText().find("No items match") != std::string::npos; });
    EXPECT_NE(previewText().find("No items match \"zebra\""), std::string::npos);
    run(command::LeaveSearch);
    EXPECT_EQ(panes().itemList().emptyLine(), QStringLiteral("No feeds in selected channel"));
}

// "Mark All" acts on the hits shown, each in its own channel, and on nothing else.
TEST_P(SearchInEitherLayoutTest, MarkAllMarksTheHitsShownInTheirOwnChannels) {
    openWith(GetParam());
    searchFor(QStringLiteral("eclipse"));
    run(command::MarkAllRead);
    EXPECT_EQ(fileFlags(kAlpha), (std::vector<int>{1, 0}));
    EXPECT_EQ(fileFlags(kBeta), (std::vector<int>{1, 1}));
    EXPECT_EQ(fileFlags(kGamma), (std::vector<int>{0}));
    EXPECT_EQ(treeState(kBeta), QStringLiteral("read"));
    EXPECT_EQ(treeState(kAlpha), QStringLiteral("unread"));
    EXPECT_FALSE(panes().itemList().rowUnread(0));
    EXPECT_FALSE(panes().itemList().rowUnread(1));

    run(command::MarkAllUnread);
    EXPECT_EQ(fileFlags(kAlpha), (std::vector<int>{0, 0}));
    EXPECT_EQ(fileFlags(kBeta), (std::vector<int>{0, 1}));
    EXPECT_EQ(ReadItemFileCount(itemsPath(kBeta)), 1);
    EXPECT_EQ(treeState(kBeta), QStringLiteral("unread"));
    EXPECT_EQ(panes().searchTitle(), QStringLiteral("Search: eclipse"));
}

// A search that another one overtakes is not answered; the last one is, once.
TEST_F(SearchWindowTest, ANewSearchDropsTheAnswerOfTheOneBefore) {
    openWith(2);
    ui::SearchRunner runner;
    std::vector<std::u16string> answered;
    runner.answered = [&answered](const SearchRequest& request, const SearchAnswer&) {
        answered.push_back(request.query);
    };
    std::vector<SearchedChannel> channels;
    for (int channel : {kAlpha, kBeta, kGamma})
        channels.push_back({window().catalogue().channels[channel].folderName, itemsPath(channel)});
    runner.run(channels, SearchRequest{u"eclipse", std::nullopt, false});
    runner.run(channels, SearchRequest{u"rain", std::nullopt, false});
    waitFor([&] { return !runner.running(); });
    QTest::qWait(200);
    EXPECT_EQ(answered, (std::vector<std::u16string>{u"rain"}));

    // One cancelled is not answered; one still running when the runner goes is dropped with it.
    runner.run(channels, SearchRequest{u"eclipse", std::nullopt, false});
    runner.cancel();
    QTest::qWait(300);
    EXPECT_EQ(answered.size(), 1u);
    auto leaving = std::make_unique<ui::SearchRunner>();
    leaving->run(channels, SearchRequest{u"eclipse", std::nullopt, false});
    leaving.reset();
    QApplication::processEvents();
}

} // namespace
