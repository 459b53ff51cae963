// feedVoltaCli parse over the sample feeds: each tests/fixtures/feeds/NAME.xml is read into a fresh
// channel folder and the output must equal NAME.expected beside it.

#include "TempDir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct RunResult {
    std::string output;
    int exitCode = -1;
};

// Runs the program with the "C" locale, so that displayed dates do not depend on the machine.
RunResult RunCli(const std::string& arguments) {
    std::string command = "LC_ALL=C '" FV_CLI_PATH "' " + arguments + " 2>/dev/null";
    RunResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

std::filesystem::path FeedsDir() {
    return std::filesystem::path(FV_FIXTURES_DIR) / "feeds";
}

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
    RunResult run = RunCli("parse " + Quoted(feed) + " --title --folder " + Quoted(dir / "channel1"));
    std::string expected = ReadFileBytes(FeedsDir() / (GetParam() + ".expected"));
    EXPECT_EQ(run.output, expected);
    bool accepted = run.output.rfind("{\"reader\":null", 0) != 0;
    EXPECT_EQ(run.exitCode, accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Feeds, SampleFeed, testing::ValuesIn(SampleFeeds()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(ParseCommand, SecondRefreshOfTheSameDocumentFindsNothingNewAndKeepsReadMarks) {
    TempDir dir;
    std::string feed = Quoted(FeedsDir() / "rss-utf-8-no-declaration.xml");
    std::string folder = Quoted(dir / "channel1");
    for (const char* mode : {"1", "2", "3"}) {
        SCOPED_TRACE(mode);
        RunResult first = RunCli("parse " + feed + " --quiet --mode " + mode + " --folder " + folder);
        RunResult second = RunCli("parse " + feed + " --quiet --mode " + mode + " --folder " + folder);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.output, "{\"reader\":\"rss\",\"new\":0,\"unread\":8}\n") << first.output;
    }
}

TEST(ParseCommand, ExitCodesTellUnreadableFromUnrecognised) {
    TempDir dir;
    EXPECT_EQ(RunCli("parse " + Quoted(dir / "missing.xml")).exitCode, 2);
    EXPECT_EQ(RunCli("parse").exitCode, 2);
    EXPECT_EQ(RunCli("parse x.xml --mode 7").exitCode, 2);
    WriteFileBytes(dir / "plain.txt", "just some text\n");
    RunResult run = RunCli("parse " + Quoted(dir / "plain.txt") + " --folder " + Quoted(dir / "channel2"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "{\"reader\":null,\"new\":0,\"unread\":0}\n");
}

} // namespace
