#include "LineRequestServer.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace fv {

void ServeLineRequests(QLocalServer& server, qint64 maxLength,
                       std::function<QByteArray(const QByteArray& line)> answer) {
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, maxLength, answer] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, maxLength, answer] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > maxLength)
                        socket->abort();
                    return;
                }
                QByteArray line = socket->readLine(maxLength);
                if (line.endsWith('\n'))
                    line.chop(1);
                socket->write(answer(line) + '\n');
                socket->disconnectFromServer();
            });
        }
    });
}

} // namespace fv
