#pragma once

#include <QByteArray>
#include <functional>

class QLocalServer;

namespace fv {

// The serving side of the device's local sockets (the asking side is AskLocalSocket): every connection
// to server sends one line, gets the one line that answer gives for it and is closed. The line reaches
// answer without its line end; a connection that sends more than maxLength bytes without one is dropped.
void ServeLineRequests(QLocalServer& server, qint64 maxLength,
                       std::function<QByteArray(const QByteArray& line)> answer);

} // namespace fv
