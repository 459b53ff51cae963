// feedVoltaCli parse over the sample feeds: each tests/fixtures/feeds/NAME.xml is read into a fresh
// channel folder and the output must equal NAME.expected beside it.

#include "CliProcess.h"
#include "TempDir.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the program with the "C" locale, so that displayed dates do not depend on the machine.
RunResult RunCli(std::vector<std::string> args) {
    // The variable is set in the test process and stays set; CliProcess hands its environment on
    // to the program it starts.
    setenv("LC_ALL", "C", 1);
    TempDir scratch;
    return CliProcess(std::move(args), scratch.path()).wait();
}

std::filesystem::path FeedsDir() {
    return std::filesystem::path(FV_FIXTURES_DIR) / "feeds";
}

// The names are read from the folder, so a new .xml file with its .expected file becomes a test
// without a change here. They are sorted because a directory iterator promises no order.
std::vector<std::string> SampleFeeds() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FeedsDir())) {
        if (entry.path().extension() == ".xml")
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SampleFeed : public testing::TestWithParam<std::string> {};

TEST_P(SampleFeed, OutputMatchesExpectedDump) {
    TempDir dir;
    std::filesystem::path feed = FeedsDir() / (GetParam() + ".xml");
    RunResult run = RunCli({"parse", feed.string(), "--title", "--folder", (dir / "channel1").string()});
    std::string expected = ReadFileBytes(FeedsDir() / (GetParam() + ".expected"));
    EXPECT_EQ(run.out, expected);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with a null reader. Such a document must exit with 1, any other with 0.
    bool accepted = run.out.rfind("{\"reader\":null", 0) != 0;
    EXPECT_EQ(run.exitCode, accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Feeds, SampleFeed, testing::ValuesIn(SampleFeeds()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             // GoogleTest allows only letters, digits and underscores here, so
                             // rss-utf-8-no-declaration becomes rss_utf_8_no_declaration. Feeds
                             // whose names differ only in punctuation would clash.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The three modes share one folder, so from mode 2 on even the first run meets items stored
// earlier. Only the second run is therefore checked; the first run's output is printed if that
// check fails.
TEST(ParseCommand, SecondRefreshOfTheSameDocumentFindsNothingNewAndKeepsReadMarks) {
    TempDir dir;
    const std::string feed = (FeedsDir() / "rss-utf-8-no-declaration.xml").string();
    const std::string folder = (dir / "channel1").string();
    for (const char* mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        RunResult first = RunCli({"parse", feed, "--quiet", "--mode", mode, "--folder", folder});
        RunResult second = RunCli({"parse", feed, "--quiet", "--mode", mode, "--folder", folder});
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.out, "{\"reader\":\"rss\",\"new\":0,\"unread\":8}\n") << first.out;
    }
}

// Exit code 2 stands for a command that could not be carried out, such as a missing file or no
// file argument. Code 1 means that the document was read but no reader took it, and the result
// line is still printed.
TEST(ParseCommand, ExitCodesTellUnreadableFromUnrecognised) {
    TempDir dir;
    EXPECT_EQ(RunCli({"parse", (dir / "missing.xml").string()}).exitCode, 2);
    EXPECT_EQ(RunCli({"parse"}).exitCode, 2);
    EXPECT_EQ(RunCli({"parse", "x.xml", "--mode", "7"}).exitCode, 2);
    WriteFileBytes(dir / "plain.txt", "just some text\n");
    RunResult run = RunCli({"parse", (dir / "plain.txt").string(), "--folder", (dir / "channel2").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "{\"reader\":null,\"new\":0,\"unread\":0}\n");
}

TEST(ParseCommand, AFolderOfItsOwnIsRemovedWhenTheCommandEnds) {
    TempDir temporary;
    TempDir dir;
    WriteFileBytes(dir / "plain.txt", "just some text\n");
    const std::string feed = (FeedsDir() / "rss-utf-8-no-declaration.xml").string();
    // The program inherits TMPDIR and no --folder is given, so a working folder it makes under
    // TMPDIR and leaves behind would show up in temporary.
    setenv("TMPDIR", temporary.path().c_str(), 1);
    // Read, refused and quiet runs alike leave nothing behind.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"parse", feed},
                                                 {"parse", (dir / "plain.txt").string()},
                                                 {"parse", feed, "--quiet"}}) {
        const RunResult run = RunCli(args);
        // Some output proves that the command did run; an empty folder alone would also be found
        // if the program had never started.
        EXPECT_NE(run.out, "");
        EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << args[1];
    }
    // The environment belongs to the whole test process, and later tests must not be pointed at a
    // folder that goes away with this one.
    unsetenv("TMPDIR");
}

} // namespace
