#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs body in count forked processes at once; each child exits with the status body returns. Gives the
// exit statuses (-1 for a child that did not exit normally).
inline std::vector<int> RunInChildren(int count, const std::function<int(int child)>& body) {
    std::vector<pid_t> children;
    for (int child = 0; child < count; ++child) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body(child));
        children.push_back(pid);
    }
    std::vector<int> statuses;
    for (pid_t pid : children) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            statuses.push_back(-1);
            continue;
        }
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}
