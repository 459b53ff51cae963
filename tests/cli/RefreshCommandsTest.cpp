// feedVoltaCli's add with a refresh, refresh, items and mark, run as a user runs them on a device root of
// their own against feed sites on 127.0.0.1.

#include "RefreshFeedSite.h"
#include "CliProcess.h"
#include "net/TransferLimits.h"
#include "registry/Registry.h"
#include "store/StorageLocation.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Narrows each UTF-16 unit to a single char, so a character beyond ASCII would come out as one
// wrong byte, not as its UTF-8 sequence.
std::string Utf8(const std::u16string& text) {
    return std::string(text.begin(), text.end()); // the addresses here are ASCII
}

// Each test has its own device root, and the commands of one test share state only through the
// files under it. The channel indexes in the tests therefore follow from the order of the add
// calls before them.
class RefreshCommandsTest : public testing::Test {
  protected:
    // The variable is set in the test process itself, from where the commands inherit it. Removing
    // it here keeps a simulated connection state from reaching the next test.
    void TearDown() override { unsetenv("FEEDVOLTA_CONNECTION_STATUS"); }

    // Gives back the process while it still runs, so that a test can interrupt it. The root is
    // appended after the caller's arguments: an option left without its value, as in "refresh
    // --channel", is followed by "--root" on the real command line.
    CliProcess start(std::vector<std::string> args) {
        args.push_back("--root");
        args.push_back(root.string());
        return CliProcess(std::move(args), dir.path());
    }
    RunResult run(std::vector<std::string> args) { return start(std::move(args)).wait(); }
    // For steps that have to succeed. A non-zero exit is recorded with the stderr text, but the
    // test goes on with whatever was printed; text on stderr alone is no failure.
    std::string output(std::vector<std::string> args) {
        const RunResult result = run(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    // Sets a registry value of the program on the device root, as an administrator would.
    void setLimit(std::u16string_view name, std::uint32_t value) {
        // SetDword runs in the test process, which has no --root option, so the variable directs
        // it to the device root. It is removed again so that later commands depend on --root
        // alone.
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
        ASSERT_TRUE(fv::SetDword(fv::RegistryRoot::LocalMachine, fv::kProgramKey, name, value));
        unsetenv("FEEDVOLTA_DEVICE_ROOT");
    }

    // Folder numbers start at 1 and indexes at 0: in these tests the channel added first has index
    // 0 and the folder channel1.
    fs::path channelFolder(const std::string& name) const {
        return root / "Program Files" / "Lumvaleworks" / "feedVolta" / "Channels" / name;
    }

    // The order of these members matters: root is built from dir, and destruction runs backwards,
    // so the site is gone before the temporary folder is.
    TempDir dir;
    const fs::path root = dir / "device";
    FeedSite site;
};

TEST_F(RefreshCommandsTest, AddSubscribesAndRefreshesAtOnce) {
    // The picture lies on the test's own site, because the refresh downloads it and rewrites the
    // item's src to the stored copy.
    const std::string picture = Utf8(site.url("/p.jpg"));
    site.serve("/feed",
               RssDocument("Local news", {{"First", "See <img src=\"" + picture + "\">"}, {"Second"}}));
    site.serve("/p.jpg", "JPEG", "image/jpeg");
    site.serve("/favicon.ico", kIconBytes, "image/x-icon");

    const RunResult added = run({"add", Utf8(site.url("/feed")), "--group", "News"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "Channel added at index 0.\n");

    const std::string list = output({"list", "--json"});
    // The group did not exist before; add creates it from the name. The title comes from the
    // downloaded document, which shows that the refresh took place within add.
    EXPECT_TRUE(Contains(list, "\"group\":\"News\",\"title\":\"Local news\"")) << list;
    EXPECT_TRUE(Contains(list, "\"unread\":2,\"all_read\":0")) << list;
    // A null here would mean a channel that was never refreshed.
    EXPECT_FALSE(Contains(list, "\"last_refresh\":null")) << list;
    EXPECT_EQ(ReadFileBytes(channelFolder("channel1") / "favicon.ico"), kIconBytes);

    // As parse prints them, newest first, with the picture stored beside the items.
    const std::string items = output({"items", "0", "--json"});
    // Only the start of the stored picture's name is compared, up to "-?-1_"; the rest of it is
    // left open.
    EXPECT_TRUE(items.starts_with("{\"title\":\"First\",\"link\":\"http://example.com/First\",\"read\":0,"
                                  "\"description\":\"See <img src=\\\"-?-1_"))
        << items;
    // The leading line break pins the order: this object has to start a line after the first one.
    // The item was given no description, so "Text" is what RssDocument fills in.
    EXPECT_TRUE(Contains(items, "\n{\"title\":\"Second\",\"link\":\"http://example.com/Second\",\"read\":0,"
                                "\"description\":\"Text\"}\n"))
        << items;
    EXPECT_EQ(output({"items", "0"}),
              "0\t\tFirst\thttp://example.com/First\n0\t\tSecond\thttp://example.com/Second\n");
}

// A failed add has to leave nothing behind: no channel, no group of the name given with it, and no
// folder.
TEST_F(RefreshCommandsTest, AnAddressThatGivesNoFeedIsNotSubscribed) {
    site.serve("/page", kHtmlPage, "text/html");
    site.serve("/feed", RssDocument("Feed", {{"I1"}}));
    const RefusingPort refused;
    struct Case {
        const char* what;
        std::string url;
        const char* status; // the connection manager's answer; none for connected
        int exitCode;
        const char* error;
    };
    // Exit 1 stands for a document that arrived but is no feed, exit 2 for one that could not be
    // fetched. The last case uses the address of a good feed, so only the connection status can
    // make it fail.
    const Case cases[] = {
        {"an HTML page", Utf8(site.url("/page")), nullptr, 1, "Error in file struct."},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(refused.port()) + "/feed", nullptr, 2,
         "cannot download http://127.0.0.1:"},
        {"an address no client can fetch", "nosuchscheme://127.0.0.1/feed", nullptr, 2, "cannot download"},
        {"no connection", Utf8(site.url("/feed")), "0x40", 2, "no connection"},
    };
    for (const Case& c : cases) {
        if (c.status != nullptr)
            setenv("FEEDVOLTA_CONNECTION_STATUS", c.status, 1);
        const RunResult result = run({"add", c.url, "--group", "New group"});
        // Removed before the checks, so that list, groups and the next case run without the
        // simulated status.
        unsetenv("FEEDVOLTA_CONNECTION_STATUS");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
        EXPECT_TRUE(Contains(result.err, c.error)) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
        // Since every case has to leave the root empty, the next one starts from the same state,
        // and channel1 stays the folder in which a leftover would show.
        EXPECT_EQ(output({"list"}), "") << c.what;
        EXPECT_EQ(output({"groups"}), "") << c.what;
        EXPECT_FALSE(fs::exists(channelFolder("channel1"))) << c.what;
    }
}

TEST_F(RefreshCommandsTest, RefreshTakesWhatIsDueAndTellsHowItWent) {
    site.serve("/a", RssDocument("Channel A", {{"A1"}}));
    site.serve("/b", RssDocument("Channel B", {{"B1"}, {"B2"}}));
    site.serve("/page", kHtmlPage, "text/html");
    // Without the refresh no request is made at this point, so the request counts below come from
    // the refresh commands alone. Channel A gets index 0 and B index 1, while G is group 0.
    output({"add", Utf8(site.url("/a")), "--no-refresh"});
    output({"add", Utf8(site.url("/b")), "--group", "G", "--no-refresh"});

    // One group: only its channel; a line on stderr for the channel as it comes and as it is done.
    RunResult result = run({"refresh", "--group", "0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The total is 1 although two channels are subscribed, because the progress counts only the
    // channels of the chosen group.
    EXPECT_TRUE(
        Contains(result.err, "[..........................] 0/1  0 Kb  " + Utf8(site.url("/b")) + "\n"))
        << result.err;
    EXPECT_TRUE(Contains(result.err, "[##########################] 1/1")) << result.err;
    EXPECT_EQ(site.requests("/a"), 0);
    EXPECT_EQ(output({"items", "1"}), "0\t\tB1\thttp://example.com/B1\n0\t\tB2\thttp://example.com/B2\n");

    // Everything: the refreshed channel is not due; in the background nothing is drawn.
    result = run({"refresh", "--background"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // A goes from 0 requests to 1. B keeps the 1 from the group's run, which proves that a channel
    // that is not due is not even asked for.
    EXPECT_EQ(site.requests("/a"), 1);
    EXPECT_EQ(site.requests("/b"), 1);
    // The channel was added without a download, so its title can only come from the document just
    // read.
    EXPECT_TRUE(Contains(output({"list"}), "\tChannel A\t"));

    // A page instead of a feed: passed over among all channels, reported for the channel alone.
    output({"add", Utf8(site.url("/page")), "--no-refresh"});
    output({"rename-channel", "2", "Page"});
    // Both runs end with 1; they differ only in whether the message of the unreadable document is
    // printed.
    result = run({"refresh"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(Contains(result.err, "feedVolta: Error in file struct.")) << result.err;
    result = run({"refresh", "--channel", "2"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, "feedVolta: Error in file struct.")) << result.err;

    // The same command ended with 1 a moment ago. Without a connection it ends with 2, as the page
    // is not fetched and so cannot be found unreadable.
    setenv("FEEDVOLTA_CONNECTION_STATUS", "0x40", 1);
    result = run({"refresh", "--channel", "2"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(Contains(result.err, "no connection")) << result.err;
    unsetenv("FEEDVOLTA_CONNECTION_STATUS");

    // With three channels and one group, channel 3 and group 1 are the first indexes out of range.
    // The other two combine options that exclude each other and leave out a value.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"refresh", "--channel", "3"},
                                                  {"refresh", "--group", "1"},
                                                  {"refresh", "--channel", "0", "--group", "0"},
                                                  {"refresh", "--channel"}}) {
        result = run(wrong);
        EXPECT_EQ(result.exitCode, 2) << wrong[1];
        EXPECT_TRUE(result.err.starts_with("feedVoltaCli: ")) << result.err;
    }
}

// Every way a download can fail names its channel with the reason; a run that got a connection and
// lost no server then exits 3.
TEST_F(RefreshCommandsTest, EveryChannelThatFailedIsNamedWithTheReason) {
    // Both limits are small to keep the test quick: the silent server costs about two seconds.
    // 2000 bytes leave room for the good feed, while the large one passes them with its
    // 2000-character description plus the markup around it.
    setLimit(fv::kTransferTimeLimitValue, 2);
    setLimit(fv::kDocumentSizeLimitValue, 2000);
    site.serve("/good", RssDocument("Good", {{"G1"}}));
    site.serve("/large", RssDocument("Large", {{"L1", std::string(2000, 'x')}}));
    // The handlers have to be in place before start(). The https handler takes the server by
    // reference and asks for its port only when a request comes in, at which time the port is
    // known.
    LocalServer redirects;
    redirects.server().Get("/loop", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/loop");
    });
    redirects.server().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });
    // The redirect leads back to this same server, which speaks plain HTTP, so the TLS handshake
    // cannot succeed.
    redirects.server().Get("/to-https", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("https://127.0.0.1:" + std::to_string(redirects.port()) + "/good");
    });
    redirects.start();
    const SilentPort silent;
    struct Case {
        std::string url;
        std::string reason; // empty: refreshed
    };
    // The position in this table is the channel's index, and the folder number is one more. The
    // full-disk case at index 5 thus belongs to channel6 below; moving a row means changing that
    // name too. Its query only makes the address differ from the first one, as the path and the
    // feed are the same.
    const Case cases[] = {
        {Utf8(site.url("/good")), ""},
        {Utf8(redirects.url("/loop")), "Maximum (10) redirects followed"},
        {Utf8(redirects.url("/to-file")), "only http and https addresses are fetched ("},
        {Utf8(redirects.url("/to-https")), "the secure connection failed ("},
        {silent.url("/feed"), "the transfer took longer than the limit of 2 seconds"},
        {Utf8(site.url("/good?on-a-full-disk")), "cannot write channel.xml: No space left on device"},
        {Utf8(site.url("/large")), "larger than the limit of 2000 bytes"},
    };
    for (const Case& c : cases)
        output({"add", c.url, "--no-refresh"});
    // Every write of the sixth channel's document fails as on a full disk, whether it is downloaded
    // ahead of its turn or in it.
    fs::create_directories(channelFolder("channel6"));
    // A download that opens one of these names follows the link to /dev/full, where every write
    // fails with "No space left on device".
    for (const char* partial : {"channel.xml.ahead.part", "channel.xml.now.part"})
        fs::create_symlink("/dev/full", channelFolder("channel6") / partial);

    RunResult result = run({"refresh", "--background"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string named = "feedVoltaCli: channel " + std::to_string(k) + " (" + cases[k].url + "): ";
        // One comparison serves both outcomes. For a failed channel the line with its reason has
        // to be there. For index 0 the reason is empty, so the text sought is just "feedVoltaCli:
        // channel 0 (address): ", and that must be absent.
        EXPECT_EQ(Contains(result.err, named + cases[k].reason), !cases[k].reason.empty()) << result.err;
    }
    // The failures of the other channels do not keep the good one from being stored.
    EXPECT_EQ(output({"items", "0"}), "0\t\tG1\thttp://example.com/G1\n");

    // A server that cannot be reached is named too, and the exit code keeps its meaning.
    const RefusingPort refused;
    // The table used indexes 0 to 6, so this channel is number 7.
    output({"add", refused.url("/feed"), "--no-refresh"});
    result = run({"refresh", "--channel", "7"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_TRUE(
        Contains(result.err, "feedVoltaCli: channel 7 (" + refused.url("/feed") + "): Failed to connect"))
        << result.err;
    EXPECT_TRUE(Contains(result.err, "a server could not be reached")) << result.err;
}

TEST_F(RefreshCommandsTest, AddKeepsAChannelWhoseIconIsOverTheLimit) {
    // The icon served below has 101 bytes, one more than allowed.
    setLimit(fv::kIconSizeLimitValue, 100);
    site.serve("/feed", RssDocument("Feed", {{"I1"}}));
    site.serve("/favicon.ico", std::string(101, 'i'), "image/x-icon");
    const RunResult result = run({"add", Utf8(site.url("/feed"))});
    // Exit 3 reports the lost icon, yet the channel stays subscribed and its items are stored. The
    // output helper cannot be used for this add, since it expects exit 0.
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.out, "Channel added at index 0.\n");
    EXPECT_TRUE(Contains(result.err, "feedVoltaCli: channel 0 (" + Utf8(site.url("/feed")) +
                                         "): favicon.ico: larger than the limit of 100 bytes\n"))
        << result.err;
    EXPECT_EQ(output({"items", "0"}), "0\t\tI1\thttp://example.com/I1\n");
    EXPECT_FALSE(fs::exists(channelFolder("channel1") / "favicon.ico"));
}

TEST_F(RefreshCommandsTest, ForceRefreshesAChannelThatIsNotDue) {
    site.serve("/feed", RssDocument("Feed", {{"I1"}}));
    // This add refreshes at once and makes the first request, which is why the channel is not due
    // in the next command.
    output({"add", Utf8(site.url("/feed"))});
    RunResult result = run({"refresh", "--channel", "0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "channel 0 is not due yet; --force refreshes it anyway")) << result.err;
    // Being not due is no error: the command ends with 0, gives a hint on stderr and sends
    // nothing.
    EXPECT_EQ(site.requests("/feed"), 1);
    result = run({"refresh", "--channel", "0", "--force"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(Contains(result.err, "not due")) << result.err;
    EXPECT_EQ(site.requests("/feed"), 2);
}

TEST_F(RefreshCommandsTest, CtrlCStopsTheRun) {
    site.serve("/slow", RssDocument("Slow", {{"I1"}}));
    site.serve("/next", RssDocument("Next", {{"I1"}}));
    // The first gate tells the test that the request has reached the server, and the second holds
    // the answer back. Between the two the program is certain to be in the middle of a download.
    Gate arrived;
    Gate release;
    site.onRequest("/slow", [&] {
        arrived.open();
        release.wait();
    });
    output({"add", Utf8(site.url("/slow")), "--no-refresh"});
    output({"add", Utf8(site.url("/next")), "--no-refresh"});

    CliProcess refresh = start({"refresh"});
    // Without this wait the interrupt could arrive before the download began, and the test would
    // not cover stopping one.
    arrived.wait();
    refresh.interrupt();
    const RunResult result = refresh.wait();
    // Opened only after the program has ended, which shows that it did not need the server's
    // answer to stop. It also lets the waiting handler finish.
    release.open();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The next channel may have been downloading ahead; nothing of it is kept.
    EXPECT_FALSE(fs::exists(channelFolder("channel1") / "channel.xml"));
    EXPECT_FALSE(fs::exists(channelFolder("channel1") / "channel.xml.ahead"));
    EXPECT_TRUE(Contains(output({"list", "--json"}), "\"last_refresh\":null"));
}

TEST_F(RefreshCommandsTest, MarkSetsEveryItemOfAChannelOrOfAll) {
    site.serve("/a", RssDocument("A", {{"A1"}, {"A2"}}));
    site.serve("/b", RssDocument("B", {{"B1"}}));
    output({"add", Utf8(site.url("/a"))});
    output({"add", Utf8(site.url("/b"))});
    // Nothing is served at this address and nothing asks for it; it gives a channel that has no
    // items.
    output({"add", Utf8(site.url("/never")), "--no-refresh"});
    // Picks the sixth and seventh column of each line of list. Five tabs are skipped, then the
    // text up to the second tab after them is taken, so a channel with two unread items gives
    // "2\t0". The loop relies on every line ending in a line break.
    const auto unreadAndAllRead = [this] {
        std::vector<std::string> columns;
        std::string list = output({"list"});
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = list.find('\n', start);
            std::string line = list.substr(start, end - start);
            std::size_t tab = 0;
            for (int column = 0; column < 5; ++column)
                tab = line.find('\t', tab) + 1;
            columns.push_back(line.substr(tab, line.find('\t', line.find('\t', tab) + 1) - tab));
            start = end + 1;
        }
        return columns;
    };
    // The channel without items counts as all read from the start, with 0 unread.
    EXPECT_EQ(unreadAndAllRead(), (std::vector<std::string>{"2\t0", "1\t0", "0\t1"}));

    output({"mark", "0", "read"});
    EXPECT_EQ(unreadAndAllRead(), (std::vector<std::string>{"0\t1", "1\t0", "0\t1"}));
    EXPECT_EQ(output({"items", "0"}), "1\t\tA1\thttp://example.com/A1\n1\t\tA2\thttp://example.com/A2\n");

    // A channel without items stays all read whatever the mark.
    output({"mark", "--all", "unread"});
    EXPECT_EQ(unreadAndAllRead(), (std::vector<std::string>{"2\t0", "1\t0", "0\t1"}));
    output({"mark", "--all", "read"});
    EXPECT_EQ(unreadAndAllRead(), (std::vector<std::string>{"0\t1", "0\t1", "0\t1"}));

    // The indexes run from 0 to 2, so 3 is out of range for mark and items alike; "seen" is
    // neither of the two marks.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"mark", "3", "read"}, {"mark", "0", "seen"}, {"items", "3"}, {"items"}}) {
        const RunResult result = run(wrong);
        EXPECT_EQ(result.exitCode, 2) << wrong[0] << " " << wrong[1];
        EXPECT_TRUE(result.err.starts_with("feedVoltaCli: ")) << result.err;
    }
}

} // namespace
