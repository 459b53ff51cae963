/*
 * Turns SIGTERM and SIGINT into an ordinary callback on the Qt event loop. The handler writes one
 * byte into a socket pair, the notifier wakes at the other end, and the callback runs there, free
 * to do what a signal handler may not. The pair belongs to the file, since a handler receives no
 * object, so only one instance can use it at a time.
 */
#include "ShutdownSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fv::ui {
namespace {

// The notifier reads end 0 and the handler writes end 1; -1 marks an end that is not open.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

} // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> requested) : requested_(std::move(requested)) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // One read takes up to 16 bytes, so signals that arrive close together can end in a single
        // callback.
        [[maybe_unused]] const ssize_t taken = read(signalPipe[0], bytes, sizeof bytes);
        if (requested_)
            requested_();
    });
    // The handlers go in last, when the pair and the notifier already stand ready for the first
    // byte.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
    // The default actions return before the ends are closed, so that no later signal makes the
    // handler write to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete notifier_;
    for (int& end : signalPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

} // namespace fv::ui
