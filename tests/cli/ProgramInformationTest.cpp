// Every program of the system answers --help, -h and --version before it does anything else: the usage
// on standard output and exit 0, and one version for all of them. The window programs answer without a
// display, so no window opens for them.

#include "CliProcess.h"
#include "TempDir.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Program {
    std::string name;
    std::string path;
};

std::vector<Program> BuiltPrograms() {
    std::vector<Program> programs = {{"feedVoltaCli", FV_CLI_PATH}};
#ifdef FV_PROGRAM_FEEDVOLTA
    programs.push_back({"feedVolta", FV_PROGRAM_FEEDVOLTA});
#endif
#ifdef FV_PROGRAM_FEEDVOLTAAUTOUPD
    programs.push_back({"feedVoltaAutoUpd", FV_PROGRAM_FEEDVOLTAAUTOUPD});
#endif
#ifdef FV_PROGRAM_FEEDVOLTANOTIFY
    programs.push_back({"feedVoltaNotify", FV_PROGRAM_FEEDVOLTANOTIFY});
#endif
#ifdef FV_PROGRAM_FEEDVOLTATODAYHOST
    programs.push_back({"feedVoltaTodayHost", FV_PROGRAM_FEEDVOLTATODAYHOST});
#endif
    return programs;
}

// Runs the program without any display to connect to, on a device root of its own; a program that
// opened a window or waited for something would not end with 0.
RunResult RunWithoutDisplay(const Program& program, const std::vector<std::string>& args,
                            const std::filesystem::path& deviceRoot) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("FEEDVOLTA_DEVICE_ROOT", deviceRoot.c_str(), 1);
    TempDir scratch;
    ProgramProcess process(program.path, args, scratch.path(), "program");
    RunResult result;
    result.exitCode = process.waitForExit(std::chrono::seconds(60));
    result.out = process.output();
    result.err = process.errors();
    return result;
}

class InformationOption : public testing::TestWithParam<std::string> {};

TEST_P(InformationOption, EveryProgramAnswersOnStandardOutputAndTouchesNothing) {
    const std::string option = GetParam();
    for (const Program& program : BuiltPrograms()) {
        SCOPED_TRACE(program.name);
        TempDir root;
        const RunResult run = RunWithoutDisplay(program, {option}, root / "device");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (option == "--version")
            EXPECT_EQ(run.out, program.name + " " + FV_PROJECT_VERSION + "\n");
        else
            EXPECT_EQ(run.out.rfind("usage: " + program.name, 0), 0u) << run.out;
        EXPECT_FALSE(std::filesystem::exists(root / "device"));
    }
}

INSTANTIATE_TEST_SUITE_P(Options, InformationOption, testing::Values("--help", "-h", "--version"),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return param.param == "-h" ? std::string("h") : param.param.substr(2);
                         });

TEST(InformationOption, TheHelpCommandOfTheCommandLineIsItsHelpOption) {
    TempDir root;
    const Program cli{"feedVoltaCli", FV_CLI_PATH};
    const RunResult help = RunWithoutDisplay(cli, {"help"}, root / "device");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, RunWithoutDisplay(cli, {"--help"}, root / "device").out);
    EXPECT_NE(help.out.find("  parse FILE"), std::string::npos);
    // Usage errors still go to stderr with exit 2.
    const RunResult wrong = RunWithoutDisplay(cli, {"--helpful"}, root / "device");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
}

} // namespace
