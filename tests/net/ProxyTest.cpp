#include "DeviceRootFixture.h"
#include "LocalServer.h"
#include "TinyProxy.h"
#include "net/Connection.h"
#include "net/HttpFetcher.h"
#include "registry/Registry.h"
#include "store/StorageLocation.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProxyUser = "feeder";
constexpr const char* kProxyPassword = "s3cret";

// Requests through a real proxy that wants a user name and password.
class ProxyTest : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        if (!proxy.installed())
            GTEST_SKIP() << "tinyproxy is not installed";
        ASSERT_TRUE(proxy.listening());
        origin.server().Get("/feed.xml",
                            [this](const httplib::Request& request, httplib::Response& response) {
                                via = request.get_header_value("Via");
                                response.set_content("<rss/>", "text/xml");
                            });
        origin.start();
    }

    ProxyConfig proxyWith(std::u16string user, std::u16string password) const {
        return ProxyConfig{u"127.0.0.1", proxy.port(), std::move(user), std::move(password)};
    }
    fs::path target() const { return dir / "channel.xml"; }

    TinyProxy proxy{kProxyUser, kProxyPassword};
    LocalServer origin;
    std::string via; // the Via header of the last request the origin served
    TempDir dir;
};

TEST_F(ProxyTest, WithItsCredentialsTheDocumentComesThroughTheProxy) {
    HttpFetcher fetcher(proxyWith(u"feeder", u"s3cret"));
    fetcher.setTestUrl(origin.url("/feed.xml"));
    EXPECT_EQ(fetcher.download(origin.url("/feed.xml"), u"", u"", target()), DownloadResult::Done);
    EXPECT_EQ(ReadFileBytes(target()), "<rss/>");
    EXPECT_NE(via.find("tinyproxy"), std::string::npos) << via;

    EXPECT_EQ(checkConnection(fetcher, true), ConnectionCheck::Connected);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProxyTest, WithoutCredentialsTheProxyRefusesAndTheUserIsToldOnce) {
    HttpFetcher fetcher(proxyWith(u"", u""));
    fetcher.setTestUrl(origin.url("/feed.xml"));
    WriteFileBytes(target(), "earlier document");
    EXPECT_EQ(fetcher.download(origin.url("/feed.xml"), u"", u"", target()),
              DownloadResult::ConnectionFailed);
    EXPECT_EQ(ReadFileBytes(target()), "earlier document");

    EXPECT_EQ(checkConnection(fetcher, false), ConnectionCheck::NotConnected);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(checkConnection(fetcher, true), ConnectionCheck::NotConnected);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, kProxyErrorText);
    EXPECT_EQ(messages()[0].caption, u"feedVolta");
    EXPECT_EQ(messages()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(via.empty());
}

TEST_F(ProxyTest, WithAWrongPasswordTheDocumentNeverComes) {
    HttpFetcher fetcher(proxyWith(u"feeder", u"guessed"));
    const DownloadResult result = fetcher.download(origin.url("/feed.xml"), u"", u"", target());
    // A proxy answers 407; tinyproxy answers a wrong password with its own 401 page, which is stored
    // like any error page. Either way the origin is never asked.
    EXPECT_TRUE(result == DownloadResult::ConnectionFailed || result == DownloadResult::Done);
    EXPECT_TRUE(via.empty());
    EXPECT_NE(ReadFileBytes(target()), "<rss/>");
}

// An https address is reached through a tunnel the proxy opens: with the right password the tunnel
// opens and the untrusted certificate fails the download; with a wrong one the tunnel is refused.
TEST_F(ProxyTest, AnHttpsAddressGoesThroughATunnelThatOnlyItsCredentialsOpen) {
    const auto certificate = MakeSelfSignedCertificate(dir.path());
    ASSERT_TRUE(certificate) << "the openssl tool is needed";
    LocalServer secure(
        std::make_unique<httplib::SSLServer>(certificate->certificate.c_str(), certificate->key.c_str()),
        "https");
    secure.start();

    HttpFetcher admitted(proxyWith(u"feeder", u"s3cret"));
    EXPECT_EQ(admitted.download(secure.url("/"), u"", u"", target()), DownloadResult::Failed);
    HttpFetcher refused(proxyWith(u"feeder", u"guessed"));
    EXPECT_EQ(refused.download(secure.url("/"), u"", u"", target()), DownloadResult::ConnectionFailed);
    EXPECT_FALSE(fs::exists(target()));
}

} // namespace
} // namespace fv
