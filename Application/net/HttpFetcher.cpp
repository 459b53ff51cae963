#include "HttpFetcher.h"

#include "store/FileHandle.h"
#include "text/CodePages.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <mutex>
#include <string>
#include <system_error>

namespace fv {
namespace {

constexpr const char* kUserAgent = "feedVolta HTTP client";
constexpr std::size_t kBlockSize = 1024;
constexpr std::size_t kReceiveBufferSize = 16 * 1024;
constexpr long kMaxRedirects = 10;
// Like the platform's default time-outs: a server that does not answer, or stops sending, is given up
// after a minute, so that a refresh without a progress window cannot hang for ever.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;
constexpr long kTestRequestTimeoutSeconds = 20;
constexpr long kProxyAuthenticationRequired = 407;
constexpr long kFirstErrorStatus = 400;
constexpr long kNotModified = 304;
constexpr long kTooManyRequests = 429;
constexpr long kServiceUnavailable = 503;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that may not stand in a request line are sent percent-encoded; escapes already present stay.
std::string EncodeUrl(std::u16string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : utf8Encode(url)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

// The options every request of the program shares: the agent, plain http and https only (an address
// from a feed never reads a local file), verified certificates, redirects and the proxy.
void SetCommonOptions(CURL* handle, const std::optional<ProxyConfig>& proxy) {
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // Every encoding libcurl can decode is offered; bodies are stored decoded.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    if (!proxy)
        return;
    const std::string address = utf8Encode(proxy->server) + ":" + std::to_string(proxy->port);
    curl_easy_setopt(handle, CURLOPT_PROXY, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    // Every host goes through the configured proxy, whatever the environment's bypass list says.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    if (!proxy->user.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, utf8Encode(proxy->user).c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, utf8Encode(proxy->password).c_str());
    }
}

// The failures that mean no connection came about: the server or proxy cannot be reached (a proxy
// name that does not resolve included: the proxy settings are wrong), the connection was aborted or
// reset before an answer, or the proxy refused the request.
bool IsConnectionFailure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PROXY:
        return true;
    default:
        return false;
    }
}

long ResponseCode(CURL* handle) {
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// A size in the largest unit that divides it: "64 MB", "512 KB", "1000 bytes".
std::string SizeText(std::int64_t bytes) {
    constexpr std::int64_t kKilobyte = 1024;
    if (bytes > 0 && bytes % (kKilobyte * kKilobyte) == 0)
        return std::to_string(bytes / (kKilobyte * kKilobyte)) + " MB";
    if (bytes > 0 && bytes % kKilobyte == 0)
        return std::to_string(bytes / kKilobyte) + " KB";
    return std::to_string(bytes) + " bytes";
}

// The value of the last answer's header name (after redirects); empty when it has none.
std::string HeaderValue(CURL* handle, const char* name) {
    curl_header* header = nullptr;
    if (curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr)
        return {};
    return header->value;
}

// The header lines of a conditional request; null without validators. Owned by the caller.
curl_slist* ConditionalHeaders(const DocumentValidators& validators) {
    curl_slist* headers = nullptr;
    if (!validators.etag.empty())
        headers = curl_slist_append(headers, ("If-None-Match: " + validators.etag).c_str());
    if (!validators.lastModified.empty())
        headers = curl_slist_append(headers, ("If-Modified-Since: " + validators.lastModified).c_str());
    return headers;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

std::optional<ProxyConfig> ProxyFromSettings(const AppSettings& settings) {
    if (settings.useProxy == 0)
        return std::nullopt;
    return ProxyConfig{settings.proxyServer, settings.proxyPort, settings.proxyUser, settings.proxyPassword};
}

// The state of one download, shared with curl's callbacks.
struct HttpFetcher::Transfer {
    HttpFetcher& fetcher;
    CURL* handle;
    std::filesystem::path target;
    std::filesystem::path temporary; // the body goes here and is renamed over the target when complete
    std::string name;                // the target as the user knows it
    DownloadKind kind;
    bool conditional; // validators went with the request
    std::uint64_t generation; // of closeHandles when the transfer began
    std::int64_t sizeLimit;
    std::chrono::steady_clock::time_point deadline;
    FileHandle file;
    std::int64_t bodySize = 0;
    bool bodyStarted = false;
    bool cancelled = false;
    bool proxyRefused = false;
    bool errorStatus = false; // a picture or icon answered with an error status
    bool retryLater = false;  // a document answered 429 or 503 with Retry-After
    std::int64_t retryAfterSeconds = 0;
    bool tooLarge = false;
    bool timedOut = false;
    int writeError = 0; // the errno of a failed write, 0 while every write succeeded

    static size_t receive(char* data, size_t size, size_t count, void* context) {
        auto& transfer = *static_cast<Transfer*>(context);
        return transfer.store(data, size * count) ? size * count : 0;
    }

    // curl calls it at least once a second, also while it waits for an answer.
    static int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& transfer = *static_cast<Transfer*>(context);
        if (transfer.fetcher.cancelled()) {
            transfer.cancelled = true;
            return 1;
        }
        if (std::chrono::steady_clock::now() > transfer.deadline) {
            transfer.timedOut = true;
            return 1;
        }
        return transfer.fetcher.closeGeneration_.load() != transfer.generation ? 1 : 0;
    }

    bool failed() const { return errorStatus || retryLater || tooLarge || timedOut || writeError != 0; }

    bool store(const char* data, std::size_t length) {
        if (!bodyStarted && !startBody())
            return false;
        if (bodySize + static_cast<std::int64_t>(length) > sizeLimit) {
            tooLarge = true;
            return false;
        }
        bodySize += static_cast<std::int64_t>(length);
        for (std::size_t offset = 0; offset < length; offset += kBlockSize) {
            if (fetcher.cancelled()) {
                cancelled = true;
                return false;
            }
            const std::size_t block = std::min(kBlockSize, length - offset);
            fetcher.bytesReceived_.fetch_add(static_cast<std::int64_t>(block), std::memory_order_relaxed);
            if (std::fwrite(data + offset, 1, block, file.get()) != block) {
                writeError = errno;
                return false;
            }
        }
        return true;
    }

    bool startBody() {
        const long status = ResponseCode(handle);
        // The proxy's refusal is not the document asked for.
        if (status == kProxyAuthenticationRequired) {
            proxyRefused = true;
            return false;
        }
        // An error page is no picture: stored as one it would stand for the picture (or the site's icon,
        // never fetched again) for good.
        if (kind != DownloadKind::Document && status >= kFirstErrorStatus) {
            errorStatus = true;
            return false;
        }
        // A server that asks us to come back later has sent no document to replace the stored one.
        if (kind == DownloadKind::Document && (status == kTooManyRequests || status == kServiceUnavailable)) {
            curl_off_t seconds = 0;
            if (curl_easy_getinfo(handle, CURLINFO_RETRY_AFTER, &seconds) == CURLE_OK && seconds > 0) {
                retryLater = true;
                retryAfterSeconds = static_cast<std::int64_t>(seconds);
                return false;
            }
        }
        file = OpenFile(temporary, "wb");
        if (!file) {
            writeError = errno != 0 ? errno : EIO;
            return false;
        }
        bodyStarted = true;
        return true;
    }

    void discardBody() {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }

    // Puts the body in place of the target; false when it was not stored whole (the target then stays).
    bool commitBody() {
        if (!bodyStarted && !startBody()) // an empty body
            return false;
        if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0)
            writeError = errno != 0 ? errno : EIO;
        file.reset();
        if (writeError != 0)
            return false;
        std::error_code error;
        std::filesystem::rename(temporary, target, error);
        if (error)
            writeError = error.value();
        return !error;
    }

    // Why the transfer failed; the result of curl otherwise.
    DownloadFailure failure(CURLcode code) const {
        if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return DownloadFailure::TooLarge;
        if (timedOut)
            return DownloadFailure::TooSlow;
        if (writeError != 0)
            return DownloadFailure::WriteFailed;
        if (errorStatus)
            return DownloadFailure::HttpError;
        if (retryLater)
            return DownloadFailure::RetryLater;
        if (proxyRefused || IsConnectionFailure(code))
            return DownloadFailure::Unreachable;
        return DownloadFailure::Other;
    }

    std::string describe(DownloadFailure kindOfFailure, CURLcode code, const char* curlMessage) const {
        const std::int64_t seconds = fetcher.limits_.transferSeconds;
        switch (kindOfFailure) {
        case DownloadFailure::TooLarge:
            return "larger than the limit of " + SizeText(sizeLimit);
        case DownloadFailure::TooSlow:
            return "the transfer took longer than the limit of " + std::to_string(seconds) + " seconds";
        case DownloadFailure::WriteFailed:
            return "cannot write " + name + ": " +
                   std::error_code(writeError, std::generic_category()).message();
        case DownloadFailure::HttpError:
            return "the server answered " + std::to_string(ResponseCode(handle));
        case DownloadFailure::RetryLater:
            return "the server asks to come back in " + std::to_string(retryAfterSeconds) + " seconds";
        default:
            break;
        }
        if (proxyRefused)
            return "the proxy refused the request (407)";
        const std::string detail = *curlMessage != '\0' ? curlMessage : curl_easy_strerror(code);
        switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "only http and https addresses are fetched (" + detail + ")";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "the secure connection failed (" + detail + ")";
        default:
            return detail;
        }
    }
};

bool failsTheChannel(DownloadFailure failure) {
    return failure == DownloadFailure::TooLarge || failure == DownloadFailure::TooSlow ||
           failure == DownloadFailure::WriteFailed;
}

HttpFetcher::HttpFetcher(std::optional<ProxyConfig> proxy, TransferLimits limits)
    : proxy_(std::move(proxy)), limits_(limits) {
    InitCurlOnce();
}

HttpFetcher::~HttpFetcher() {
    closeHandles();
}

bool HttpFetcher::cancelled() const {
    return cancelFlag_ != nullptr && cancelFlag_->load();
}

void* HttpFetcher::takeHandle() {
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        if (!idleHandles_.empty()) {
            void* handle = idleHandles_.back();
            idleHandles_.pop_back();
            return handle;
        }
    }
    CURL* handle = curl_easy_init();
    if (handle != nullptr)
        SetCommonOptions(handle, proxy_);
    return handle;
}

void HttpFetcher::returnHandle(void* handle, std::uint64_t generation) {
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        if (closeGeneration_.load() == generation) {
            idleHandles_.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(handle); // closeHandles came during the transfer
}

void HttpFetcher::setProxy(std::optional<ProxyConfig> proxy) {
    closeHandles();
    proxy_ = std::move(proxy);
}

void HttpFetcher::closeHandles() {
    std::vector<void*> idle;
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        ++closeGeneration_;
        idle.swap(idleHandles_);
    }
    for (void* handle : idle)
        curl_easy_cleanup(handle);
}

DownloadResult HttpFetcher::download(std::u16string_view url, std::u16string_view user,
                                     std::u16string_view password, const std::filesystem::path& localPath,
                                     DownloadKind kind) {
    last_ = fetch({std::u16string(url), std::u16string(user), std::u16string(password), localPath, kind, {}, {}});
    return last_.result;
}

DownloadOutcome HttpFetcher::fetch(const DownloadRequest& request) {
    DownloadOutcome outcome;
    outcome.error = "no HTTP client";
    const std::uint64_t generation = closeGeneration_.load();
    CURL* handle = static_cast<CURL*>(takeHandle());
    if (handle == nullptr)
        return outcome;

    const std::int64_t sizeLimit = limits_.bytesFor(request.kind);
    const bool conditional = request.kind == DownloadKind::Document && !request.validators.empty();
    Transfer transfer{*this,
                      handle,
                      request.target,
                      request.target.string() + ".part",
                      request.name.empty() ? request.target.filename().string() : request.name,
                      request.kind,
                      conditional,
                      generation,
                      sizeLimit,
                      std::chrono::steady_clock::now() + std::chrono::seconds(limits_.transferSeconds),
                      {}};
    const std::string address = EncodeUrl(request.url);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    if (request.user.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(handle, CURLOPT_PASSWORD, nullptr);
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, utf8Encode(request.user).c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, utf8Encode(request.password).c_str());
    }
    const std::unique_ptr<curl_slist, SlistDeleter> headers(
        conditional ? ConditionalHeaders(request.validators) : nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // curl receives in large reads (one or two for a typical picture); the body is still stored, and the
    // cancel byte looked at, one kilobyte block at a time (Transfer::store).
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBufferSize));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // A body announced larger than the limit is refused before it comes.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sizeLimit));

    perform(transfer, outcome);

    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    returnHandle(handle, generation);
    return outcome;
}

void HttpFetcher::perform(Transfer& transfer, DownloadOutcome& outcome) {
    char curlMessage[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(transfer.handle, CURLOPT_ERRORBUFFER, curlMessage);
    const CURLcode code = curl_easy_perform(transfer.handle);
    curl_easy_setopt(transfer.handle, CURLOPT_ERRORBUFFER, nullptr);
    outcome.status = ResponseCode(transfer.handle);
    const auto succeed = [&outcome] {
        outcome.result = DownloadResult::Done;
        outcome.failure = DownloadFailure::None;
        outcome.error.clear();
    };
    if (transfer.cancelled) {
        transfer.discardBody();
        succeed();
        outcome.result = DownloadResult::Cancelled;
        return;
    }
    // Not modified: the document stored before stands; an answer of 304 nobody asked for is no document.
    if (code == CURLE_OK && outcome.status == kNotModified && transfer.kind == DownloadKind::Document) {
        transfer.discardBody();
        if (transfer.conditional) {
            succeed();
            outcome.notModified = true;
        } else {
            outcome.error = "the server answered 304 to a request that was not conditional";
        }
        return;
    }
    // A body that breaks off (the server closes, closeHandles) is kept as far as it came, like one that
    // ends; whether it is usable is for its reader to decide. One stopped by a limit is not.
    if (!transfer.failed() && (code == CURLE_OK || transfer.bodyStarted) && transfer.commitBody()) {
        succeed();
        if (transfer.kind == DownloadKind::Document && outcome.status >= 200 && outcome.status < 300)
            outcome.validators = {HeaderValue(transfer.handle, "ETag"),
                                  HeaderValue(transfer.handle, "Last-Modified")};
        return;
    }
    transfer.discardBody();
    outcome.failure = transfer.failure(code);
    outcome.error = transfer.describe(outcome.failure, code, curlMessage);
    outcome.retryAfterSeconds = transfer.retryAfterSeconds;
    outcome.result = outcome.failure == DownloadFailure::Unreachable ? DownloadResult::ConnectionFailed
                                                                     : DownloadResult::Failed;
}

DownloadResult HttpFetcher::sendTestRequest(std::u16string_view url) const {
    const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        return DownloadResult::Failed;
    SetCommonOptions(handle.get(), proxy_);
    const std::string address = EncodeUrl(url);
    curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, kTestRequestTimeoutSeconds);
    // The answer's head is all the test needs: the transfer stops where the body would begin.
    curl_easy_setopt(
        handle.get(), CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t, void*) -> size_t { return 0; });
    const CURLcode code = curl_easy_perform(handle.get());
    const long status = ResponseCode(handle.get());
    if (status == kProxyAuthenticationRequired)
        return DownloadResult::ConnectionFailed;
    if (status != 0 && (code == CURLE_OK || code == CURLE_WRITE_ERROR))
        return DownloadResult::Done;
    return IsConnectionFailure(code) ? DownloadResult::ConnectionFailed : DownloadResult::Failed;
}

} // namespace fv
