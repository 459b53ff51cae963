/*
 * Exercises the HTML viewer on the device root fixture: which resources it loads, how it fits
 * pictures, how keys and scrolling move through a page, and where links go. The picture tests
 * write PNG bytes into temporary channel folders, point the view at them, ask for a name through
 * loadResource or the document, and judge the answer with Shown and Refused. Tests that depend on
 * layout show the view and process events before they read sizes or scroll bars. The link tests
 * put a StandInOpener in place first and then read back the arguments it was started with.
 */
#include "view/HtmlView.h"

#include "DeviceRootFixture.h"
#include "LocalServer.h"
#include "StandInOpener.h"
#include "TempDir.h"
#include "net/TransferLimits.h"
#include "registry/Registry.h"
#include "store/StorageLocation.h"
#include "view/LinkOpener.h"
#include "view/RemoteImageCache.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace fv;

// The viewer with its resource loader in reach.
class ExposedView : public HtmlView {
  public:
    using HtmlView::HtmlView;
    using HtmlView::loadResource;
};

// PNG is lossless, so a loaded picture can be compared pixel by pixel with one decoded from these
// bytes. Keep the size above 1 by 1: Refused takes a picture of exactly that size for a refusal.
QByteArray PngBytes(int width = 4, int height = 4) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates the parent folders first, so a test can name a channel folder that does not exist yet.
// The length is passed along because PNG data contains zero bytes.
void WriteBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The picture a loaded resource shows; none for the loader's answer to what it refuses, which is still
// an answer (nothing at all would let the document look for the name itself).
QImage Shown(const QVariant& loaded) {
    // The type is checked before converting, since an answer may be a pixmap, an image or
    // undecoded bytes. Empty bytes fall through to the last line and give a null image.
    if (loaded.userType() == QMetaType::QPixmap)
        return loaded.value<QPixmap>().toImage();
    if (loaded.userType() == QMetaType::QImage)
        return loaded.value<QImage>();
    return QImage::fromData(loaded.toByteArray());
}

// A refusal is either an empty byte array or a 1 by 1 picture. An invalid variant is not one, so a
// loader that gives no answer fails the tests that expect a refusal. Bytes that are not empty
// count as loaded even when they decode to no picture.
bool Refused(const QVariant& loaded) {
    const QImage shown = Shown(loaded);
    return loaded.isValid() && (loaded.userType() == QMetaType::QByteArray ? loaded.toByteArray().isEmpty()
                                                                          : shown.size() == QSize(1, 1));
}

class HtmlViewTest : public DeviceRootFixture {};

TEST_F(HtmlViewTest, StoredPicturesComeOnlyFromTheFolderOfTheChannelShown) {
    TempDir folder;
    const auto channel = folder.path() / "channel3";
    const QByteArray picture = PngBytes();
    WriteBytes(channel / "3_0.jpg", picture);
    // Real pictures lie where the refused names below lead, so a missing file cannot be the reason
    // for those refusals.
    WriteBytes(folder.path() / "channel4" / "4_0.jpg", picture);
    WriteBytes(folder.path() / "secret.jpg", picture);

    ExposedView view;
    view.setImageFolder(channel);
    EXPECT_EQ(Shown(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("-?-3_0.jpg")))),
              QImage::fromData(picture));
    // A name needs the -?- prefix and must stay in the channel folder: 3_0.jpg exists there but is
    // refused without the prefix. With it, -?-3_0.jpg/../../secret.jpg would resolve to secret.jpg
    // beside the channel folder. Only -?-3_1.jpg stands for a plain name whose file is absent.
    const char* refused[] = {"-?-4_0.jpg",
                             "-?-../channel4/4_0.jpg",
                             "-?-3_0.jpg/../../secret.jpg",
                             "-?-/etc/passwd",
                             "3_0.jpg",
                             "file:///etc/passwd",
                             "/etc/passwd",
                             "../secret.jpg",
                             "-?-3_1.jpg",
                             "qrc:/something.png"};
    for (const char* reference : refused) {
        SCOPED_TRACE(reference);
        EXPECT_TRUE(Refused(view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(reference)))));
    }
    // Style sheets and documents are never loaded, not even from the channel folder.
    EXPECT_TRUE(Refused(view.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("-?-3_0.jpg")))));
    EXPECT_TRUE(Refused(view.loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("/etc/passwd")))));

    // Without a channel shown no stored picture is shown.
    view.setImageFolder({});
    EXPECT_TRUE(Refused(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("-?-3_0.jpg")))));

    // A page of several channels shows the pictures of those channels, each from its own folder.
    WriteBytes(folder.path() / "channel5" / "5_0.jpg", picture);
    // The list takes the place of the empty folder set above, and -?-4_0.jpg, refused while only
    // channel3 was shown, now loads.
    view.setImageFolders({channel, folder.path() / "channel4"});
    for (const char* shown : {"-?-3_0.jpg", "-?-4_0.jpg"})
        EXPECT_EQ(Shown(view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(shown)))),
                  QImage::fromData(picture))
            << shown;
    // 5_0.jpg exists, but channel5 is not in the list, so neither its plain name nor a path
    // climbing out of a listed folder may reach it.
    for (const char* reference : {"-?-5_0.jpg", "-?-../channel5/5_0.jpg", "-?-3_0.jpg/../../secret.jpg"})
        EXPECT_TRUE(Refused(view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(reference)))))
            << reference;
}

// What a page names is asked of the document as the viewer asks it while laying the page out: nothing
// outside the shown channel's folder is read, and there only a regular file within the picture limit.
TEST_F(HtmlViewTest, PagesNeverReadFilesOutsideTheChannelFolderNorDevicesNorPipes) {
    // A low limit keeps the oversized cases small: 1001 bytes is just one too many. The valid
    // picture has to stay below 1000, which is asserted, or the cases that should show it would
    // fail for the wrong reason.
    ASSERT_TRUE(SetDword(RegistryRoot::LocalMachine, kProgramKey, kPictureSizeLimitValue, 1000));
    TempDir folder;
    const auto channel = folder.path() / "channel3";
    const QByteArray picture = PngBytes();
    ASSERT_LT(picture.size(), 1000);
    const auto outside = folder.path() / "outside.png";
    WriteBytes(outside, picture);
    WriteBytes(channel / "3_0.jpg", picture);
    // Nobody writes to this pipe, so opening it for reading in the usual way would block, and the
    // test would hang rather than fail. Reading the device linked below would never come to an
    // end.
    ASSERT_EQ(mkfifo((channel / "3_1.jpg").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", channel / "3_2.jpg");
    // The target is a valid picture within the limit, which leaves its place outside the folder as
    // the only reason to refuse the link.
    std::filesystem::create_symlink(outside, channel / "3_3.jpg");
    std::filesystem::create_directory(channel / "3_4.jpg");
    WriteBytes(channel / "3_5.jpg", QByteArray(1001, 'x'));
    const auto fifo = folder.path() / "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Relative names are taken from the working folder when nothing refuses them.
    const auto relative = std::filesystem::relative(outside, std::filesystem::current_path()).string();

    struct Case {
        std::string name;
        bool shown;
    };
    // The first two are the only names that show a picture. The inline data of the third decodes
    // to 1001 bytes, one over the limit. The long run of ../ may climb further than needed,
    // because going up from the root stays at the root.
    const Case cases[] = {
        {"-?-3_0.jpg", true},
        {"data:image/png;base64," + picture.toBase64().toStdString(), true},
        {"data:image/png;base64," + QByteArray(1001, 'x').toBase64().toStdString(), false},
        {"file://" + outside.string(), false},
        {outside.string(), false},
        {relative, false},
        {"../../../../../../../.." + outside.string(), false},
        {"file://" + fifo.string(), false},
        {fifo.string(), false},
        {"file:///dev/zero", false},
        {"/dev/zero", false},
        {"-?-3_1.jpg", false}, // a pipe
        {"-?-3_2.jpg", false}, // a link to a device
        {"-?-3_3.jpg", false}, // a link out of the folder
        {"-?-3_4.jpg", false}, // a folder
        {"-?-3_5.jpg", false}, // over the limit
    };
    HtmlView view;
    view.setImageFolder(channel);
    view.showPage(u"<p>page</p>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl name(QString::fromStdString(c.name));
        // Asking the document, not the view, also covers the document's own search for a name,
        // which would start if the view gave no answer.
        const QVariant loaded = view.document()->resource(QTextDocument::ImageResource, name);
        EXPECT_EQ(!Refused(loaded), c.shown);
        // Style sheets are never loaded from anywhere.
        EXPECT_TRUE(
            view.document()->resource(QTextDocument::StyleSheetResource, name).toByteArray().isEmpty());
    }
    // A whole page naming them shows and leaves the window responsive.
    view.showPage(u"<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head><body><img src=\"/dev/zero\">"
                  u"<img src=\"" + QString::fromStdString(fifo.string()).toStdU16String() +
                  u"\"><img src=\"-?-3_1.jpg\">end</body></html>");
    // The final check is reached only if none of the names blocked the layout, and the trailing
    // word shows that the text behind the pictures was kept.
    view.resize(200, 200);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.toPlainText().endsWith(QStringLiteral("end")));
}

TEST_F(HtmlViewTest, APageShowsItsStoredPicture) {
    TempDir folder;
    const auto channel = folder.path() / "channel7";
    WriteBytes(channel / "7_2.jpg", PngBytes());
    HtmlView view;
    view.resize(200, 200);
    view.setImageFolder(channel);
    // This page arrives through the fragment calls, the later ones through showPage, so stored
    // pictures are checked on both ways in.
    view.addText(u"<p>before <img src=\"-?-7_2.jpg\"> after</p>");
    view.endOfSource();
    view.show();
    QCoreApplication::processEvents();
    const QVariant loaded =
        view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("-?-7_2.jpg")));
    EXPECT_FALSE(Refused(loaded));
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("after")));

    // A picture missing when a page was shown is there when the page is shown again after it came.
    const QUrl later(QStringLiteral("-?-7_3.jpg"));
    view.showPage(u"<img src=\"-?-7_3.jpg\">");
    QCoreApplication::processEvents();
    // Asking now gives the document a chance to keep the refusal under this name. The second
    // showPage has to make it ask again, or the picture written in between would stay hidden.
    EXPECT_TRUE(Refused(view.document()->resource(QTextDocument::ImageResource, later)));
    WriteBytes(channel / "7_3.jpg", PngBytes());
    view.showPage(u"<img src=\"-?-7_3.jpg\">");
    QCoreApplication::processEvents();
    EXPECT_FALSE(Refused(view.document()->resource(QTextDocument::ImageResource, later)));
}

// The sizes the pictures of the page are drawn at, in document order.
std::vector<QSizeF> PictureSizes(const QTextDocument& document) {
    std::vector<QSizeF> sizes;
    // The sizes come from the image formats, not from the layout, so the view has to write the
    // fitted size there. Neighbouring characters of one format share a fragment, so equal pictures
    // side by side would give one entry; the tests put each picture in its own paragraph.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isImageFormat())
                sizes.emplace_back(format.toImageFormat().width(), format.toImageFormat().height());
        }
    }
    return sizes;
}

TEST_F(HtmlViewTest, PicturesWiderThanTheViewAreScaledDownToItsWidthAndNeverUp) {
    TempDir folder;
    const auto channel = folder.path() / "channel7";
    WriteBytes(channel / "7_0.jpg", PngBytes(800, 200));
    WriteBytes(channel / "7_1.jpg", PngBytes(40, 30));
    HtmlView view;
    // A vertical scroll bar would take width from the viewport and change the size the pictures
    // are fitted to.
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(300, 600);
    view.show();
    view.setImageFolder(channel);
    // Its own size, the page's size for it, a width alone, and a small picture.
    view.showPage(u"<p><img src=\"-?-7_0.jpg\"></p><p><img src=\"-?-7_0.jpg\" width=\"1000\" height=\"100\"></p>"
                  u"<p><img src=\"-?-7_0.jpg\" width=\"400\"></p><p><img src=\"-?-7_1.jpg\"></p>");
    QCoreApplication::processEvents();
    // The usable width is the viewport less the margin on both sides. With a viewport of 300 and a
    // margin of 4 it would be 292, and the 800 by 200 picture would become 292 by 73.
    const qreal text = view.viewport()->width() - 2 * view.document()->documentMargin();
    const std::vector<QSizeF> fitted = PictureSizes(*view.document());
    ASSERT_EQ(fitted.size(), 4u);
    EXPECT_EQ(fitted[0], QSizeF(text, text * 200 / 800));
    EXPECT_EQ(fitted[1], QSizeF(text, text * 100 / 1000));
    // The page gives only a width of 400, so the height follows the picture's own ratio, 400 * 200
    // / 800 = 100, before the result is fitted to the view.
    EXPECT_EQ(fitted[2], QSizeF(text, text * 100 / 400));
    EXPECT_EQ(fitted[3], QSizeF(40, 30));
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

    // A wider view gives the pictures back their size, and no more.
    view.resize(1200, 600);
    QCoreApplication::processEvents();
    const std::vector<QSizeF> wide = PictureSizes(*view.document());
    ASSERT_EQ(wide.size(), 4u);
    // Fitting has to start again from the sizes the page and the pictures give. Starting from the
    // sizes already shrunk for the narrow view would leave them small here.
    EXPECT_EQ(wide[0], QSizeF(800, 200));
    EXPECT_EQ(wide[1], QSizeF(1000, 100));
    EXPECT_EQ(wide[2], QSizeF(400, 100));
    EXPECT_EQ(wide[3], QSizeF(40, 30));
}

// Web pictures come from the cache after the page is shown: each takes its place at its own size (or the
// page's), fitted to the view, while the rest of the page stays laid out as it was.
TEST_F(HtmlViewTest, WebPicturesThatComeLaterTakeTheirPlacesWithoutTheRestOfThePageLaidOutAgain) {
    LocalServer site;
    // The path itself sets the size of the picture served: /40x30.png gives one of 40 by 30. The
    // expected sizes can therefore be read off the addresses in the page.
    site.server().Get(R"(/(\d+)x(\d+)\.png)", [](const httplib::Request& request, httplib::Response& response) {
        const QByteArray png = PngBytes(std::stoi(request.matches[1]), std::stoi(request.matches[2]));
        response.set_content(png.toStdString(), "image/png");
    });
    site.start();
    TempDir cacheFolder;
    RemoteImageCache cache(cacheFolder.path(), std::nullopt);
    // The view is given a pointer to the cache, which is declared earlier and so outlives it.
    HtmlView view(nullptr, &cache);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(300, 600);
    view.show();
    const std::u16string small = site.url("/40x30.png");
    const std::u16string wide = site.url("/800x200.png");
    view.showPage(u"<p>before</p><p><img src=\"" + small + u"\"></p><p><img src=\"" + wide + u"\"></p><p><img src=\"" +
                  wide + u"\" height=\"50\"></p><p>after</p>");
    QCoreApplication::processEvents();
    // Meanwhile an empty picture of one pixel stands in, in the page's size where it gives one.
    EXPECT_EQ(PictureSizes(*view.document()), (std::vector<QSizeF>{{1, 1}, {1, 1}, {50, 50}}));
    // A picture counts as one character in the plain text and a paragraph break as another, so
    // this index is also a position in the document.
    const int after = static_cast<int>(view.toPlainText().indexOf(QStringLiteral("after")));
    QTextCursor kept(view.document());
    // A cursor moves when text before it is inserted or removed, and loses its place when the page
    // is set anew. It stays put only if the arriving pictures change nothing but formats.
    kept.setPosition(after);

    const qreal text = view.viewport()->width() - 2 * view.document()->documentMargin();
    const std::vector<QSizeF> shown{{40, 30}, {text, text * 200 / 800}, {200, 50}};
    // Waits up to about five seconds (100 times 50 ms) and stops once the sizes match. After a
    // timeout the check below reports the sizes actually reached.
    for (int wait = 0; wait < 100 && PictureSizes(*view.document()) != shown; ++wait)
        QTest::qWait(50);
    EXPECT_EQ(PictureSizes(*view.document()), shown);
    EXPECT_EQ(kept.position(), after);
    EXPECT_EQ(view.toPlainText().indexOf(QStringLiteral("after")), after);
}

TEST_F(HtmlViewTest, FragmentsMakeOnePageAndTheNextPageReplacesIt) {
    HtmlView view;
    view.addText(u"<b>first</b>");
    view.addText(u" page");
    view.endOfSource();
    // Read without processing events, so the page has to be complete when endOfSource returns. The
    // next addText then starts a new page instead of adding to this one.
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first page"));
    view.addText(u"second");
    view.endOfSource();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("second"));
    view.clearPage();
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

TEST_F(HtmlViewTest, ArrowKeysScrollInsideThePageAndMoveToOtherItemsAtItsEdges) {
    HtmlView view;
    view.resize(200, 100);
    view.show();
    QString tall;
    for (int line = 0; line < 60; ++line)
        tall += QStringLiteral("line %1<br />").arg(line);
    view.showPage(tall.toStdU16String());
    QCoreApplication::processEvents();
    QSignalSpy commands(&view, &HtmlView::command);
    QScrollBar* bar = view.verticalScrollBar();
    // The page must be taller than the view. Otherwise top and bottom would be the same place, and
    // Down could not scroll without leaving the page.
    ASSERT_GT(bar->maximum(), 0);

    // The bar is still at the top, so Up has nowhere to scroll and sends 104. Down then has room,
    // so it scrolls and sends nothing; only at the bottom does it send 105.
    QTest::keyClick(&view, Qt::Key_Up);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.takeFirst().at(0).toInt(), 104);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(commands.count(), 0);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(bar->maximum());
    QTest::keyClick(&view, Qt::Key_Down);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.takeFirst().at(0).toInt(), 105);

    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Right);
    // The commands are left in the spy here, so their order is checked along with their values.
    ASSERT_EQ(commands.count(), 3);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 106);
    EXPECT_EQ(commands.at(1).at(0).toInt(), 102);
    EXPECT_EQ(commands.at(2).at(0).toInt(), 103);
}

// A long page is laid out as far as the reader scrolls: scrolling to the end brings every slice, in order,
// with the page's style sheet; a page shown meanwhile drops the slices not taken.
TEST_F(HtmlViewTest, ASlicedPageGrowsAsTheReaderScrollsAndANewPageDropsTheRest) {
    HtmlView view;
    view.resize(200, 100);
    view.show();
    constexpr int kSlices = 300;
    int taken = 0;
    // Each call hands over one slice and returns true, even the call that also ends the page;
    // false comes only when nothing is left. The counter is held by reference, so it tells the
    // test how many slices the view has asked for.
    const auto source = [&taken](PageSink& sink) {
        if (taken == kSlices)
            return false;
        if (taken == 0)
            sink.addText(u"<style type=\"text/css\">p{color:#123456;}</style>");
        const std::u16string text = u"<p>slice " + QString::number(taken).toStdU16String() + u"</p>";
        sink.addText(text);
        if (++taken == kSlices)
            sink.endOfSource();
        return true;
    };
    view.showSlicedPage(source);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(view.pageHasMore());
    // Fewer than 75 of the 300 slices after twenty turns shows that the view does not fetch the
    // whole page ahead of the reader.
    EXPECT_LT(taken, kSlices / 4);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);

    QSignalSpy commands(&view, &HtmlView::command);
    QScrollBar* bar = view.verticalScrollBar();
    // The end moves as slices are added, so each turn scrolls to the new maximum. The bound of
    // 3000 turns keeps a view that stops growing from looping forever.
    for (int turn = 0; turn < 10 * kSlices && view.pageHasMore(); ++turn) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(view.pageHasMore());
    EXPECT_EQ(taken, kSlices);
    QString expected;
    for (int slice = 0; slice < kSlices; ++slice)
        expected += QStringLiteral("slice %1\n").arg(slice);
    EXPECT_EQ(view.toPlainText().trimmed(), expected.trimmed());
    // The style sheet holds in the last slice as in the first.
    QTextCursor last(view.document());
    last.movePosition(QTextCursor::End);
    // The format read is that of the character before the cursor, so one step back from the end
    // places it inside the text of the last slice.
    last.movePosition(QTextCursor::PreviousCharacter);
    EXPECT_EQ(last.charFormat().foreground().color(), QColor(0x12, 0x34, 0x56));
    // With no slices left, the bottom of the bar is the real end of the page, and Down sends 105
    // as on an ordinary page.
    bar->setValue(bar->maximum());
    QTest::keyClick(&view, Qt::Key_Down);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.takeFirst().at(0).toInt(), 105);

    // Resetting the counter lets the same source start again from its first slice.
    taken = 0;
    view.showSlicedPage(source);
    ASSERT_TRUE(view.pageHasMore());
    // Slices taken while the page was being shown are allowed. The count must not rise once
    // another page has replaced it, even with the bar at its end and twenty turns of events.
    const int before = taken;
    view.showPage(u"other page");
    bar->setValue(bar->maximum());
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(taken, before);
    EXPECT_FALSE(view.pageHasMore());
    EXPECT_EQ(view.toPlainText(), QStringLiteral("other page"));
}

TEST_F(HtmlViewTest, TextSizesGrowFromSmallestToLargest) {
    HtmlView view;
    // Starting from 0 also requires the smallest size to be a positive point size. A font set in
    // pixels would report -1 and fail.
    double previous = 0;
    for (int size = 0; size <= 4; ++size) {
        view.setTextSize(size);
        EXPECT_GT(view.font().pointSizeF(), previous);
        previous = view.font().pointSizeF();
    }
    // A size above the range is held at the largest, so 9 becomes 4.
    view.setTextSize(9);
    EXPECT_EQ(view.textSize(), 4);
}

TEST_F(HtmlViewTest, LinksStartXdgOpenWithTheAddressAloneWhenNoBrowserIsRegistered) {
    const StandInOpener opener;
    // The quotes, the space and the $(...) would be split or expanded by a shell. Arriving as a
    // single argument shows that the address is handed over whole. The comparison goes through
    // QUrl because these characters may be percent-encoded on the way.
    const QString address = QStringLiteral("http://example.com/a?b=1&c=\"d\";$(touch /tmp/x)");
    ASSERT_TRUE(OpenLink(QUrl(address)));
    const auto arguments = opener.arguments();
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(QUrl(QString::fromStdString(arguments[0])), QUrl(address));
}

TEST_F(HtmlViewTest, TheRegisteredBrowserIsStartedWithoutItsOptions) {
    // The space in the program's name means the registered command has to be read by its quotes;
    // cutting at the first space would give a wrong path.
    const StandInOpener browser("my browser");
    ASSERT_TRUE(SetString(RegistryRoot::ClassesRoot, u"http\\Shell\\Open\\Command", u"Default",
                          u"\"" + browser.program().u16string() + u"\" --new-window \"%1\""));
    EXPECT_EQ(BrowserProgram(), QString::fromStdString(browser.program().string()));
    // The escapes must arrive as written: a decoded %26 would become an & that starts a new mail
    // field, and %0A would become a line break.
    ASSERT_TRUE(OpenLink(QUrl(QStringLiteral("mailto:?body=a%26b%3A%0Ahttp%3A%2F%2Fx"))));
    const auto arguments = browser.arguments();
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0], "mailto:?body=a%26b%3A%0Ahttp%3A%2F%2Fx");
}

TEST_F(HtmlViewTest, OnlyWebAndMailAddressesAreOpened) {
    const StandInOpener opener;
    // Local files, scripts, other schemes, stored picture names and an empty address are all
    // turned down. So is --help, which a program could take for an option instead of an address.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "-?-1_0.jpg", "ftp://x/", "",
                                "--help", "data:text/html,x"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(OpenLink(QUrl(QString::fromLatin1(address))));
    }
    // Looked at after the whole loop, so a start caused by any of the addresses above would show
    // up here.
    EXPECT_TRUE(opener.arguments(300).empty());
    // An upper-case scheme is accepted too, since QUrl turns schemes into lower case.
    for (const char* address : {"http://a/", "HTTPS://a/", "mailto:x@y"})
        EXPECT_TRUE(IsOpenableLink(QUrl(QString::fromLatin1(address)))) << address;
}

TEST_F(HtmlViewTest, ClickingALinkOpensItInTheBrowserAndTheViewStays) {
    const StandInOpener opener;
    HtmlView view;
    view.resize(300, 200);
    view.showPage(u"<A href=\"http://example.com/story\">Read More Online...</A>");
    view.show();
    QCoreApplication::processEvents();
    // The signal is emitted directly, so the test does not depend on where the link is laid out.
    emit view.anchorClicked(QUrl(QStringLiteral("http://example.com/story")));
    const auto arguments = opener.arguments();
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0], "http://example.com/story");
    // A text browser left to follow the link itself would replace the page, so the text still
    // being there shows that the view did not navigate.
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Read More Online...")));
}

} // namespace
