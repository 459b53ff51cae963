/*
 * Lets programs of one user find and question the window of a device root through a local socket.
 * Both sides derive the same path from the root, so nothing has to be passed between them. The
 * window calls listen and replies to each line through answer; another program calls ask. The two
 * callbacks decide what a request does, so they should be set before requests arrive.
 */
#include "SingleInstance.h"

#include "ipc/LocalSocketLine.h"
#include "ipc/SocketFolder.h"
#include "qtipc/LineRequestServer.h"

#include <QCryptographicHash>
#include <unistd.h>

namespace fv::ui {
namespace {

constexpr qint64 kMaxRequestLength = 4096;
const QString kWordRequest = QStringLiteral("word ");
const QString kCommandRequest = QStringLiteral("command ");

} // namespace

SingleInstance::SingleInstance(const std::filesystem::path& deviceRoot) : path_(serverPath(deviceRoot)) {}

SingleInstance::~SingleInstance() = default;

std::filesystem::path SingleInstance::serverPath(const std::filesystem::path& deviceRoot) {
    const std::filesystem::path folder = LocalSocketFolder();
    if (folder.empty())
        return {};
    // Different spellings of one folder, such as a relative path or a link, should lead to one
    // socket. If the path cannot be resolved, the root is hashed as it was given.
    std::error_code ignored;
    const std::filesystem::path root = std::filesystem::weakly_canonical(deviceRoot, ignored);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("RSSREADER\nfeedVolta\n"));
    hash.addData(QByteArray::fromStdString((root.empty() ? deviceRoot : root).string()));
    hash.addData(QByteArray::number(static_cast<qulonglong>(geteuid())));
    // 24 hex digits are the first 12 bytes of the hash, which keeps the name short: Unix socket
    // paths have a small fixed limit.
    return folder / ("feedVolta-" + hash.result().toHex().left(24).toStdString());
}

// No value means that no answer came, while an empty string is an answer; trimming takes off the
// line's end.
std::optional<QString> SingleInstance::ask(const QString& request, int timeoutMs) const {
    const auto answer = AskLocalSocket(path_, request.toStdString(), std::chrono::milliseconds(timeoutMs));
    if (!answer)
        return std::nullopt;
    return QString::fromStdString(*answer).trimmed();
}

bool SingleInstance::listen() {
    // With the device root's lock held no window listens here: a socket left behind is a dead one's.
    server_ = new LineRequestServer(kMaxRequestLength,
                                    [this](const QByteArray& line) { return answer(QString::fromUtf8(line)); }, this);
    if (!server_->listen(path_)) {
        error_ = server_->error();
        return false;
    }
    return true;
}

// A request without a matching prefix, a number that does not parse or an unset callback is
// answered with 0, so the caller still gets a line. "command 112" leaves "112" after the prefix
// and calls commandReceived(112); "command x" calls nothing. A "word" request is answered with 0
// in any case.
QByteArray SingleInstance::answer(const QString& request) {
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
