#include "net/ItemImageDownloads.h"

#include "LocalServer.h"
#include "TempDir.h"
#include "feed/RssReader.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>

namespace fv {
namespace {

namespace fs = std::filesystem;

// A site serving pictures on 127.0.0.1: /a.jpg, /b.png and /c.gif answer with their own bytes,
// /cancelling.jpg sets the refresh's cancel byte before it answers. Every request is counted.
class ItemImageDownloadsTest : public testing::Test {
  protected:
    ItemImageDownloadsTest() {
        for (const char* name : {"/a.jpg", "/b.png", "/c.gif"}) {
            // The body repeats the path asked for, so a stored file tells which address it came
            // from. name points to a string literal, so the copied pointer stays valid after the
            // loop.
            server_.server().Get(name, [this, name](const httplib::Request&, httplib::Response& response) {
                ++requests_;
                response.set_content(std::string("picture ") + name, "image/jpeg");
            });
        }
        server_.server().Get("/cancelling.jpg", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            // The flag is raised before the body is sent, so the fetcher can meet it while this
            // transfer is still under way.
            cancel_ = true;
            response.set_content(std::string(64 * 1024, 'x'), "image/jpeg");
        });
        server_.start();
        fs::create_directories(folder_);
        fetcher_.setCancelFlag(&cancel_);
    }

    std::u16string url(std::string_view target) const { return server_.url(target); }
    std::u16string load(std::u16string text) {
        // loadItemImages rewrites its argument in place. Taking the text by value leaves the
        // caller's original untouched for comparison.
        loadItemImages(text, folder_, pool_);
        return text;
    }
    std::string picture(std::string_view name) const {
        const fs::path path = folder_ / name;
        // A missing file gives a readable marker instead of an exception, so a failed comparison
        // says that nothing was stored.
        return fs::exists(path) ? ReadFileBytes(path) : "(none)";
    }
    std::size_t pictureCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    LocalServer server_;
    std::atomic<int> requests_ = 0;
    std::atomic<bool> cancel_ = false;
    HttpFetcher fetcher_;
    // The pool is built on fetcher_, and folder_ on dir_, so both must stay declared after what
    // they use: members are initialised in the order of declaration.
    DownloadPool pool_{fetcher_, 8, kDownloadsPerHost};
    TempDir dir_;
    // The digits after "channel" return in the picture names: folder channel7 gives files such as
    // 7_0.jpg and references such as -?-7_0.jpg.
    fs::path folder_ = dir_ / "channel7";
};

TEST_F(ItemImageDownloadsTest, APictureIsStoredAndItsAddressBecomesTheReferenceInPlace) {
    const std::u16string address = url("/a.jpg");
    const std::u16string text = u"<p><img src=\"" + address + u"\" alt=\"A\"> text</p>";
    const std::u16string loaded = load(text);

    EXPECT_EQ(picture("7_0.jpg"), "picture /a.jpg");
    // The closing quote follows the reference; the characters the address freed are spaces.
    const std::u16string spaces(address.size() - std::u16string_view(u"-?-7_0.jpg").size(), u' ');
    // An address of 28 characters, for example, gives way to a reference of 10, so 18 spaces
    // follow the closing quote and the text keeps its length.
    EXPECT_EQ(loaded, u"<p><img src=\"-?-7_0.jpg\"" + spaces + u" alt=\"A\"> text</p>");
    EXPECT_EQ(loaded.size(), text.size());
}

TEST_F(ItemImageDownloadsTest, PicturesTakeTheNextFreeNumbersAcrossCalls) {
    // Covers a single-quoted and an unquoted address. The 10 is the length of "-?-7_0.jpg", and a
    // picture gets the .jpg ending even when its address ends in .png.
    EXPECT_EQ(load(u"<img src='" + url("/a.jpg") + u"'><br><img width=1 src=" + url("/b.png") + u" >"),
              u"<img src='-?-7_0.jpg'" + std::u16string(url("/a.jpg").size() - 10, u' ') +
                  u"><br><img width=1 src=-?-7_1.jpg" + std::u16string(url("/b.png").size() - 10, u' ') +
                  u" >");
    // 22 characters reach just past the reference: 10 for the tag up to the quote, 10 for the
    // reference, the closing quote and the first filling space.
    EXPECT_EQ(load(u"<img src=\"" + url("/c.gif") + u"\">").substr(0, 22), u"<img src=\"-?-7_2.jpg\" ");
    EXPECT_EQ(picture("7_0.jpg"), "picture /a.jpg");
    EXPECT_EQ(picture("7_1.jpg"), "picture /b.png");
    EXPECT_EQ(picture("7_2.jpg"), "picture /c.gif");
}

TEST_F(ItemImageDownloadsTest, OnlyLowerCaseTagsAreRecognisedAndAnyNameEndingInSrcIsTheSource) {
    const std::u16string address = url("/a.jpg");
    for (const std::u16string& text :
         {u"<IMG SRC=\"" + address + u"\">", u"<IMG src=\"" + address + u"\">",
          u"<img SRC=\"" + address + u"\">", u"<image src=\"" + address + u"\">"}) {
        EXPECT_EQ(load(text), text);
    }
    // No request at all shows that the tags were not recognised, rather than that their downloads
    // failed.
    EXPECT_EQ(requests_, 0);
    EXPECT_EQ(pictureCount(), 0u);

    const std::u16string loaded = load(u"<img lowsrc=\"" + address + u"\">");
    EXPECT_TRUE(loaded.starts_with(u"<img lowsrc=\"-?-7_0.jpg\" "))
        << std::string(loaded.begin(), loaded.end());
    EXPECT_EQ(picture("7_0.jpg"), "picture /a.jpg");
}

TEST_F(ItemImageDownloadsTest, APictureThatCannotBeDownloadedKeepsItsAddress) {
    RefusingPort refused;
    // Two ways to fail: an address without scheme or host, and a port that refuses the connection.
    const std::u16string text = u"<img src=\"images/a.jpg\"><img src=\"http://127.0.0.1:" +
                                Ascii16(std::to_string(refused.port())) + u"/a.jpg\"> <img src=\"" +
                                url("/b.png") + u"\">";
    const std::u16string loaded = load(text);
    // The pictures after a failed one are still loaded, and take the first free number.
    const std::size_t last = text.rfind(u"<img");
    EXPECT_EQ(loaded.substr(0, last), text.substr(0, last));
    EXPECT_TRUE(loaded.substr(last).starts_with(u"<img src=\"-?-7_0.jpg\" "));
    // The number is 0 because the two failures before it used up none.
    EXPECT_EQ(picture("7_0.jpg"), "picture /b.png");
    EXPECT_EQ(pictureCount(), 1u);
}

TEST_F(ItemImageDownloadsTest, ACancelDuringADownloadLeavesTheTextAsBeforeIt) {
    const std::u16string first = u"<img src=\"" + url("/a.jpg") + u"\">";
    const std::u16string rest =
        u"<img src=\"" + url("/cancelling.jpg") + u"\"><img src=\"" + url("/b.png") + u"\">";
    const std::u16string loaded = load(first + rest);

    // The pictures of one text are asked for together, so the cancel may stop the first one too; from
    // the picture it stopped on the addresses stay, and nothing that came after is kept.
    const std::u16string kept = u"<img src=\"-?-7_0.jpg\"" + std::u16string(url("/a.jpg").size() - 10, u' ') + u">";
    // The cancelling picture was asked for; the first one reached the site only where it was kept, since a
    // cancel can stop it before its request is sent.
    EXPECT_TRUE(cancel_);
    if (loaded == kept + rest) {
        EXPECT_EQ(picture("7_0.jpg"), "picture /a.jpg");
        EXPECT_EQ(pictureCount(), 1u);
        EXPECT_GE(requests_, 2);
    } else {
        EXPECT_EQ(loaded, first + rest);
        EXPECT_EQ(pictureCount(), 0u);
    }
}

// The reference to a picture of a channel with a long number does not fit where a short address was: the
// text grows to take it, and the pictures after it are still found.
TEST_F(ItemImageDownloadsTest, AReferenceLongerThanTheAddressTakesItsPlace) {
    // This reference has 29 characters: 3 for the prefix, 20 digits and 6 for "_0.jpg". No filling
    // spaces are expected after it.
    folder_ = dir_ / "channel12345678901234567890";
    fs::create_directories(folder_);
    const std::u16string loaded =
        load(u"<img src=\"" + url("/a.jpg") + u"\" alt=\"x\"><img src='" + url("/b.png") + u"'>");
    EXPECT_EQ(
        loaded,
        u"<img src=\"-?-12345678901234567890_0.jpg\" alt=\"x\"><img src='-?-12345678901234567890_1.jpg'>");
    EXPECT_EQ(picture("12345678901234567890_1.jpg"), "picture /b.png");
}

TEST_F(ItemImageDownloadsTest, TheReadersLoadPicturesOfNewItemsThroughTheFetcher) {
    const std::u16string wideAddress = url("/a.jpg");
    const std::string address(wideAddress.begin(), wideAddress.end());
    // The tag is escaped inside the XML, so it becomes an img tag once the reader has decoded the
    // description.
    WriteFileBytes(folder_ / "channel.xml",
                   "<rss version=\"2.0\"><channel><title>t</title><item><title>i</title>"
                   "<description>&lt;img src=\"" +
                       address + "\"&gt;</description></item></channel></rss>");
    FetcherImageLoader loader(pool_);
    FeedReading reading;
    reading.loadImages = true;
    reading.loader = &loader;
    ASSERT_EQ(ReadRssDocument(folder_ / "channel.xml", reading), ReadOutcome::Accepted);

    FeedItemList items;
    LoadItemList(items, folder_ / itemfile::kNewItemsName);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(ReadItemDescription(folder_ / itemfile::kNewItemsName, items[0].descriptionOffset),
              u"<img src=\"-?-7_0.jpg\"" + std::u16string(address.size() - 10, u' ') + u">");
    EXPECT_EQ(picture("7_0.jpg"), "picture /a.jpg");

    // The loader has no flag of its own here: it answers from the byte the fetcher was given,
    // which it reaches through the pool.
    EXPECT_FALSE(loader.cancelled());
    cancel_ = true;
    EXPECT_TRUE(loader.cancelled());
}

} // namespace
} // namespace fv
