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
#include <vector>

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
    RetryLater = 7,  // a document answered 429 or 503 with Retry-After: the server asks us to come back later
};

// Over a limit or not written: a failure of the transfer rather than of the address. It fails the
// channel even for a picture or the icon, which are otherwise left out quietly when they cannot be had.
bool failsTheChannel(DownloadFailure failure);

// What identifies the stored version of a document to its server: the ETag and Last-Modified of the
// answer that brought it. Empty when the server gave neither.
struct DocumentValidators {
    std::string etag;
    std::string lastModified;
    bool empty() const { return etag.empty() && lastModified.empty(); }
    bool operator==(const DocumentValidators&) const = default;
};

// One download: the address with the site's user name and password (empty: none), where the body goes,
// and what it is for. A document with validators is asked for only if it changed (If-None-Match,
// If-Modified-Since).
struct DownloadRequest {
    std::u16string url;
    std::u16string user;
    std::u16string password;
    std::filesystem::path target;
    DownloadKind kind = DownloadKind::Document;
    DocumentValidators validators;
    std::string name; // the file as the user knows it, in messages; the target's name when empty
};

// How a download ended and what its answer said.
struct DownloadOutcome {
    DownloadResult result = DownloadResult::Failed;
    DownloadFailure failure = DownloadFailure::Other;
    std::string error; // in words for the user; empty after Done and Cancelled
    long status = 0;   // the HTTP status of the answer; 0 when none came
    // Done without a body: the server answered a conditional request with 304 and the target was not
    // touched, the document stored before is the current one.
    bool notModified = false;
    DocumentValidators validators; // of a successful (2xx) answer that brought a document
    std::int64_t retryAfterSeconds = 0; // with RetryLater: how long the server asks us to wait
};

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
// included, compressed bodies decoded) and streams the response body into a file. One fetcher serves one
// refresh run, reusing its connection handles for the requests of the run. fetch may run on several
// threads at once (each transfer takes a handle of its own); download, the last* accessors and the
// outcome they keep belong to one thread; bytesReceived and closeHandles may be used from any thread.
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
    DownloadResult lastResult() const { return last_.result; }
    DownloadFailure lastFailure() const { return last_.failure; }
    // What went wrong, in words for the user; empty after Done and Cancelled.
    const std::string& lastError() const { return last_.error; }
    // The HTTP status of the last answer; 0 when none came.
    long lastStatus() const { return last_.status; }

    // download for any thread: the same rules, the outcome returned instead of kept. A document asked
    // for with validators and answered 304 is Done with notModified and leaves the target alone; a 304
    // to a request without validators fails. A document answered 429 or 503 with a Retry-After fails
    // with RetryLater and stores nothing.
    DownloadOutcome fetch(const DownloadRequest& request);

    // Sum of the body bytes of every download of this fetcher; never reset.
    std::int64_t bytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }

    // Makes the transfers in progress return within about a second (the body read so far is kept as if
    // the server had ended it; a request not answered yet fails) and releases the connection handles once
    // no transfer uses them. Callable from any thread; the next download opens a new handle.
    void closeHandles();

    // Sends a GET for url through the fetcher's proxy on a connection of its own and ignores the body:
    // Done when an answer came, ConnectionFailed when the proxy (or the server) could not be reached or
    // the proxy refused the request, Failed otherwise. Callable from any thread, during a download too.
    DownloadResult sendTestRequest(std::u16string_view url) const;

    bool useProxy() const { return proxy_.has_value(); }
    // Later transfers go through proxy (none: the system's own settings). Called between downloads, on
    // the thread that downloads; the connections made for the old proxy are closed.
    void setProxy(std::optional<ProxyConfig> proxy);

    // The address the proxy test asks for (ConnectionTestUrl); empty until set.
    void setTestUrl(std::u16string url) { testUrl_ = std::move(url); }
    const std::u16string& testUrl() const { return testUrl_; }

    const TransferLimits& limits() const { return limits_; }

  private:
    struct Transfer;
    // A connection handle for one transfer: an idle one, else a new one; null when none can be made.
    void* takeHandle();
    // Gives the handle back for the next transfer, or releases it when closeHandles came meanwhile.
    void returnHandle(void* handle, std::uint64_t generation);
    void perform(Transfer& transfer, DownloadOutcome& outcome);

    std::optional<ProxyConfig> proxy_;
    TransferLimits limits_;
    std::u16string testUrl_;
    const std::atomic<bool>* cancelFlag_ = nullptr;
    std::atomic<std::int64_t> bytesReceived_{0};
    DownloadOutcome last_ = {DownloadResult::Done, DownloadFailure::None, {}, 0, false, {}, 0};
    // Counts the calls of closeHandles: a transfer that began before the latest one stops.
    std::atomic<std::uint64_t> closeGeneration_{0};
    std::mutex handleMutex_;
    std::vector<void*> idleHandles_; // curl easy handles; curl stays out of this header
};

} // namespace fv
