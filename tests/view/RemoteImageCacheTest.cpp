/*
 * Runs the image cache against a local HTTP server that counts its requests, with a temporary
 * folder as the disk store. A lookup returns at once, with bytes or empty, and a finished download
 * is announced by the arrived signal, so the tests look up, wait on a signal spy and look up
 * again. The request count tells a cached answer from a new download, and the folder's contents
 * show what was kept.
 */
#include "view/RemoteImageCache.h"

#include "LocalServer.h"
#include "TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QSignalSpy>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace fv;

// Encodes the same bytes for the same side, so a test can compare a cached picture with a fresh
// encoding instead of decoding it.
std::string Png(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class RemoteImageCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The number in the path sets the size: /pic1.png gives a side of 10 + 1 = 11, hence
        // Png(11) in the tests.
        server.server().Get(R"(/pic(\d+)\.png)",
                            [this](const httplib::Request& request, httplib::Response& response) {
                                // Handlers run on the server's threads while the test reads the
                                // count, so it is atomic.
                                ++requests;
                                response.set_content(Png(10 + std::stoi(request.matches[1])), "image/png");
                            });
        server.server().Get("/missing.png", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.status = 404;
            // The error has a body, so a cache that judged success by non-empty bytes alone would
            // store this page.
            response.set_content("<html>not here</html>", "text/html");
        });
        server.start();
    }

    QUrl address(const std::string& target) const {
        return QUrl(QString::fromStdU16String(server.url(target)));
    }

    // Asks for a picture until it is there (the first ask only starts its download).
    QByteArray fetched(RemoteImageCache& cache, const QUrl& url) {
        // The spy must exist before the lookup that may start the download, or an early signal
        // would be missed. Its wait also runs the event loop; after five seconds without a signal
        // the result stays empty.
        QSignalSpy arrived(&cache, &RemoteImageCache::arrived);
        QByteArray bytes = cache.lookup(url);
        if (bytes.isEmpty() && arrived.wait(5000))
            bytes = cache.lookup(url);
        return bytes;
    }

    LocalServer server;
    std::atomic<int> requests{0};
    TempDir folder;
};

TEST_F(RemoteImageCacheTest, APictureIsFetchedInTheBackgroundOnceAndThenServedFromDisk) {
    RemoteImageCache cache(folder.path(), std::nullopt);
    const QUrl url = address("/pic1.png");
    EXPECT_TRUE(cache.lookup(url).isEmpty());
    const QByteArray bytes = fetched(cache, url);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.toStdString(), Png(11));
    EXPECT_EQ(cache.lookup(url), bytes);
    // At least three lookups led to one request: asking again during the download starts no second
    // one.
    EXPECT_EQ(requests.load(), 1);
}

// The window's thread reads the cached file: what stands in a picture's place in the cache folder that is
// no picture the cache could have kept (a pipe, a file larger than any download) gives nothing at once.
TEST_F(RemoteImageCacheTest, ACachedFileThatIsNoStoredPictureIsNotRead) {
    RemoteImageCache cache(folder.path(), std::nullopt);
    const QUrl url = address("/pic1.png");
    ASSERT_FALSE(fetched(cache, url).isEmpty());
    // The stored file is named by the hex SHA-256 of the encoded address, with no extension.
    const auto cached = folder.path() / QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256)
                                            .toHex()
                                            .toStdString();
    ASSERT_TRUE(std::filesystem::exists(cached));

    std::filesystem::remove(cached);
    // Opening a pipe that has no writer blocks, so a lookup that simply opened the file would hang
    // here.
    ASSERT_EQ(mkfifo(cached.c_str(), 0600), 0);
    // The picture is fetched again in its place.
    QSignalSpy arrived(&cache, &RemoteImageCache::arrived);
    EXPECT_TRUE(cache.lookup(url).isEmpty());
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_EQ(cache.lookup(url).toStdString(), Png(11));

    std::filesystem::remove(cached);
    std::ofstream(cached, std::ios::binary) << Png(11);
    // The file still begins with a valid picture and is padded with zeros to 64 MiB, so only its
    // size can rule it out.
    std::filesystem::resize_file(cached, 64 * 1024 * 1024);
    EXPECT_TRUE(cache.lookup(url).isEmpty());
}

TEST_F(RemoteImageCacheTest, ErrorPagesAndUnreachableServersLeaveThePictureMissing) {
    RemoteImageCache cache(folder.path(), std::nullopt);
    QSignalSpy arrived(&cache, &RemoteImageCache::arrived);
    EXPECT_TRUE(cache.lookup(address("/missing.png")).isEmpty());
    RefusingPort refusing;
    EXPECT_TRUE(
        cache.lookup(QUrl(QStringLiteral("http://127.0.0.1:%1/x.png").arg(refusing.port()))).isEmpty());
    // With both failures silent, this waits the full 1.5 seconds.
    EXPECT_FALSE(arrived.wait(1500));
    EXPECT_TRUE(cache.lookup(address("/missing.png")).isEmpty());
    EXPECT_EQ(requests.load(), 1); // a failure is not asked for again at once
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // Only web addresses are fetched.
    EXPECT_TRUE(cache.lookup(QUrl(QStringLiteral("file:///etc/passwd"))).isEmpty());
}

TEST_F(RemoteImageCacheTest, AChangedProxyServesLaterPicturesAndRetriesThoseThatFailed) {
    RefusingPort deadProxy;
    RemoteImageCache cache(folder.path(), ProxyConfig{u"127.0.0.1", deadProxy.port(), u"", u""});
    QSignalSpy arrived(&cache, &RemoteImageCache::arrived);
    const QUrl url = address("/pic2.png");
    EXPECT_TRUE(cache.lookup(url).isEmpty());
    EXPECT_FALSE(arrived.wait(1000));
    // The server is reachable directly, so a count of zero shows the cache did not bypass its
    // proxy.
    EXPECT_EQ(requests.load(), 0);

    // Without this change the earlier failure would still hold back a new request.
    cache.setProxy(std::nullopt);
    EXPECT_EQ(fetched(cache, url).toStdString(), Png(12));
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(RemoteImageCacheTest, TheCacheKeepsToItsBoundDroppingTheOldestPictures) {
    const std::int64_t one = static_cast<std::int64_t>(Png(11).size());
    // Room for three and a half pictures: if one took 100 bytes, the bound would be 350 and six
    // would need about 600.
    RemoteImageCache cache(folder.path(), std::nullopt, 3 * one + one / 2);
    for (int k = 1; k <= 6; ++k)
        ASSERT_FALSE(fetched(cache, address("/pic" + std::to_string(k) + ".png")).isEmpty()) << k;
    std::int64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        total += static_cast<std::int64_t>(entry.file_size());
    EXPECT_LE(total, 3 * one + one / 2);
    // Rules out meeting the bound by emptying the folder.
    EXPECT_GT(total, 0);
}

} // namespace
