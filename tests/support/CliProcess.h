#pragma once

// feedVoltaCli run as a user runs it: a process of its own whose output goes to files.

#include "ProgramProcess.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// feedVoltaCli started with the arguments, its output going to the files name.stdout and name.stderr of
// scratch (processes that run at once take names of their own). The suite that uses it defines
// FV_CLI_PATH.
class CliProcess : public ProgramProcess {
  public:
    CliProcess(std::vector<std::string> args, const std::filesystem::path& scratch,
               const std::string& name = "cli")
        : ProgramProcess(FV_CLI_PATH, std::move(args), scratch, name) {}
};
