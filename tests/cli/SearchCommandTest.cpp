// feedVoltaCli search over channels filled by real readings of feed documents.

#include "CliProcess.h"
#include "ScopedVariable.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The items are inserted as ready markup, without escaping. The title "t" does not show up in the
// hits: the tests expect the channel's address as its title, since parse fills the folder without
// renaming the subscription.
std::string Rss(const std::vector<std::string>& items) {
    std::string document = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
    for (const std::string& item : items)
        document += "<item>" + item + "</item>";
    return document + "</channel></rss>";
}

// The title is also the end of the link, so it has to be usable in an address. HTML in the
// description must come already escaped, or it would become part of the XML.
std::string RssItem(const std::string& title, int day, const std::string& description) {
    return "<title>" + title + "</title><link>http://example.com/" + title + "</link><pubDate>Mon, " +
           std::to_string(day) + " Jan 2007 10:00:00 GMT</pubDate><description>" + description +
           "</description>";
}

class SearchCommandTest : public testing::Test {
  protected:
    void SetUp() override {
        // parse reads into a channel folder of this device root; the index is the root's.
        EXPECT_EQ(run({"add", "http://example.com/first", "--no-refresh"}).exitCode, 0);
        EXPECT_EQ(run({"add", "http://example.com/second", "--no-refresh"}).exitCode, 0);
        // The days alternate between the channels: Recipes 4, Penguins 3, Glaciers 2, Kernel 1.
        // Newest first therefore cannot come about by listing one channel after the other.
        read(1, Rss({RssItem("Penguins", 3, "&lt;p&gt;Arctic &lt;b&gt;ice&lt;/b&gt; news&lt;/p&gt;"),
                     RssItem("Kernel", 1, "Linux kernel release news")}));
        read(2, Rss({RssItem("Glaciers", 2, "Ice news from the north"), RssItem("Recipes", 4, "Apple pie")}));
    }

    RunResult run(std::vector<std::string> args) {
        args.push_back("--root");
        args.push_back(root.string());
        return CliProcess(std::move(args), dir.path()).wait();
    }

    // Reads a document into the channel's folder as a refresh does, in mode 2.
    void read(int folderNumber, const std::string& document) {
        // The same file is overwritten for each document, which works because every parse is
        // waited for before the next one.
        const std::filesystem::path file = dir / "feed.xml";
        WriteFileBytes(file, document);
        const std::filesystem::path folder = root / "Program Files" / "Lumvaleworks" / "feedVolta" /
                                             "Channels" / ("channel" + std::to_string(folderNumber));
        // No --root is given here; parse learns the device root from the variable that the
        // fixture's deviceRoot member holds.
        const RunResult result =
            CliProcess({"parse", file.string(), "--folder", folder.string(), "--mode", "2", "--quiet"},
                       dir.path())
                .wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }

    // A search without matches is a success too: exit 0, nothing on stderr and an empty result.
    std::string found(std::vector<std::string> args) {
        args.insert(args.begin(), "search");
        const RunResult result = run(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    // root is built from dir and deviceRoot from root, so the three have to stay in this order.
    TempDir dir;
    const std::filesystem::path root = dir / "device";
    ScopedVariable deviceRoot{"FEEDVOLTA_DEVICE_ROOT", root.c_str()};
};

TEST_F(SearchCommandTest, ListsTheMatchesOfEveryChannelNewestFirst) {
    const std::string first = "http://example.com/first";
    const std::string second = "http://example.com/second";
    // Two items match: "Ice" in Glaciers regardless of case, and the "ice" in Penguins that stands
    // between bold tags.
    const std::string lines = found({"ice"});
    EXPECT_NE(lines.find("0\t" + first + "\t0\t"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\tPenguins\thttp://example.com/Penguins\n"), std::string::npos);
    EXPECT_LT(lines.find("Penguins"), lines.find("Glaciers"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);

    // Penguins and Kernel contain "news" as well, but they belong to channel 0 and the option
    // leaves them out.
    const std::string json = found({"news OR pie", "--channel", "1", "--json"});
    EXPECT_TRUE(
        json.starts_with("{\"channel\":1,\"channel_title\":\"" + second +
                         "\",\"title\":\"Recipes\",\"link\":\"http://example.com/Recipes\",\"date\":\"Mon, 4 "
                         "Jan 2007 10:00:00 GMT\",\"display_date\":"))
        << json;
    // One pattern spans the end of the first object and the start of the second, so Glaciers has
    // to follow Recipes directly.
    EXPECT_NE(
        json.find("\"read\":0}\n{\"channel\":1,\"channel_title\":\"" + second + "\",\"title\":\"Glaciers\""),
        std::string::npos)
        << json;
    // The quoted words match as a phrase, in "Linux kernel release news". Recipes is from day 4
    // and Kernel from day 1, hence the order.
    const std::string either = found({"\"kernel release\" OR pie"});
    EXPECT_LT(either.find("Recipes"), either.find("Kernel"));
    EXPECT_EQ(found({"nothingatall"}), "");
}

TEST_F(SearchCommandTest, FollowsMarksMovesAndDeletions) {
    EXPECT_EQ(run({"mark", "0", "read"}).exitCode, 0);
    // The mark covers Penguins and Kernel, so of the three items with "news" only Glaciers is
    // still unread.
    const std::string unread = found({"news", "--unread"});
    EXPECT_EQ(unread.find("Penguins"), std::string::npos) << unread;
    EXPECT_NE(unread.find("Glaciers"), std::string::npos) << unread;
    EXPECT_NE(found({"penguins"}).find("\t1\t"), std::string::npos); // read

    // The channels change places: each hit names its channel's new index.
    EXPECT_EQ(run({"move-channel", "1", "0", "-1"}).exitCode, 0);
    EXPECT_TRUE(found({"glaciers"}).starts_with("0\thttp://example.com/second\t")) << found({"glaciers"});

    // After the move index 0 is the second channel. Deleting it takes its items out of the search,
    // and the first channel moves back to index 0.
    EXPECT_EQ(run({"delete-channel", "0"}).exitCode, 0);
    EXPECT_EQ(found({"glaciers OR recipes"}), "");
    EXPECT_TRUE(found({"penguins"}).starts_with("0\thttp://example.com/first\t"));
}

TEST_F(SearchCommandTest, RefusesMalformedQueriesWithoutDatabaseTalk) {
    for (const std::string query : {"\"unclosed", "ice AND", "'; DROP TABLE items; --", "nosuch:ice", ""}) {
        SCOPED_TRACE(query);
        const RunResult result = run({"search", query});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("feedVoltaCli: not a valid search: ")) << result.err;
        // These are pieces of SQLite's own messages; the user should see only the program's
        // wording.
        for (const char* internal : {"fts5", "syntax error near", "SQL", "no such column"})
            EXPECT_EQ(result.err.find(internal), std::string::npos) << result.err;
    }
    // The index still answers after the refused queries, so the DROP TABLE text was not run as a
    // statement.
    EXPECT_NE(found({"ice"}).find("Glaciers"), std::string::npos);
    // Wrong usage, as opposed to a wrong query: only the exit code and the presence of some
    // message are fixed. Channel 9 does not exist, as there are two.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"search"},
                                                 {"search", "a", "b"},
                                                 {"search", "a", "--channel"},
                                                 {"search", "a", "--channel", "9"},
                                                 {"search", "a", "--nosuch"}}) {
        const RunResult result = run(wrong);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err, "");
    }
}

} // namespace
