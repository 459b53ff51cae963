/*
 * Serves pictures from a folder on disk and downloads missing ones on one worker thread. A lookup
 * that finds no stored file queues the address and returns empty; the worker takes it off the
 * queue, fetches and checks it, stores it, trims the folder and emits the arrival signal. The
 * queue, the sets of asked and failed addresses and a pending proxy pass between the threads under
 * one mutex, which is not held during downloads.
 */
#include "RemoteImageCache.h"

#include "DeviceRoot.h"
#include "store/WholeFileRead.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImageReader>
#include <algorithm>
#include <vector>

namespace fv {
namespace {

constexpr std::size_t kQueueBound = 64;
constexpr std::int64_t kLargestPicture = 8 * 1024 * 1024;
constexpr std::int64_t kRetryAfterMsecs = 5 * 60 * 1000;

bool IsWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Judges by the content, so an HTML error page that downloaded successfully is still turned down.
// The reader opens the buffer itself.
bool IsPicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.canRead();
}

} // namespace

RemoteImageCache::RemoteImageCache(std::filesystem::path folder, std::optional<ProxyConfig> proxy,
                                   std::int64_t boundBytes, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), boundBytes_(boundBytes), fetcher_(std::move(proxy)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    fetcher_.setCancelFlag(&stopping_);
    // Started last, because the worker uses the other members and the cancel flag at once.
    worker_ = std::thread([this] { work(); });
}

RemoteImageCache::~RemoteImageCache() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot miss the wake-up between testing its
        // condition and going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    fetcher_.closeHandles();
    worker_.join();
}

std::filesystem::path RemoteImageCache::DefaultFolder() {
    return DeviceRoot() / "cache" / "pictures";
}

// The name is 64 hex digits whatever the address holds, so slashes or a long query never reach the
// path. It has no extension, which lets trim tell finished pictures from ".part" files.
std::filesystem::path RemoteImageCache::fileFor(const QUrl& address) const {
    const QByteArray key = QCryptographicHash::hash(address.toEncoded(), QCryptographicHash::Sha256).toHex();
    return folder_ / key.toStdString();
}

QByteArray RemoteImageCache::lookup(const QUrl& address) {
    if (!IsWebAddress(address))
        return {};
    // The window's thread reads the file: only a picture of the size the cache takes, never a pipe.
    std::string bytes;
    if (ReadRegularFile(fileFor(address), kLargestPicture, bytes))
        return QByteArray::fromStdString(bytes);

    const QString key = address.toString(QUrl::FullyEncoded);
    std::lock_guard lock(mutex_);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // All failures are forgotten together, not each after its own wait: one recorded four minutes
    // after the last clearing can be asked for again a minute later.
    if (now >= failuresForgottenAt_) {
        failed_.clear();
        failuresForgottenAt_ = now + kRetryAfterMsecs;
    }
    // An address turned away by a full queue is not recorded, so a later lookup can still ask for
    // it.
    if (asked_.contains(key) || failed_.contains(key) || queue_.size() >= kQueueBound)
        return {};
    asked_.insert(key);
    queue_.push_back(address);
    wake_.notify_one();
    return {};
}

void RemoteImageCache::setProxy(std::optional<ProxyConfig> proxy) {
    std::lock_guard lock(mutex_);
    newProxy_ = std::move(proxy);
    failed_.clear();
}

void RemoteImageCache::work() {
    for (;;) {
        QUrl address;
        std::optional<std::optional<ProxyConfig>> proxy;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            address = queue_.front();
            queue_.pop_front();
            // The outer optional says that a change is waiting, the inner one may be empty as the
            // new setting itself. Swapping takes the change and leaves none pending.
            proxy.swap(newProxy_);
        }
        if (proxy)
            fetcher_.setProxy(std::move(*proxy));
        fetch(address);
    }
}

void RemoteImageCache::fetch(const QUrl& address) {
    const std::filesystem::path target = fileFor(address);
    std::filesystem::path part = target;
    part += ".part";
    const QString key = address.toString(QUrl::FullyEncoded);
    const DownloadResult result = fetcher_.download(key.toStdU16String(), u"", u"", part);

    bool stored = false;
    std::error_code error;
    std::string bytes;
    if (result == DownloadResult::Done && ReadRegularFile(part, kLargestPicture, bytes) &&
        IsPicture(QByteArray::fromStdString(bytes))) {
        // Renaming only a checked file keeps lookup from reading a half-written one.
        std::filesystem::rename(part, target, error);
        stored = !error;
    }
    std::filesystem::remove(part, error);
    {
        std::lock_guard lock(mutex_);
        // Both sets change under one lock, so lookup never finds a failed address in neither and
        // queues it again at once.
        asked_.erase(key);
        if (!stored)
            failed_.insert(key);
    }
    if (stored) {
        trim();
        emit arrived(address); // on the worker's thread: receivers on the window's get it queued
    }
}

void RemoteImageCache::trim() {
    struct Entry {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
        std::int64_t size;
    };
    std::vector<Entry> entries;
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (!entry.is_regular_file(error) || entry.path().extension() == ".part")
            continue;
        const auto size = static_cast<std::int64_t>(entry.file_size(error));
        entries.push_back({entry.path(), entry.last_write_time(error), size});
        total += size;
    }
    if (total <= boundBytes_)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // Down to three quarters of the bound, so that trimming does not run for every new picture.
    for (const Entry& entry : entries) {
        // With the default bound of 32 MiB, removal stops at 24 MiB. Age is the last write time,
        // which lookup does not renew.
        if (total <= boundBytes_ / 4 * 3)
            break;
        if (std::filesystem::remove(entry.path, error))
            total -= entry.size;
    }
}

} // namespace fv
