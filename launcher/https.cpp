// httpsGet on libcurl with OpenSSL. Redirects are followed here, one hop at a
// time, so that every hop's scheme and host pass the same checks as the
// request itself; a body that ends short of its announced length, or breaks,
// is a failure.
#include "launcher/https.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <system_error>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include "launcher/files.h"
#include "launcher/manifest.h"

HttpsSettings& httpsSettings()
{
    static HttpsSettings settings = [] {
        HttpsSettings s;
        s.allowedUpdateHosts = {DV_LAUNCHER_UPDATE_HOST};
        const std::string_view extra = DV_LAUNCHER_EXTRA_HOSTS;
        for (size_t pos = 0; pos < extra.size();) {
            size_t end = extra.find(',', pos);
            if (end == std::string_view::npos)
                end = extra.size();
            if (end > pos)
                s.allowedUpdateHosts.emplace_back(extra.substr(pos, end - pos));
            pos = end + 1;
        }
        return s;
    }();
    return settings;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kScheme = "https://";
constexpr uint64_t kMaxDiscardedBody = 65536;

void initCurlOnce()
{
    struct Global
    {
        Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~Global() { curl_global_cleanup(); }
    };
    static Global global;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameHost(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool hostAllowed(std::string_view host)
{
    for (const std::string& allowed : httpsSettings().allowedUpdateHosts)
        if (sameHost(host, allowed))
            return true;
    return false;
}

struct Target
{
    std::string host;
    uint16_t port = 443;
    std::string path;

    // The address curl is given is rebuilt from the checked parts, so curl
    // connects to exactly the host that passed the allow-list.
    std::string url() const { return std::string(kScheme) + host + ":" + std::to_string(port) + path; }
};

// One call's sinks, watchdog and the failure its callbacks met.
struct Transfer
{
    CURL* curl = nullptr;
    std::string* memory = nullptr;
    std::string buffer;
    const std::filesystem::path* targetFile = nullptr;
    int fd = -1;
    bool sinkOpen = false;
    uint64_t received = 0;
    uint64_t maxBytes = UINT64_MAX;
    uint64_t discarded = 0;   // bytes of the bodies of redirects and error answers
    bool skippedBody = false; // such a body was too long and was not read to its end

    std::string failure;          // an error text set by a callback
    std::exception_ptr exception; // an error to raise once the handles are closed

    Clock::time_point lastMove;
    curl_off_t lastDown = -1, lastUp = -1;
    bool answerStarted = false;
    bool chunked = false;     // the answer's body is chunked (curl checks its end)
    bool closeNotify = false; // the server closed TLS properly

    ~Transfer() { closeFile(); }

    bool closeFile()
    {
        if (fd < 0)
            return true;
        const bool ok = ::close(fd) == 0;
        fd = -1;
        return ok;
    }

    // Step 10: the target's folders (errors are raised), then the file anew.
    bool openSink()
    {
        sinkOpen = true;
        if (!targetFile)
            return true;
        try {
            if (targetFile->has_parent_path())
                std::filesystem::create_directories(targetFile->parent_path());
        } catch (...) {
            exception = std::current_exception();
            return false;
        }
        struct stat st{};
        if (::lstat(targetFile->c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            fd = ::open(targetFile->c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC); // a device is written as it is
        else
            fd = createFreshFile(*targetFile, 0644);
        if (fd < 0) {
            failure = "nao foi possivel criar staging";
            return false;
        }
        return true;
    }

    bool write(const char* data, size_t size)
    {
        if (memory)
            buffer.append(data, size);
        while (fd >= 0 && size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure = "falha ao gravar download";
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
};

long responseCode(CURL* curl)
{
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return code;
}

size_t onBody(char* data, size_t, size_t size, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    // Bodies of redirects and error answers are not the download; a long one is
    // cut off (a redirect then fails with its status).
    if (responseCode(t.curl) != 200) {
        t.discarded += size;
        if (t.discarded <= kMaxDiscardedBody)
            return size;
        t.skippedBody = true;
        return 0;
    }
    if (!t.sinkOpen && !t.openSink())
        return 0; // ends the transfer with a write error
    if (size > t.maxBytes - t.received) {
        t.failure = kHttpsTooLarge;
        return 0;
    }
    if (!t.write(data, size))
        return 0;
    t.received += size;
    t.lastMove = Clock::now();
    return size;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    return true;
}

size_t onHeader(char* data, size_t, size_t size, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size);
    if (startsWithNoCase(line, "HTTP/"))
        t.chunked = false; // a new answer (after an interim one)
    else if (startsWithNoCase(line, "transfer-encoding:") && line.find("chunked") != std::string_view::npos)
        t.chunked = true;
    t.lastMove = Clock::now();
    t.answerStarted = true;
    return size;
}

// Ends a transfer when no byte has moved for too long, counted from the moment
// the TLS connection stands: until the answer starts, the longer of the send
// and receive time-outs (curl does not tell when the request has left), then
// the receive time-out for each wait for data.
int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto& t = *static_cast<Transfer*>(user);
    curl_off_t connected = 0;
    curl_easy_getinfo(t.curl, CURLINFO_APPCONNECT_TIME_T, &connected);
    if (connected == 0)
        return 0; // the connect time-out governs until then
    const auto now = Clock::now();
    if (t.lastMove == Clock::time_point() || down != t.lastDown || up != t.lastUp) {
        t.lastDown = down;
        t.lastUp = up;
        t.lastMove = now;
    }
    const HttpsSettings& s = httpsSettings();
    const long limit = t.answerStarted ? s.receiveTimeoutMs : std::max(s.sendTimeoutMs, s.receiveTimeoutMs);
    return now - t.lastMove > std::chrono::milliseconds(limit) ? 1 : 0;
}

void onTlsInfo(const SSL* ssl, int where, int ret)
{
    if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT && (ret & 0xFF) == SSL_AD_CLOSE_NOTIFY) {
        if (auto* t = static_cast<Transfer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))))
            t->closeNotify = true;
    }
}

// Trust: curl's system bundle and folder, the files named by OpenSSL's own
// SSL_CERT_FILE and SSL_CERT_DIR variables when set, and the extra CA file.
CURLcode onSslContext(CURL*, void* sslContext, void* user)
{
    SSL_CTX* ctx = static_cast<SSL_CTX*>(sslContext);
    // A body without a length ends with the connection; only the peer's TLS
    // close_notify tells such an end from a cut.
    SSL_CTX_set_app_data(ctx, user);
    SSL_CTX_set_info_callback(ctx, onTlsInfo);
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    if (const char* file = std::getenv(X509_get_default_cert_file_env()); file && *file)
        X509_STORE_load_file(store, file);
    if (const char* dir = std::getenv(X509_get_default_cert_dir_env()); dir && *dir)
        X509_STORE_load_path(store, dir);
    const std::filesystem::path& extra = httpsSettings().extraCaFile;
    if (!extra.empty() && X509_STORE_load_file(store, extra.c_str()) != 1) {
        ERR_clear_error();
        return CURLE_SSL_CACERT_BADFILE;
    }
    ERR_clear_error();
    return CURLE_OK;
}

enum class HopResult { Done, Redirect, Failed };

// One request to one checked address.
HopResult requestOnce(const Target& target, Transfer& t, std::string& redirect, long& status)
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        t.failure = "WinHttpOpen falhou";
        return HopResult::Failed;
    }
    t.curl = curl;
    t.lastMove = Clock::time_point();
    t.lastDown = t.lastUp = -1;
    t.answerStarted = false;
    t.chunked = false;
    t.closeNotify = false;
    t.skippedBody = false;
    const HttpsSettings& s = httpsSettings();
    const std::string url = target.url();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "DornavelLauncher/1.0");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, s.resolveTimeoutMs + s.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, s.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, s.lowSpeedTimeS);
    if (t.maxBytes < static_cast<uint64_t>(INT64_MAX)) // an announced length over the cap fails at once
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(curl);
    status = responseCode(curl);
    HopResult result = HopResult::Done;
    if (t.exception || !t.failure.empty()) {
        result = HopResult::Failed;
    } else if (rc == CURLE_FILESIZE_EXCEEDED && status == 200) {
        t.failure = kHttpsTooLarge;
        result = HopResult::Failed;
    } else if (rc != CURLE_OK && (status == 200 || (rc != CURLE_WRITE_ERROR && rc != CURLE_FILESIZE_EXCEEDED))) {
        // Name resolution, connection, TLS, certificate, time-out, or a
        // connection that broke, also in the middle of the body.
        t.failure = "HTTPS request falhou (TLS/rede)";
        result = HopResult::Failed;
    } else if (status >= 300 && status < 400) {
        char* location = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
            redirect = location;
            result = HopResult::Redirect;
        }
    } else if (status == 200) {
        curl_off_t announced = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        long version = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
        const bool framed = version >= CURL_HTTP_VERSION_2_0; // streams end explicitly there
        const bool cut = announced >= 0 ? static_cast<uint64_t>(announced) != t.received
                                        : !framed && !t.chunked && !t.closeNotify;
        if (cut) {
            t.failure = "HTTPS request falhou (TLS/rede)";
            result = HopResult::Failed;
        }
    }
    curl_easy_cleanup(curl);
    t.curl = nullptr;
    return result;
}

} // namespace

bool httpsGet(const std::string& url, std::string* body, const std::filesystem::path* targetFile, std::string& error,
              uint64_t maxBytes)
{
    if (url.compare(0, kScheme.size(), kScheme) != 0) {
        error = "URL nao HTTPS";
        return false;
    }
    Target target;
    if (!splitHttpsUrl(url, target.host, target.port, target.path)) {
        error = "URL HTTPS invalida";
        return false;
    }
    if (!hostAllowed(target.host)) {
        error = "host nao autorizado";
        return false;
    }
    initCurlOnce();

    Transfer t;
    t.memory = body;
    t.targetFile = targetFile;
    t.maxBytes = maxBytes;
    long status = 0;
    for (int hop = 0;; ++hop) {
        std::string redirect;
        const HopResult result = requestOnce(target, t, redirect, status);
        if (result == HopResult::Failed) {
            t.closeFile();
            if (t.exception)
                std::rethrow_exception(t.exception);
            error = t.failure;
            return false;
        }
        if (result == HopResult::Done)
            break;
        // A hop to anything but https is not followed: the answer is the 3xx.
        if (redirect.compare(0, kScheme.size(), kScheme) != 0 || hop >= httpsSettings().maxRedirects) {
            error = "HTTP status " + std::to_string(status);
            return false;
        }
        Target next;
        if (!splitHttpsUrl(redirect, next.host, next.port, next.path) || !hostAllowed(next.host)) {
            error = "redirect para host nao autorizado";
            return false;
        }
        target = std::move(next);
    }
    if (status != 200) {
        error = "HTTP status " + std::to_string(status);
        return false;
    }
    // Every hop was checked before it was requested; the final address is the last one.
    if (!hostAllowed(target.host)) {
        error = "redirect para host nao autorizado";
        return false;
    }
    if (!t.sinkOpen && !t.openSink()) { // an empty body still makes the file
        if (t.exception)
            std::rethrow_exception(t.exception);
        error = t.failure;
        return false;
    }
    if (!t.closeFile()) {
        error = "falha ao gravar download";
        return false;
    }
    if (body)
        *body = std::move(t.buffer);
    return true;
}
