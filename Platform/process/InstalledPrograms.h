#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The programs of this system that one of them may start, by the names the device gives them
// ("\Windows\feedVoltaAutoUpd.exe", "<installation folder>\feedVolta.exe", "\Windows\feedVolta.dll").
//
// A device path never names a host file by itself: only its file name is looked up in the table of the
// system's own programs, and the host file is found by one rule, never through PATH:
// - run from the build tree (the running program lies inside the build folder it was built in), each
//   program is at its place in that build folder;
// - otherwise the programs are installed together: beside the running program, the Today item in the
//   plug-in folder of the installation.
// Anything else (another name, a file that is missing or not executable) is refused.
std::optional<std::filesystem::path> HostProgram(std::u16string_view devicePath);

// The same rule for a host file name of the table ("feedVolta", "feedVoltaAutoUpd",
// "libfeedVoltaToday.so").
std::optional<std::filesystem::path> InstalledProgram(std::string_view hostName);

// The folder of the running program's executable.
std::filesystem::path RunningProgramFolder();

// Starts program with the arguments as its argument vector (no shell ever reads them), in a session of
// its own, not waited for and never left behind as a zombie. The program inherits the environment and
// the standard streams, no other open file. False with the reason in error when it could not be
// started.
bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::string& error);

} // namespace fv
