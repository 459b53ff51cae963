#pragma once

#include "ipc/LocalSocketListener.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <list>

class QLocalSocket;
class QSocketNotifier;

namespace fv {

// The serving side of the device's local sockets (the asking side is AskLocalSocket): every connection
// sends one line, gets the one line that answer gives for it and is closed. The line reaches answer
// without its line end. Only programs of this user are served. A connection that sends more than
// maxLength bytes without a line end, or no line within a few seconds, is dropped; when too many are open
// at once the oldest is dropped for the newest, so idle connections never use up the program's
// descriptors. The socket stays for as long as the server lives, whatever its callers do.
class LineRequestServer : public QObject {
  public:
    LineRequestServer(qint64 maxLength, std::function<QByteArray(const QByteArray& line)> answer,
                      QObject* parent = nullptr);
    ~LineRequestServer() override;

    // Listens on path (see LocalSocketListener::listen); false with error() set when it cannot.
    bool listen(const std::filesystem::path& path);
    QString error() const { return error_; }
    std::size_t openConnections() const { return open_.size(); }

    static constexpr std::size_t kMaxOpenConnections = 32;
    static constexpr int kLineTimeoutMs = 5000;

  private:
    void acceptWaiting();
    void serve(int descriptor);
    void drop(QLocalSocket* socket);

    qint64 maxLength_;
    std::function<QByteArray(const QByteArray& line)> answer_;
    LocalSocketListener listener_;
    QSocketNotifier* notifier_ = nullptr;
    std::list<QLocalSocket*> open_; // oldest first
    QString error_;
};

} // namespace fv
