/*
 * Runs the fetcher against small servers in the same process and checks, after each kind of
 * transfer, the result, the reason for a failure and what is left on disk. A test registers its
 * handlers on the fixture's server, starts it, and then downloads into one target file; many write
 * an earlier document there first, so that a failed transfer which touches it shows. Server
 * handlers run on other threads than the test, so the tests of stalls, closing and cancelling
 * order the two sides with gates and with the fetcher's byte count. A last test turns application
 * settings into a proxy and needs no server.
 */
#include "net/HttpFetcher.h"

#include "LocalServer.h"
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <zlib.h>

namespace fv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A feed's type that the test server does not compress: the body of a stream that stalls must reach the
// client as it is sent, while a compressed stream comes only as the compressor flushes it.
constexpr const char* kUncompressedType = "application/rss+xml";

// Far more than the second the fetcher needs to let go: no test times the fetcher closely.
constexpr auto kGenerousBound = 10s;

// Waits until the condition holds, for a generous while at most.
template <class Condition> bool Eventually(Condition condition) {
    // The steady clock is used because a change of the system time must neither end the wait early
    // nor stretch it.
    const auto deadline = std::chrono::steady_clock::now() + kGenerousBound;
    while (!condition()) {
        // The condition is tested before the deadline, so it runs at least once, and a condition
        // that holds at once costs no sleep.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Members are destroyed in reverse order: the fetcher first, then the server, then the gate its
// handlers wait on, and the directory last. Keep the gate declared before the server, whose
// handlers refer to it.
class HttpFetcherTest : public testing::Test {
  protected:
    void SetUp() override {
        // The system's proxy settings would route the requests to 127.0.0.1 elsewhere.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            unsetenv(name);
        // The body names its status, so a stored file tells which answer it came from: /status/404
        // answers 404 with the 8 bytes "page 404". Several tests rely on this text and its length.
        local.server().Get(R"(/status/(\d+))",
                           [](const httplib::Request& request, httplib::Response& response) {
                               response.status = std::stoi(request.matches[1]);
                               response.set_content("page " + request.matches[1].str(), "text/html");
                           });
    }
    // Runs before the members are destroyed, so a handler still blocked in gate.wait() can return
    // before its server goes away. A test may have opened the gate already.
    void TearDown() override { gate.open(); }

    fs::path target() const { return dir / "channel.xml"; }
    // A body is written under this name first and becomes the target only when it is accepted. The
    // full disk test depends on the same suffix to redirect the writes.
    fs::path partialFile() const { return dir / "channel.xml.part"; }
    // Downloads without credentials and with the default kind, for which an error page is stored
    // like any other body.
    DownloadResult fetch(std::string_view path) {
        return fetcher.download(local.url(path), u"", u"", target());
    }

    TempDir dir;
    Gate gate;
    LocalServer local;
    HttpFetcher fetcher;
};

TEST_F(HttpFetcherTest, StoresTheBodyWhateverTheStatusCode) {
    local.start();
    for (const std::string status : {"200", "404", "500"}) {
        SCOPED_TRACE(status);
        // All three rounds use the same target, so from the second on the download must also
        // replace the file of the round before.
        EXPECT_EQ(fetch("/status/" + status), DownloadResult::Done);
        EXPECT_EQ(fetcher.lastResult(), DownloadResult::Done);
        EXPECT_EQ(ReadFileBytes(target()), "page " + status);
        EXPECT_FALSE(fs::exists(partialFile()));
    }
}

TEST_F(HttpFetcherTest, SendsAPlainGetWithItsAgentAndTheQueryIntact) {
    std::string seen;
    local.server().Get(R"(/.*)", [&](const httplib::Request& request, httplib::Response& response) {
        // request.target is the request line's address before the server decodes it, so the
        // percent escapes are compared as they were sent. A missing Authorization header reads as
        // an empty string, which is why the expected text ends in a bare separator.
        seen = request.method + " " + request.target + " | " + request.get_header_value("User-Agent") +
               " | " + request.get_header_value("Authorization");
        response.set_content("ok", "text/plain");
    });
    local.start();
    // Escapes already present stay single (%20 does not become %2520), a raw space becomes %20,
    // and other characters are escaped byte by byte in UTF-8: the first Cyrillic letter, U+043B,
    // is sent as %D0%BB.
    const struct {
        std::u16string path;
        std::string sent;
    } cases[] = {
        {u"/feed.xml?id=7&sort=new%20first", "/feed.xml?id=7&sort=new%20first"},
        {u"/my feed.xml?q=a b", "/my%20feed.xml?q=a%20b"},
        {u"/лента?тема=1", "/%D0%BB%D0%B5%D0%BD%D1%82%D0%B0?%D1%82%D0%B5%D0%BC%D0%B0=1"},
    };
    for (const auto& c : cases) {
        const std::u16string address = local.url("") + c.path;
        ASSERT_EQ(fetcher.download(address, u"", u"", target()), DownloadResult::Done);
        EXPECT_EQ(seen, "GET " + c.sent + " | feedVolta HTTP client | ");
    }
}

TEST_F(HttpFetcherTest, ReusesOneConnectionAndCountsEveryBody) {
    std::vector<int> clientPorts;
    local.server().Get("/a", [&](const httplib::Request& request, httplib::Response& response) {
        // The client's port identifies its TCP connection: a second connection open beside the
        // first would have another one.
        clientPorts.push_back(request.remote_port);
        response.set_content(std::string(3000, 'a'), "text/plain");
    });
    local.start();
    ASSERT_EQ(fetch("/a"), DownloadResult::Done);
    ASSERT_EQ(fetch("/a"), DownloadResult::Done);
    ASSERT_EQ(fetch("/status/404"), DownloadResult::Done);
    // The third request goes to the fixture's status handler, which records no port, so two
    // entries are expected. This has to be an assertion that stops the test, because the next line
    // indexes both.
    ASSERT_EQ(clientPorts.size(), 2u);
    EXPECT_EQ(clientPorts[0], clientPorts[1]);
    // The counter adds up over all downloads of one fetcher: 3000 + 3000 for the two bodies, and 8
    // for "page 404", error page or not.
    EXPECT_EQ(fetcher.bytesReceived(), 6000 + 8);
}

TEST_F(HttpFetcherTest, ARefusedConnectionLeavesAnEarlierFileAsItWas) {
    RefusingPort refusing;
    WriteFileBytes(target(), "earlier document");
    const std::string address = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/feed.xml";
    // A refused connection has its own result, apart from Failed, so a caller can tell an
    // unreachable host from other failures.
    EXPECT_EQ(fetcher.download(Ascii16(address), u"", u"", target()), DownloadResult::ConnectionFailed);
    EXPECT_EQ(ReadFileBytes(target()), "earlier document");
    EXPECT_FALSE(fs::exists(partialFile()));
}

TEST_F(HttpFetcherTest, AddressesThatCannotBeFetchedOverHttpFail) {
    WriteFileBytes(dir / "secret", "local file");
    // In order: no address at all, a bracketed IPv6 host that is never closed, and two well-formed
    // addresses whose schemes are not HTTP. None needs the server, which is why this test does not
    // start it.
    const std::u16string addresses[] = {
        u"",
        u"http://[::1",
        Ascii16("file://" + (dir / "secret").string()), // a feed's address never reads a local file
        u"ftp://127.0.0.1/feed.xml",
    };
    for (const auto& address : addresses) {
        EXPECT_EQ(fetcher.download(address, u"", u"", target()), DownloadResult::Failed);
        // No file was there to begin with, so any target found here would have been created by the
        // failed download, for instance as a copy of the secret.
        EXPECT_FALSE(fs::exists(target()));
    }
    EXPECT_EQ(fetcher.bytesReceived(), 0);
}

TEST_F(HttpFetcherTest, FollowsAtMostTenRedirects) {
    local.server().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int left = std::stoi(request.matches[1]);
        if (left == 0) {
            response.set_content("final document", "text/xml");
            return;
        }
        // Each hop counts down by one, so /hop/10 takes exactly ten redirects and eleven requests
        // to reach /hop/0. Even numbers answer 301 and odd ones 302, so both kinds must be
        // followed within a single chain.
        response.set_redirect("/hop/" + std::to_string(left - 1), left % 2 == 0 ? 301 : 302);
        // Redirects carry a body too; it must not end up in the file in place of the final
        // document.
        response.set_content("moved", "text/html");
    });
    local.start();
    EXPECT_EQ(fetch("/hop/10"), DownloadResult::Done);
    EXPECT_EQ(ReadFileBytes(target()), "final document");

    // The first download left its document here; without removing it, the check that the eleventh
    // redirect stores nothing would fail for the wrong reason.
    fs::remove(target());
    EXPECT_EQ(fetch("/hop/11"), DownloadResult::Failed);
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(HttpFetcherTest, SendsTheSiteCredentials) {
    local.server().Get("/private.xml", [](const httplib::Request& request, httplib::Response& response) {
        // "reader:sésame" in UTF-8
        if (request.get_header_value("Authorization") == "Basic cmVhZGVyOnPDqXNhbWU=") {
            response.set_content("members' feed", "text/xml");
            return;
        }
        // The refusal is an ordinary page to the fetcher, so a request without credentials still
        // ends in Done with "denied" in the file. The file's text is therefore what shows whether
        // the header was sent.
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"feeds\"");
        response.set_content("denied", "text/html");
    });
    local.start();
    EXPECT_EQ(fetcher.download(local.url("/private.xml"), u"reader", u"sésame", target()),
              DownloadResult::Done);
    EXPECT_EQ(ReadFileBytes(target()), "members' feed");
    // The next request of the same handle carries no credentials of the one before.
    EXPECT_EQ(fetch("/private.xml"), DownloadResult::Done);
    EXPECT_EQ(ReadFileBytes(target()), "denied");
}

TEST_F(HttpFetcherTest, CloseHandlesFromAnotherThreadEndsABodyThatStalls) {
    local.server().Get("/stalls.xml", [&](const httplib::Request&, httplib::Response& response) {
        // The 15 bytes go out at once, then the provider blocks on the gate: the client has an
        // open response with no end and no further data.
        response.set_chunked_content_provider(kUncompressedType, [&](size_t, httplib::DataSink& sink) {
            sink.write("<rss>first part", 15);
            gate.wait();
            sink.done();
            return true;
        });
    });
    local.start();
    // Runs on its own thread, since the download blocks this one. It waits for all 15 bytes to be
    // counted, because closing sooner would end the request before its body and so test another
    // case.
    auto closer = std::async(std::launch::async, [&] {
        if (Eventually([&] { return fetcher.bytesReceived() == 15; }))
            fetcher.closeHandles();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch("/stalls.xml"), DownloadResult::Done);
    // The gate is still shut at this point, so the download can only have returned because its
    // handle was closed, not because the server finished.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kGenerousBound);
    closer.get();
    // What came before the stall is kept; its reader decides whether it is usable.
    EXPECT_EQ(ReadFileBytes(target()), "<rss>first part");

    // Lets the stalled handler finish before the next request is made.
    gate.open();
    EXPECT_EQ(fetch("/status/200"), DownloadResult::Done); // a new handle serves the next request
    EXPECT_EQ(ReadFileBytes(target()), "page 200");
}

TEST_F(HttpFetcherTest, CloseHandlesFromAnotherThreadEndsARequestThatGetsNoAnswer) {
    // This gate belongs to the test body and is gone before TearDown opens the other one. The
    // handler must therefore be done with it before it waits on the fixture's gate, as it is.
    Gate arrived;
    local.server().Get("/silent.xml", [&](const httplib::Request&, httplib::Response& response) {
        arrived.open();
        gate.wait();
        response.set_content("too late", "text/xml");
    });
    local.start();
    WriteFileBytes(target(), "earlier document");
    auto closer = std::async(std::launch::async, [&] {
        // Closing waits until the server holds the request, so the handle is closed while the
        // client waits for an answer and not while it is still connecting.
        arrived.wait();
        fetcher.closeHandles();
    });
    const auto started = std::chrono::steady_clock::now();
    // Closing gives Failed here but Done for a body cut short: with no answer there is nothing to
    // keep, so the earlier document must survive.
    EXPECT_EQ(fetch("/silent.xml"), DownloadResult::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kGenerousBound);
    closer.get();
    EXPECT_EQ(ReadFileBytes(target()), "earlier document");
}

TEST_F(HttpFetcherTest, CancelDuringTheBodyDeletesThePartialFile) {
    local.server().Get("/endless.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(kUncompressedType, [](size_t, httplib::DataSink& sink) {
            // The provider never calls done(), so the body has no end of its own. It stops when a
            // write fails after the client has gone, and that result is handed back to the server.
            const std::string block(1024, 'x');
            std::this_thread::sleep_for(2ms);
            return sink.write(block.data(), block.size());
        });
    });
    local.start();
    std::atomic<bool> cancel{false};
    // The fetcher is given the flag's address, so the flag has to outlive the download that
    // watches it.
    fetcher.setCancelFlag(&cancel);
    auto canceller = std::async(std::launch::async, [&] {
        // The outcome of the wait is ignored on purpose: if the 8 blocks never arrive, the flag is
        // still set after the bound, and the endless download ends instead of hanging the test.
        Eventually([&] { return fetcher.bytesReceived() >= 8 * 1024; });
        cancel = true;
    });
    EXPECT_EQ(fetch("/endless.xml"), DownloadResult::Cancelled);
    canceller.get();
    // Unlike a closed handle, which keeps the part already received, a cancel must leave neither
    // the target nor the partial file.
    EXPECT_FALSE(fs::exists(target()));
    EXPECT_FALSE(fs::exists(partialFile()));
    // The count keeps what was read before the cancel; a block is counted only once it is written.
    EXPECT_GE(fetcher.bytesReceived(), 8 * 1024);
}

TEST_F(HttpFetcherTest, CancelWhileWaitingForTheAnswerStopsAtOnce) {
    Gate arrived;
    local.server().Get("/silent.xml", [&](const httplib::Request&, httplib::Response& response) {
        arrived.open();
        gate.wait();
        response.set_content("too late", "text/xml");
    });
    local.start();
    std::atomic<bool> cancel{false};
    fetcher.setCancelFlag(&cancel);
    auto canceller = std::async(std::launch::async, [&] {
        // The flag is set only after the request has reached the server, which then sends nothing.
        // The fetcher must notice it without any incoming data to wake it.
        arrived.wait();
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch("/silent.xml"), DownloadResult::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kGenerousBound);
    canceller.get();
    // The flag is still set, and cancelled() reports it after the download has returned.
    EXPECT_TRUE(fetcher.cancelled());
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(HttpFetcherTest, AnHttpsServerWithAnUntrustedCertificateFails) {
    const auto certificate = MakeSelfSignedCertificate(dir.path());
    // The result may be empty, and the next statement dereferences it, so the test has to stop
    // here when no certificate could be made.
    ASSERT_TRUE(certificate) << "the openssl tool is needed";
    // A second server beside the fixture's, which stays unstarted. It takes ownership of the TLS
    // server, and the scheme given here is the one its addresses must carry.
    LocalServer secure(
        std::make_unique<httplib::SSLServer>(certificate->certificate.c_str(), certificate->key.c_str()),
        "https");
    bool answered = false;
    secure.server().Get("/feed.xml", [&](const httplib::Request&, httplib::Response& response) {
        answered = true;
        response.set_content("<rss/>", "text/xml");
    });
    secure.start();
    WriteFileBytes(target(), "earlier document");
    EXPECT_EQ(fetcher.download(secure.url("/feed.xml"), u"", u"", target()), DownloadResult::Failed);
    // The result alone would not show when the transfer was refused. The handler never running
    // means that the request was not delivered over a connection whose certificate had failed the
    // check.
    EXPECT_FALSE(answered);
    EXPECT_EQ(ReadFileBytes(target()), "earlier document");
}

TEST_F(HttpFetcherTest, PicturesAndIconsAnsweredWithAnErrorAreNotStored) {
    local.start();
    // For these two kinds an error status is a failure with its own reason, whereas a document
    // with the same status is stored.
    for (const DownloadKind kind : {DownloadKind::Picture, DownloadKind::Icon}) {
        for (const std::string status : {"404", "500"}) {
            SCOPED_TRACE(status);
            // Written anew each round, because the 200 at the end of the round for pictures leaves
            // "page 200" in the target.
            WriteFileBytes(target(), "earlier picture");
            EXPECT_EQ(fetcher.download(local.url("/status/" + status), u"", u"", target(), kind),
                      DownloadResult::Failed);
            EXPECT_EQ(fetcher.lastFailure(), DownloadFailure::HttpError);
            EXPECT_EQ(fetcher.lastError(), "the server answered " + status);
            EXPECT_EQ(ReadFileBytes(target()), "earlier picture");
            EXPECT_FALSE(fs::exists(partialFile()));
        }
        // The same address pattern with a good status is stored, although its body is an HTML
        // page: the fetcher judges the status here, not the content.
        EXPECT_EQ(fetcher.download(local.url("/status/200"), u"", u"", target(), kind), DownloadResult::Done);
        EXPECT_EQ(ReadFileBytes(target()), "page 200");
    }
}

// Each kind has its own size limit; a body over it is refused whether its length is announced or not.
TEST_F(HttpFetcherTest, ABodyOverTheLimitOfItsKindIsStoppedAndLeavesNothing) {
    // The address chooses the body: /2001/sized sends 2001 bytes with their length announced in a
    // header, /2001/chunked would send them with no length, so the excess shows only while the
    // body is read.
    local.server().Get(R"(/(\d+)/(sized|chunked))",
                       [](const httplib::Request& request, httplib::Response& response) {
                           const std::string body(std::stoul(request.matches[1]), 'x');
                           if (request.matches[2] == "sized") {
                               response.set_content(body, "application/octet-stream");
                               return;
                           }
                           // The provider is called after this handler has returned, so it holds
                           // its own copy of the body instead of a reference.
                           response.set_chunked_content_provider("application/octet-stream",
                                                                 [body](size_t, httplib::DataSink& sink) {
                                                                     sink.write(body.data(), body.size());
                                                                     sink.done();
                                                                     return true;
                                                                 });
                       });
    local.start();
    // The limits are, in order, the bytes for a document, a picture and an icon, then the seconds
    // for a transfer. Three different sizes show that each kind is held to its own.
    HttpFetcher limited(std::nullopt, TransferLimits{2000, 1000, 100, 60});
    struct Case {
        DownloadKind kind;
        const char* path;
        bool stored;
        const char* error;
    };
    // A limit is the largest size still accepted: 2000 bytes are stored and 2001 refused for a
    // document, and likewise 1000 and 1001 for a picture.
    const Case cases[] = {
        {DownloadKind::Document, "/2000/sized", true, ""},
        {DownloadKind::Document, "/2001/sized", false, "larger than the limit of 2000 bytes"},
        {DownloadKind::Document, "/5000/chunked", false, "larger than the limit of 2000 bytes"},
        {DownloadKind::Picture, "/1000/chunked", true, ""},
        {DownloadKind::Picture, "/1001/chunked", false, "larger than the limit of 1000 bytes"},
        {DownloadKind::Icon, "/101/sized", false, "larger than the limit of 100 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WriteFileBytes(target(), "earlier");
        EXPECT_EQ(limited.download(local.url(c.path), u"", u"", target(), c.kind),
                  c.stored ? DownloadResult::Done : DownloadResult::Failed);
        EXPECT_EQ(limited.lastFailure(), c.stored ? DownloadFailure::None : DownloadFailure::TooLarge);
        EXPECT_EQ(limited.lastError(), c.error);
        // The expected size is read from the address: c.path + 1 skips the slash and the number
        // ends at the next one, so "/2000/sized" gives 2000. A refused body must leave the 7 bytes
        // of "earlier".
        EXPECT_EQ(ReadFileBytes(target()).size(), c.stored ? std::stoul(c.path + 1) : 7u);
        EXPECT_FALSE(fs::exists(partialFile()));
    }
    EXPECT_EQ(TransferLimits{}.bytesFor(DownloadKind::Document), 64 * 1024 * 1024);
}

// The time limit holds however the server spends it: sending a byte now and then, or nothing at all.
TEST_F(HttpFetcherTest, ATransferLongerThanTheTimeLimitIsStopped) {
    local.server().Get("/trickle.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(kUncompressedType, [&](size_t, httplib::DataSink& sink) {
            // One byte every 100 ms is about ten within the limit of one second. The connection is
            // never idle for long, so a limit on silence alone would not end this transfer.
            std::this_thread::sleep_for(100ms);
            return sink.write("x", 1);
        });
    });
    local.start();
    const SilentPort silent;
    // The sizes are 1 MiB each, far beyond what a trickle can deliver in a second, so only the
    // time limit of 1 second can stop the transfer.
    HttpFetcher limited(std::nullopt, TransferLimits{1 << 20, 1 << 20, 1 << 20, 1});
    for (const std::u16string& address : {local.url("/trickle.xml"), Ascii16(silent.url("/feed.xml"))}) {
        WriteFileBytes(target(), "earlier document");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(limited.download(address, u"", u"", target()), DownloadResult::Failed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, kGenerousBound);
        EXPECT_EQ(limited.lastFailure(), DownloadFailure::TooSlow);
        EXPECT_EQ(limited.lastError(), "the transfer took longer than the limit of 1 seconds");
        EXPECT_EQ(ReadFileBytes(target()), "earlier document");
        EXPECT_FALSE(fs::exists(partialFile()));
    }
}

TEST_F(HttpFetcherTest, AFailureSaysWhy) {
    // Redirects to itself, so the chain can end only at the redirect limit.
    local.server().Get("/loop", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/loop");
    });
    // The scheme has to be checked on each redirect as well as on the address asked for; otherwise
    // a server could point the fetcher at a local file.
    local.server().Get("/to-file", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });
    local.server().Get("/to-https", [&](const httplib::Request&, httplib::Response& response) {
        // A TLS handshake with a plain HTTP server fails.
        response.set_redirect("https://127.0.0.1:" + std::to_string(local.port()) + "/feed.xml");
    });
    local.start();
    const RefusingPort refused;
    // A file the disk refuses to hold: every write to /dev/full fails as on a full disk.
    ASSERT_TRUE(fs::exists("/dev/full"));
    const fs::path fullDisk = dir / "full" / "channel.xml";
    fs::create_directories(fullDisk.parent_path());
    // The fetcher opens the target's name plus ".part", and this link leads those writes to the
    // device. A separate directory keeps the link out of the way of the other cases, whose target
    // has the same file name.
    fs::create_symlink("/dev/full", fullDisk.string() + ".part");
    struct Case {
        std::u16string address;
        fs::path target;
        DownloadResult result;
        DownloadFailure failure;
        const char* error;
    };
    // The last column is only a fragment of the expected message.
    const Case cases[] = {
        {local.url("/loop"), target(), DownloadResult::Failed, DownloadFailure::Other, "redirects"},
        {local.url("/to-file"), target(), DownloadResult::Failed, DownloadFailure::Other,
         "only http and https addresses are fetched"},
        {local.url("/to-https"), target(), DownloadResult::Failed, DownloadFailure::Other,
         "the secure connection failed"},
        {Ascii16(refused.url("/feed.xml")), target(), DownloadResult::ConnectionFailed,
         DownloadFailure::Unreachable, "Failed to connect"},
        {local.url("/status/200"), fullDisk, DownloadResult::Failed, DownloadFailure::WriteFailed,
         "cannot write channel.xml: No space left on device"},
    };
    for (const Case& c : cases) {
        // Narrowing each UTF-16 unit to a char is enough for the trace, since these addresses are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
        EXPECT_EQ(fetcher.download(c.address, u"", u"", c.target), c.result);
        EXPECT_EQ(fetcher.lastFailure(), c.failure);
        // Searching for a fragment leaves room for wording around it, such as a host or port; the
        // whole message is printed when it is missing.
        EXPECT_NE(fetcher.lastError().find(c.error), std::string::npos) << fetcher.lastError();
        EXPECT_FALSE(fs::exists(c.target));
    }
    // exists() follows links, and the device itself is still there, so false means that the link
    // was removed. The next check makes sure that the cleanup took the link and not what it points
    // to.
    EXPECT_FALSE(fs::exists(fullDisk.string() + ".part"));
    EXPECT_TRUE(fs::exists("/dev/full"));
}

// The gzip form of text, as a server sends a compressed body.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead
    // of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the most the output can need, so the single call with Z_FINISH below has
    // room for the whole stream and no loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    // The cast only satisfies zlib's pointer type; compressing reads the input and does not change
    // it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer to the bytes really written. The count is taken from the stream before
    // deflateEnd releases it.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST_F(HttpFetcherTest, CompressedBodiesAreStoredDecodedAndLimitedByTheirDecodedSize) {
    // 100011 bytes in all: 5 for the opening tag, 100000 repeated letters and 6 for the closing
    // tag. The repetition makes it shrink to very little.
    const std::string document = "<rss>" + std::string(100000, 'x') + "</rss>";
    std::string offered;
    local.server().Get("/gzip.xml", [&](const httplib::Request& request, httplib::Response& response) {
        offered = request.get_header_value("Accept-Encoding");
        response.set_header("Content-Encoding", "gzip");
        // A type the server leaves alone is needed here, or it might compress the already
        // compressed body a second time.
        response.set_content(Gzip(document), kUncompressedType);
    });
    // The server's own choice of encoding for a text type.
    local.server().Get("/text.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(document, "text/xml");
    });
    local.start();
    for (const char* path : {"/gzip.xml", "/text.xml"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(fetch(path), DownloadResult::Done);
        EXPECT_EQ(ReadFileBytes(target()), document);
    }
    EXPECT_NE(offered.find("gzip"), std::string::npos) << offered;
    EXPECT_LT(Gzip(document).size(), 1000u);

    // A small compressed body that unpacks beyond the limit is stopped like a large one.
    WriteFileBytes(target(), "earlier document");
    // The limit lies between the two sizes: the compressed body is under 1000 bytes and would
    // pass, the decoded one is 100011 and must not. So the count has to be taken after decoding.
    HttpFetcher limited(std::nullopt, TransferLimits{50000, 1 << 20, 1 << 20, 60});
    EXPECT_EQ(limited.download(local.url("/gzip.xml"), u"", u"", target()), DownloadResult::Failed);
    EXPECT_EQ(limited.lastFailure(), DownloadFailure::TooLarge);
    EXPECT_EQ(ReadFileBytes(target()), "earlier document");
}

TEST_F(HttpFetcherTest, ADocumentIsAskedForOnlyIfChangedWhenItsValidatorsAreGiven) {
    // The quotation marks are part of the ETag's value and have to come back to the server
    // unchanged.
    const DocumentValidators stored{"\"v1\"", "Wed, 16 Dec 2026 10:00:00 GMT"};
    std::vector<std::string> seen;
    local.server().Get("/feed.xml", [&](const httplib::Request& request, httplib::Response& response) {
        seen.push_back(request.get_header_value("If-None-Match") + " | " +
                       request.get_header_value("If-Modified-Since"));
        // A request without validators has an empty header here, which differs from the stored
        // tag, so it falls through to the full answer.
        if (request.get_header_value("If-None-Match") == stored.etag) {
            response.status = 304;
            return;
        }
        response.set_header("ETag", stored.etag);
        response.set_header("Last-Modified", stored.lastModified);
        response.set_content("<rss>v1</rss>", kUncompressedType);
    });
    local.server().Get("/always-304", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 304;
    });
    local.start();
    DownloadRequest request{local.url("/feed.xml"), u"", u"", target(), DownloadKind::Document, {}, {}};

    // Without validators: a plain request, and the answer's validators come back with the document.
    DownloadOutcome outcome = fetcher.fetch(request);
    EXPECT_EQ(outcome.result, DownloadResult::Done);
    EXPECT_FALSE(outcome.notModified);
    EXPECT_EQ(outcome.validators, stored);
    EXPECT_EQ(ReadFileBytes(target()), "<rss>v1</rss>");

    // With them: 304, and the stored document stays as it is.
    WriteFileBytes(target(), "stored document");
    request.validators = stored;
    outcome = fetcher.fetch(request);
    EXPECT_EQ(outcome.result, DownloadResult::Done);
    EXPECT_TRUE(outcome.notModified);
    EXPECT_EQ(outcome.status, 304);
    EXPECT_EQ(ReadFileBytes(target()), "stored document");
    EXPECT_FALSE(fs::exists(partialFile()));
    // Exactly two requests were made: the first with both headers missing, the second with both
    // validators sent together.
    EXPECT_EQ(seen, (std::vector<std::string>{" | ", stored.etag + " | " + stored.lastModified}));

    // Pictures and icons are never asked for conditionally; a 304 nobody asked for is no document.
    request.url = local.url("/always-304");
    request.validators = {};
    // The same status that meant success above is a failure now, because this request carried no
    // validators that the answer could confirm.
    outcome = fetcher.fetch(request);
    EXPECT_EQ(outcome.result, DownloadResult::Failed);
    EXPECT_FALSE(outcome.notModified);
    EXPECT_EQ(ReadFileBytes(target()), "stored document");
}

TEST_F(HttpFetcherTest, ABusyServerThatSaysWhenToComeBackStoresNothing) {
    local.server().Get(R"(/busy/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
        response.status = std::stoi(request.matches[1]);
        // This header is what sets the answer apart: with it the page is dropped and the wait of
        // 120 seconds reported, without it the same status is handled as a document.
        response.set_header("Retry-After", "120");
        response.set_content("slow down", "text/html");
    });
    local.start();
    for (const std::string status : {"429", "503"}) {
        SCOPED_TRACE(status);
        WriteFileBytes(target(), "earlier document");
        const DownloadOutcome outcome =
            fetcher.fetch({local.url("/busy/" + status), u"", u"", target(), DownloadKind::Document, {}, {}});
        EXPECT_EQ(outcome.result, DownloadResult::Failed);
        EXPECT_EQ(outcome.failure, DownloadFailure::RetryLater);
        EXPECT_EQ(outcome.retryAfterSeconds, 120);
        EXPECT_EQ(outcome.error, "the server asks to come back in 120 seconds");
        EXPECT_EQ(ReadFileBytes(target()), "earlier document");
    }
    // Without Retry-After a 503 page is a document like any other, for its reader to judge.
    EXPECT_EQ(fetch("/status/503"), DownloadResult::Done);
    EXPECT_EQ(ReadFileBytes(target()), "page 503");
}

TEST(ProxyFromSettingsTest, TakesTheProxyOnlyWhenTheOptionIsOn) {
    AppSettings settings;
    settings.proxyServer = u"proxy.example";
    settings.proxyPort = 3128;
    settings.proxyUser = u"feeder";
    settings.proxyPassword = u"s3cret";
    // Every proxy field is filled in but the option is still off, so the result must be empty: a
    // server name alone does not switch the proxy on.
    EXPECT_FALSE(ProxyFromSettings(settings).has_value());
    settings.useProxy = 1;
    const auto proxy = ProxyFromSettings(settings);
    ASSERT_TRUE(proxy.has_value());
    EXPECT_EQ(proxy->server, u"proxy.example");
    EXPECT_EQ(proxy->port, 3128);
    EXPECT_EQ(proxy->user, u"feeder");
    EXPECT_EQ(proxy->password, u"s3cret");
}

} // namespace
} // namespace fv
