#pragma once

#include <optional>
#include <string_view>

namespace fv {

// The version of the system: one for all of its programs, the project's version ("2.0").
std::string_view ProgramVersion();

// The options every program of the system answers in the place of its first argument, before it does
// anything else (the window opens no window and touches no device root for them): "--help" and "-h"
// print the program's usage on standard output, "--version" its name and version. The exit code to end
// with when the first argument is one of them; none otherwise.
std::optional<int> AnswerInformationOption(int argc, char** argv, std::string_view program,
                                           std::string_view usage);

} // namespace fv
