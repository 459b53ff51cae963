#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What one run of a program cost.
struct ChildRun {
    bool started = false;
    int exitStatus = -1;      // -1 when the process did not exit normally
    double seconds = 0;       // wall time from start to exit
    long peakResidentKib = 0; // the program's maximum resident set size
    // False when the peak could only be taken from the kernel's count for the whole child process, which
    // also holds the memory of the benchmark itself before the program started.
    bool peakOfProgramAlone = false;
};

// Runs argv[0] (looked up on PATH when it has no slash) with its standard output and error appended to
// logPath, and waits for it.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& logPath);
