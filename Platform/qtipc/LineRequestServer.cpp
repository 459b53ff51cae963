/*
 * Accepts local connections from the Qt event loop and answers one line on each. The notifier
 * wakes acceptWaiting, which hands each descriptor to serve; the socket's signals and a timer then
 * carry it to drop. The list open_ holds the live sockets in order of arrival, and drop is where
 * they leave it.
 */
#include "LineRequestServer.h"

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace fv {
namespace {

// Without a descriptor left, accepting waits this long before it tries again.
constexpr int kNoDescriptorPauseMs = 200;

} // namespace

LineRequestServer::LineRequestServer(qint64 maxLength, std::function<QByteArray(const QByteArray& line)> answer,
                                     QObject* parent)
    : QObject(parent), maxLength_(maxLength), answer_(std::move(answer)) {}

LineRequestServer::~LineRequestServer() {
    // Each drop removes the front entry, so the loop ends.
    while (!open_.empty())
        drop(open_.front());
}

bool LineRequestServer::listen(const std::filesystem::path& path) {
    std::string failure;
    if (!listener_.listen(path, failure)) {
        error_ = QString::fromStdString(failure);
        return false;
    }
    notifier_ = new QSocketNotifier(listener_.descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LineRequestServer::acceptWaiting);
    return true;
}

void LineRequestServer::acceptWaiting() {
    for (;;) {
        const int descriptor = listener_.accept();
        if (descriptor >= 0) {
            serve(descriptor);
            continue;
        }
        if (errno != EMFILE && errno != ENFILE)
            return;
        // The descriptors are used up elsewhere: an idle connection makes room, else accepting pauses
        // (the waiting connections stay queued, the socket stays).
        if (!open_.empty()) {
            drop(open_.front());
            continue;
        }
        // Left enabled, the notifier would fire again at once for the connections still queued and
        // keep the event loop spinning.
        notifier_->setEnabled(false);
        QTimer::singleShot(kNoDescriptorPauseMs, this, [this] { notifier_->setEnabled(true); });
        return;
    }
}

void LineRequestServer::serve(int descriptor) {
    // With 32 open, the 33rd pushes out the front one, so the list never grows past 32.
    if (open_.size() >= kMaxOpenConnections)
        drop(open_.front());
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        close(descriptor);
        delete socket;
        return;
    }
    open_.push_back(socket);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    // The time runs from accepting and is not restarted by incoming bytes, so it also ends a
    // connection whose peer is slow to take the answer.
    QTimer::singleShot(kLineTimeoutMs, socket, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxLength_)
                drop(socket);
            return;
        }
        QByteArray line = socket->readLine(maxLength_);
        if (line.endsWith('\n'))
            line.chop(1);
        socket->write(answer_(line) + '\n');
        // Closing waits until the pending answer is written; disconnected then leads to drop.
        socket->disconnectFromServer();
    });
}

void LineRequestServer::drop(QLocalSocket* socket) {
    // Timer, disconnection and limit can each ask for the same socket; later calls find nothing
    // and return.
    const auto found = std::find(open_.begin(), open_.end(), socket);
    if (found == open_.end())
        return;
    open_.erase(found);
    // Without this, abort could emit disconnected and enter drop again.
    socket->disconnect(this);
    socket->abort();
    // Deletion is deferred because drop may be running inside one of this socket's own signals.
    socket->deleteLater();
}

} // namespace fv
