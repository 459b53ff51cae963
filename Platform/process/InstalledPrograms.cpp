#include "InstalledPrograms.h"

#include "text/CodePages.h"
#include "text/TextCompare.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef FV_BUILD_TREE
#error "FV_BUILD_TREE names the build folder"
#endif
#ifndef FV_INSTALLED_PLUGIN_FOLDER
#error "FV_INSTALLED_PLUGIN_FOLDER names the plug-in folder relative to the installed programs"
#endif

extern char** environ;

namespace fv {
namespace {

namespace fs = std::filesystem;

struct ProgramEntry {
    std::u16string_view deviceName; // the file name the device gives it
    std::string_view hostName;
    std::string_view buildPlace;    // relative to the build folder
    bool plugin;                    // loaded by a host, not run
};

constexpr std::array kPrograms{
    ProgramEntry{u"feedVolta.exe", "feedVolta", "Application/main/feedVolta", false},
    ProgramEntry{u"feedVoltaAutoUpd.exe", "feedVoltaAutoUpd", "AutoUpd/feedVoltaAutoUpd", false},
    ProgramEntry{u"feedVolta.dll", "libfeedVoltaToday.so", "Today/libfeedVoltaToday.so", true},
};

bool IsInside(const fs::path& path, const fs::path& folder) {
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end();
}

bool RunningFromBuildTree() {
    std::error_code error;
    const fs::path tree = fs::weakly_canonical(FV_BUILD_TREE, error);
    return !error && !tree.empty() && IsInside(RunningProgramFolder(), tree);
}

std::optional<fs::path> Locate(const ProgramEntry& entry) {
    fs::path file;
    if (RunningFromBuildTree())
        file = fs::path(FV_BUILD_TREE) / entry.buildPlace;
    else if (entry.plugin)
        file = RunningProgramFolder() / FV_INSTALLED_PLUGIN_FOLDER / entry.hostName;
    else
        file = RunningProgramFolder() / entry.hostName;
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    if (!entry.plugin && access(file.c_str(), X_OK) != 0)
        return std::nullopt;
    return file.lexically_normal();
}

// Writes errno to the pipe and ends: only async-signal-safe calls between fork and exec.
[[noreturn]] void FailInChild(int pipe) {
    const int code = errno;
    [[maybe_unused]] const ssize_t written = write(pipe, &code, sizeof code);
    _exit(127);
}

} // namespace

fs::path RunningProgramFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

std::optional<fs::path> HostProgram(std::u16string_view devicePath) {
    const std::size_t slash = devicePath.find_last_of(u"\\/");
    const std::u16string_view name = slash == std::u16string_view::npos ? devicePath : devicePath.substr(slash + 1);
    for (const ProgramEntry& entry : kPrograms)
        if (CompareNoCase(name, entry.deviceName) == 0)
            return Locate(entry);
    return std::nullopt;
}

std::optional<fs::path> InstalledProgram(std::string_view hostName) {
    for (const ProgramEntry& entry : kPrograms)
        if (entry.hostName == hostName)
            return Locate(entry);
    return std::nullopt;
}

bool StartProgram(const fs::path& program, const std::vector<std::string>& arguments, std::string& error) {
    // Everything the children need is made before the fork.
    std::vector<char*> argv;
    std::string name = program.filename().string();
    argv.push_back(name.data());
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string path = program.string();

    // The grandchild reports a failed exec through the pipe; a successful exec closes it empty.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // The intermediate child starts the program and ends at once, so the program is nobody's child
        // to wait for and outlives whoever started it.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0)
            FailInChild(report[1]);
        if (grandchild == 0) {
            // No file of the starter stays open in the program: locks and sockets stay with their owner.
            if (report[1] > 3)
                syscall(SYS_close_range, 3U, static_cast<unsigned>(report[1] - 1), 0U);
            syscall(SYS_close_range, static_cast<unsigned>(report[1] + 1), ~0U, 0U);
            execve(path.c_str(), argv.data(), environ);
            FailInChild(report[1]);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof code)) {
        error = std::strerror(code);
        return false;
    }
    return true;
}

} // namespace fv
