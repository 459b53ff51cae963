#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace fv {
class LineRequestServer;
}

namespace fv::ui {

// One window per device root. The running window listens on a local socket in the user's socket folder,
// named from the window's class, its title and the device root; it serves only programs of its user, and
// a start speaks only to a window of its own user. A second start hands its launch word over that socket
// and ends, and other programs ask the window's questions over it (command 112: whether a refresh runs).
//
// Requests are one line each: "word TEXT" hands over a command line, "command N" asks the command N; the
// answer is one line with a number.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const std::filesystem::path& deviceRoot);
    ~SingleInstance() override;

    // The socket's path; empty when the user has no socket folder.
    static std::filesystem::path serverPath(const std::filesystem::path& deviceRoot);

    // Sends request to the window of this device root; its answer, or none when no window listens.
    std::optional<QString> ask(const QString& request, int timeoutMs = 30000) const;
    // Starts listening; a socket left by a window that was killed is replaced. Call it only while
    // holding the device root's lock, so that no other window can be listening.
    bool listen();
    QString error() const { return error_; }

    // What a hand-over and a question do; their results are the answers.
    std::function<void(const QString& commandLine)> wordReceived;
    std::function<int(int command)> commandReceived;

  private:
    // The answer to one request line of another program.
    QByteArray answer(const QString& request);

    std::filesystem::path path_;
    LineRequestServer* server_ = nullptr;
    QString error_;
};

} // namespace fv::ui
