#pragma once

#include "TransferLimits.h"
#include "store/AppSettings.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// How one download ended.
enum class DownloadResult : std::uint8_t {
    Done = 0,             // the body is stored completely (whatever the status code: an error page too)
    ConnectionFailed = 1, // no connection to the server or the proxy came about, or the proxy refused us
    Failed = 2,           // any other failure; nothing was stored
    Cancelled = 3,        // stopped through the cancel byte; the partial file is deleted
};

// Why the last download did not end Done.
enum class DownloadFailure : std::uint8_t {
    None = 0,
    Unreachable = 1, // the server or the proxy could not be reached, or the proxy refused us
    HttpError = 2,   // a picture or an icon was answered with an error status (400 and above)
    TooLarge = 3,    // the body went over the size limit of its kind
    TooSlow = 4,     // the transfer went on longer than the time limit
    WriteFailed = 5, // the body could not be written (a full disk)
    Other = 6,       // anything else: a bad or refused address, too many redirects, TLS, a silent server
};

// Over a limit or not written: a failure of the transfer rather than of the address. It fails the
// channel even for a picture or the icon, which are otherwise left out quietly when they cannot be had.
bool failsTheChannel(DownloadFailure failure);

// The proxy server every request goes through, with its credentials.
struct ProxyConfig {
    std::u16string server; // host name, at most 49 characters
    std::int32_t port = 0;
    std::u16string user;
    std::u16string password;
};

// The proxy of the "Uses a proxy server" option; none when the option is off.
std::optional<ProxyConfig> ProxyFromSettings(const AppSettings& settings);

// The program's only HTTP client: fetches an address with a plain GET (http and https only, redirects
// included) and streams the response body into a file. One fetcher serves one refresh run, reusing its
// connection handle for every request of the run. download runs on the refresh worker; bytesReceived and
// closeHandles may be used from any other thread.
class HttpFetcher {
  public:
    // Without a proxy the system's own settings apply (the http_proxy and https_proxy variables).
    explicit HttpFetcher(std::optional<ProxyConfig> proxy = std::nullopt, TransferLimits limits = {});
    ~HttpFetcher(); // closeHandles
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // Points at the cancel byte of the run (or nothing). It is polled after every block of a body and
    // while a transfer waits; nonzero stops the download with Cancelled.
    void setCancelFlag(const std::atomic<bool>* cancelFlag) { cancelFlag_ = cancelFlag; }
    // The cancel byte is set.
    bool cancelled() const;

    // Fetches url into localPath with the site's user name and password (empty: none) and records the
    // outcome in lastResult, and why it failed in lastFailure and lastError. The body reaches localPath
    // only when the result is Done; after any other result an earlier file of that name stays as it was.
    // A document is stored whatever the status of the answer (its reader judges an error page); a
    // picture or an icon answered with an error status is not. A body over the kind's size limit, or a
    // transfer longer than the time limit, is stopped and fails.
    DownloadResult download(std::u16string_view url, std::u16string_view user, std::u16string_view password,
                            const std::filesystem::path& localPath,
                            DownloadKind kind = DownloadKind::Document);
    DownloadResult lastResult() const { return lastResult_; }
    DownloadFailure lastFailure() const { return lastFailure_; }
    // What went wrong, in words for the user; empty after Done and Cancelled.
    const std::string& lastError() const { return lastError_; }
    // The HTTP status of the last answer; 0 when none came.
    long lastStatus() const { return lastStatus_; }

    // Sum of the body bytes of every download of this fetcher; never reset.
    std::int64_t bytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }

    // Makes a transfer in progress return within about a second (the body read so far is kept as if the
    // server had ended it; a request not answered yet fails) and releases the connection handle once no
    // transfer uses it. Callable from any thread; the next download opens a new handle.
    void closeHandles();

    // Sends a GET for url through the fetcher's proxy on a connection of its own and ignores the body:
    // Done when an answer came, ConnectionFailed when the proxy (or the server) could not be reached or
    // the proxy refused the request, Failed otherwise. Callable from any thread, during a download too.
    DownloadResult sendTestRequest(std::u16string_view url) const;

    bool useProxy() const { return proxy_.has_value(); }

    // The address the proxy test asks for (ConnectionTestUrl); empty until set.
    void setTestUrl(std::u16string url) { testUrl_ = std::move(url); }
    const std::u16string& testUrl() const { return testUrl_; }

  private:
    struct Transfer;
    void* openInternet(); // the reused connection handle, created on first need; null when that fails
    DownloadResult perform(Transfer& transfer);

    std::optional<ProxyConfig> proxy_;
    TransferLimits limits_;
    std::u16string testUrl_;
    const std::atomic<bool>* cancelFlag_ = nullptr;
    std::atomic<std::int64_t> bytesReceived_{0};
    DownloadResult lastResult_ = DownloadResult::Done;
    DownloadFailure lastFailure_ = DownloadFailure::None;
    std::string lastError_;
    long lastStatus_ = 0;
    std::atomic<bool> abortRequested_{false};
    std::mutex handleMutex_;         // held by a transfer for its whole length
    void* internetHandle_ = nullptr; // a curl easy handle; curl stays out of this header
};

} // namespace fv
