#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kExecFailed = 127;
constexpr int kTraceRefused = 126;

// The kernel's maximum resident set size of a child also counts the memory of the process it was forked
// from, so the peak of the program alone is read from /proc while the program stops on its way out.
long ProgramPeakKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

pid_t StartChild(std::vector<char*>& args, const std::filesystem::path& logPath, bool traced) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        close(log);
    }
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(kTraceRefused);
    execvp(args[0], args.data());
    _exit(kExecFailed);
}

} // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& logPath) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    ChildRun run;
    for (bool traced : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = StartChild(args, logPath, traced);
        if (pid < 0)
            return run;

        int status = 0;
        rusage usage{};
        bool execStopSeen = false;
        for (;;) {
            if (wait4(pid, &status, 0, &usage) != pid)
                return run;
            if (!WIFSTOPPED(status))
                break;
            // Stops of a traced child: its exec, its exit, and signals that are passed on to it.
            int signal = WSTOPSIG(status);
            if (signal == SIGTRAP && !execStopSeen) {
                execStopSeen = true;
                ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
                signal = 0;
            } else if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
                run.peakResidentKib = ProgramPeakKib(pid);
                run.peakOfProgramAlone = run.peakResidentKib > 0;
                signal = 0;
            }
            ptrace(PTRACE_CONT, pid, nullptr, signal);
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (traced && run.exitStatus == kTraceRefused && !execStopSeen)
            continue;
        run.started = traced ? execStopSeen : run.exitStatus != kExecFailed;
        if (!run.peakOfProgramAlone)
            run.peakResidentKib = usage.ru_maxrss;
        return run;
    }
    return run;
}
