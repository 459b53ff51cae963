#pragma once

#include "TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// A program of the given name first on PATH for the object's life: it writes each of its arguments on a
// line of its own into a file, so a test sees exactly the argument vector it was started with.
class StandInOpener {
  public:
    explicit StandInOpener(const std::string& name = "xdg-open") {
        program_ = folder_.path() / name;
        std::ofstream script(program_);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record_().string()
               << ".tmp\"\nmv \"" << record_().string() << ".tmp\" \"" << record_().string() << "\"\n";
        script.close();
        chmod(program_.c_str(), 0755);
        if (const char* path = std::getenv("PATH"))
            previousPath_ = path;
        setenv("PATH", (folder_.path().string() + ":" + previousPath_).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", previousPath_.c_str(), 1); }

    const std::filesystem::path& program() const { return program_; }

    // The arguments of the run, waiting up to five seconds for it; empty when it did not run.
    std::vector<std::string> arguments(int waitMsecs = 5000) const {
        QElapsedTimer clock;
        clock.start();
        while (!std::filesystem::exists(record_()) && clock.elapsed() < waitMsecs)
            QThread::msleep(20);
        std::vector<std::string> lines;
        std::ifstream in(record_());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    std::filesystem::path record_() const { return folder_.path() / "arguments"; }

    TempDir folder_;
    std::filesystem::path program_;
    std::string previousPath_;
};
