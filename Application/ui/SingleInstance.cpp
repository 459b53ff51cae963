/*
 * Lets another process with the same device root pass a request to the window that is already
 * running, over a local socket. Both sides compute the same socket name from the root and the user
 * id. ask() sends one line and blocks for one line back, while listen() starts the server, whose
 * lines answer() turns into a callback and a number to return.
 */
#include "SingleInstance.h"

#include "qtipc/LineRequestServer.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>
#include <unistd.h>

namespace fv::ui {
namespace {

constexpr qint64 kMaxRequestLength = 4096;
const QString kWordRequest = QStringLiteral("word ");
const QString kCommandRequest = QStringLiteral("command ");

} // namespace

SingleInstance::SingleInstance(const std::filesystem::path& deviceRoot) : name_(serverName(deviceRoot)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const std::filesystem::path& deviceRoot) {
    // The canonical form gives two spellings of one root the same name. If it cannot be resolved,
    // root is empty and the path is hashed as given.
    std::error_code ignored;
    const std::filesystem::path root = std::filesystem::weakly_canonical(deviceRoot, ignored);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("RSSREADER\nfeedVolta\n"));
    hash.addData(QByteArray::fromStdString((root.empty() ? deviceRoot : root).string()));
    hash.addData(QByteArray::number(static_cast<qulonglong>(getuid())));
    return QStringLiteral("feedVolta-") + QString::fromLatin1(hash.result().toHex().left(24));
}

std::optional<QString> SingleInstance::ask(const QString& request, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    // Connecting gets at most one second, even with a longer timeout. Each later wait gets the
    // full timeoutMs again, so the whole call can last longer than timeoutMs.
    if (!socket.waitForConnected(std::min(1000, timeoutMs)))
        return std::nullopt;
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    // The access option takes effect only if it is set before listen() creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // With the device root's lock held no window listens here: a socket left behind is a dead one's.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) {
        error_ = server_->errorString();
        return false;
    }
    ServeLineRequests(*server_, kMaxRequestLength,
                      [this](const QByteArray& line) { return answer(QString::fromUtf8(line)); });
    return true;
}

QByteArray SingleInstance::answer(const QString& request) {
    // Zero is the reply to a word, an unknown request, a command that is not a number and a
    // command without a handler: "command 112" returns what commandReceived(112) gives, "command
    // x" returns 0.
    int answer = 0;
    if (request.startsWith(kWordRequest)) {
        if (wordReceived)
            wordReceived(request.mid(kWordRequest.size()));
    } else if (request.startsWith(kCommandRequest)) {
        bool number = false;
        const int command = request.mid(kCommandRequest.size()).toInt(&number);
        if (number && commandReceived)
            answer = commandReceived(command);
    }
    return QByteArray::number(answer);
}

} // namespace fv::ui
