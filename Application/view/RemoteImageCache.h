#pragma once

#include "net/HttpFetcher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace fv {

// Pictures of the web that pages show and the refresh did not store: fetched one after another on a
// thread of its own through the program's HTTP fetcher (with the proxy of the settings), kept in a
// folder under the device root that is trimmed, oldest first, when it grows beyond its bound. A picture
// that cannot be fetched (offline, an error page, not a picture) stays missing; it is asked for again
// only after a while.
class RemoteImageCache : public QObject {
    Q_OBJECT
  public:
    static constexpr std::int64_t kDefaultBound = 32 * 1024 * 1024;

    RemoteImageCache(std::filesystem::path folder, std::optional<ProxyConfig> proxy,
                     std::int64_t boundBytes = kDefaultBound, QObject* parent = nullptr);
    ~RemoteImageCache() override;

    // The cache folder a device root uses.
    static std::filesystem::path DefaultFolder();

    // The stored picture of an http or https address; when there is none, the picture is asked for (once)
    // and the result is empty: arrived tells when it is there.
    QByteArray lookup(const QUrl& address);
    // The options changed the proxy: later pictures come through the new one, and those that failed
    // are asked for again.
    void setProxy(std::optional<ProxyConfig> proxy);

  signals:
    // Emitted on the cache's own thread: connect it with a receiver on the window's thread, which then
    // gets it queued.
    void arrived(const QUrl& address);

  private:
    std::filesystem::path fileFor(const QUrl& address) const;
    void work();
    void fetch(const QUrl& address);
    void trim();

    std::filesystem::path folder_;
    std::int64_t boundBytes_;
    HttpFetcher fetcher_; // used by the worker only
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QUrl> queue_;               // guarded by mutex_
    std::set<QString> asked_;              // queued or being fetched; guarded by mutex_
    std::set<QString> failed_;             // guarded by mutex_
    std::int64_t failuresForgottenAt_ = 0; // msecs since epoch; guarded by mutex_
    std::optional<std::optional<ProxyConfig>> newProxy_; // for the worker's next fetch; guarded by mutex_
    std::thread worker_;
};

} // namespace fv
