/*
 * Runs HTTP requests one after another on a worker thread that owns the curl handles, while other
 * threads just queue requests, raise cancel flags and wake it. A request passes from m_incoming,
 * shared under m_mutex, to m_waiting and then into m_active, whose callbacks collect the answer's
 * head and body. When curl reports the transfer done, a redirect restarts it with a new easy
 * handle, and anything else becomes an HttpResponse handed to onDone. Hooks run on the worker
 * without the lock held, so they may submit or cancel.
 */
#include "net/httpclient.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/core/signalstack.h"
#include "net/httptls.h"
#include "net/spooledbody.h"

namespace {

// The class keeps the handle as void*, so its header does not need curl's.
CURLM* multiOf(void* handle) { return static_cast<CURLM*>(handle); }

// Libcurl calls this for each new TLS connection before the handshake; a result other than
// CURLE_OK fails that connection.
CURLcode configureTls(CURL*, void* context, void*)
{
    return httptls::configureContext(static_cast<SSL_CTX*>(context)) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for a negative char, which bytes
               // above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "scheme://host:port" in lower case with the scheme's default port filled
// in; empty when the URL does not parse.
std::string originOf(const std::string& url)
{
    CURLU* handle = curl_url();
    if (!handle)
        return {};
    std::string origin;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // Each part is fetched only if the one before succeeded, so a failure leaves the later
    // pointers null and origin empty. An https URL without a port gets 443 here and so equals the
    // same URL with the port written out.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = std::string(scheme) + "://" + host + ":" + port;
        std::transform(origin.begin(), origin.end(), origin.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    // The strings are allocated by libcurl and belong to the caller; curl_free accepts the null
    // ones.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return origin;
}

// Other 3xx answers, such as 304, are final and go to the caller as they are.
bool isRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

constexpr int MaxRedirects = 5;

} // namespace

// One running transfer: the easy handle and what curl writes into.
struct HttpClient::Transfer
{
    // Shared ownership keeps the hooks, the cancel flag and the POST body alive while curl uses
    // them.
    HttpRequestPtr request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::shared_ptr<SpooledBody> spool; // the body instead, once it grew large
    std::string spoolError;
    bool tooLarge = false;
    // Curl writes into this buffer through a plain pointer, so it has to live as long as the easy
    // handle.
    char error[CURL_ERROR_SIZE] = {};
    // The hop being made: redirects are followed here, not by libcurl, so
    // that credentials never follow one to another origin.
    std::string url;
    // Starts from the request's method and may drop to GET on a redirect; the request itself is
    // left unchanged.
    bool post = false;
    bool offOrigin = false;
    int redirects = 0;
    // What the answer's head said so far.
    std::size_t headerBytes = 0;
    std::string version, reason;
    std::vector<std::pair<std::string, std::string>> answerHeaders;

    ~Transfer() { release(); }

    // Frees the easy handle before the header list it points to. The pointers are nulled because
    // followRedirect releases in mid-life and the destructor does so again; the second call then
    // does nothing. A handle added to the multi handle must be removed from it first.
    void release()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        easy = nullptr;
        headers = nullptr;
    }

    // Decides per hop: on the request's own origin every header goes out, elsewhere those named in
    // originOnly are held back.
    bool sendsHeader(const std::string& name) const
    {
        if (!offOrigin)
            return true;
        const auto& hidden = request->originOnly;
        return std::none_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return sameName(h, name); });
    }

    // Curl calls this once per complete header line, which is not null-terminated, so the length
    // comes from size * count. Returning anything but that length aborts the transfer.
    static size_t header(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        t->headerBytes += n;
        if (n > t->request->maxHeaderLine || t->headerBytes > t->request->maxHeaderBytes) {
            t->tooLarge = true;
            return 0; // aborts with a write error
        }
        std::string_view line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.substr(0, 5) == "HTTP/") { // a new answer's status line, also after a 1xx
            // Dropping the earlier headers leaves those of the last answer alone, not those of an
            // interim 100.
            t->answerHeaders.clear();
            const size_t space = line.find(' ');
            t->version = std::string(line.substr(0, space));
            // The reason is what follows the second space: "HTTP/1.1 404 Not Found" gives version
            // "HTTP/1.1" and reason "Not Found". Without a second space it is empty.
            const size_t reasonAt = space == std::string_view::npos ? space : line.find(' ', space + 1);
            t->reason = reasonAt == std::string_view::npos ? std::string() : std::string(line.substr(reasonAt + 1));
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            t->answerHeaders.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return n;
    }

    // Stores one piece of the body, in memory or in the spool file. With spoolAbove at 100 and 90
    // bytes held, a piece of 20 makes 110, so startSpool moves the 90 into the file and the 20 are
    // appended after them; exactly 100 would stay in memory.
    static size_t write(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // After the switch the spool's size includes the bytes moved from memory, so the maxBody
        // check covers the whole body.
        const uint64_t had = t->spool ? t->spool->size() : t->body.size();
        if (had + n > t->request->maxBody) {
            t->tooLarge = true;
            return 0; // aborts with a write error
        }
        if (!t->spool && t->request->spoolAbove > 0 && (had + n > t->request->spoolAbove || t->announcedLarge()) &&
            !t->startSpool())
            return 0;
        if (!t->spool) {
            t->body.append(data, n);
            return n;
        }
        if (!t->spool->append(data, n)) {
            t->spoolError = t->spool->error();
            return 0;
        }
        return n;
    }

    // A body announced past spoolAbove is spooled from its first byte.
    bool announcedLarge() const
    {
        // Libcurl reports -1 for an unannounced length, hence the test for a positive value before
        // the cast, which would turn -1 into a huge number.
        curl_off_t length = -1;
        return body.empty() && curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
               length > 0 && static_cast<uint64_t>(length) > request->spoolAbove;
    }

    // Moves what arrived so far into the spool file, and the rest follows.
    bool startSpool()
    {
        spool = SpooledBody::create(request->spoolPath, spoolError);
        if (!spool)
            return false;
        if (!spool->append(body.data(), body.size())) {
            spoolError = spool->error();
            return false;
        }
        // Swapping with an empty string gives the memory back; clear() would keep the capacity.
        std::string().swap(body);
        return true;
    }

    // Curl calls this regularly, also while no data flows, so a cancel is noticed then too. A
    // nonzero result aborts the transfer; responseOf reports that as TooLarge if the flag was set
    // here and as Canceled otherwise, including when onProgress returns false.
    static int progress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(self);
        if (t->request->canceled)
            return 1;
        if (dlTotal > 0 && static_cast<uint64_t>(dlTotal) > t->request->maxBody) {
            t->tooLarge = true;
            return 1;
        }
        if (t->request->onProgress && !t->request->onProgress(dlNow, dlTotal))
            return 1;
        return 0;
    }

    // Builds a new easy handle for the current hop from url, post and offOrigin, so these must be
    // set before the call. On false there is no handle.
    bool setUp()
    {
        easy = curl_easy_init();
        if (!easy)
            return false;
        const HttpRequest& r = *request;
        for (const auto& [name, value] : r.headers)
            if (sendsHeader(name))
                headers = curl_slist_append(headers, (name + ": " + value).c_str());
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals, which do not suit a process with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, r.connectTimeout);
        // Both time limits start afresh on every hop, since each hop has its own handle.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, r.transferTimeout);
        if (r.lowSpeedLimit > 0 && r.lowSpeedTime > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, r.lowSpeedLimit);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, r.lowSpeedTime);
        }
        if (r.decompress)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (r.http11)
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Scripts speak HTTP; a redirect must not reach files or other schemes.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        // A fresh store per connection, so the bundle is read as it is now.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, configureTls);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBody));
        // Curl keeps only the pointer, so the list must stay until the handle is cleaned up.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        if (post) {
            // The explicit size lets the body contain zero bytes. Curl does not copy POSTFIELDS,
            // so the request's body must not change while the transfer runs.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        }
        return true;
    }
};

void HttpClient::initLibrary()
{
    // Once per process and never torn down: a cancel on another thread may
    // still hold a client for a moment after its owner let go.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] {
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr); // its configuration too, on this thread
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

HttpClient::HttpClient()
{
    initLibrary();
    m_multi = curl_multi_init();
    // Without a multi handle no thread starts, and submit then refuses every request.
    if (m_multi)
        m_thread = std::thread([this] {
            const ThreadSignalStack signalStack;
            run();
        });
}

// Joins the worker before touching m_active, which belongs to that thread until then. For the same
// reason a client must not be destroyed from one of its own hooks. The easy handle is taken out
// and freed before the multi handle is cleaned up.
HttpClient::~HttpClient()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    if (m_multi)
        curl_multi_wakeup(multiOf(m_multi));
    if (m_thread.joinable())
        m_thread.join();
    if (m_active)
        curl_multi_remove_handle(multiOf(m_multi), m_active->easy);
    m_active.reset();
    if (m_multi)
        curl_multi_cleanup(multiOf(m_multi));
}

bool HttpClient::submit(HttpRequestPtr request)
{
    if (!m_multi)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return false;
        m_incoming.push_back(std::move(request));
    }
    // Ends the worker's poll early; without it the request could wait up to a second. A wakeup
    // sent while the worker is not polling makes its next poll return at once.
    curl_multi_wakeup(multiOf(m_multi));
    return true;
}

void HttpClient::cancel(const HttpRequestPtr& request)
{
    // The flag has to be up before the wakeup, so that the woken worker sees it. It is atomic, so
    // no lock is needed.
    request->canceled = true;
    if (m_multi)
        curl_multi_wakeup(multiOf(m_multi));
}

void HttpClient::run()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
        }
        // Taking the new requests before dropping canceled ones lets a request canceled right
        // after submit complete without ever connecting.
        takeIncoming();
        dropCanceledWaiting();
        // Ends a canceled transfer here, without waiting for curl's next progress call. What
        // arrived in memory so far is passed along, and the slot is free for startNext in the same
        // round.
        if (m_active && m_active->request->canceled) {
            HttpResponse response;
            response.failure = HttpResponse::Failure::Canceled;
            response.body = std::move(m_active->body);
            finishActive(std::move(response));
        }
        if (!m_active)
            startNext();
        int running = 0;
        curl_multi_perform(multiOf(m_multi), &running);
        collectDone();
        if (!m_active && !m_waiting.empty())
            continue; // start the next one without waiting
        // Sleeps until a socket is ready, one of curl's timers is due, a wakeup comes or a second
        // has passed.
        curl_multi_poll(multiOf(m_multi), nullptr, 0, 1000, nullptr);
    }
    // The thread's TLS error state would outlive it otherwise.
    OPENSSL_thread_stop();
}

void HttpClient::takeIncoming()
{
    std::vector<HttpRequestPtr> incoming;
    {
        std::lock_guard lock(m_mutex);
        // The swap keeps the lock short.
        incoming.swap(m_incoming);
    }
    for (auto& request : incoming)
        m_waiting.push_back(std::move(request));
}

// A request canceled before its turn completes at once.
void HttpClient::dropCanceledWaiting()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (!(*it)->canceled) {
            ++it;
            continue;
        }
        // The request leaves the queue before its hook runs. A submit from the hook goes to
        // m_incoming, not to m_waiting, so the iterator stays valid.
        HttpRequestPtr request = std::move(*it);
        it = m_waiting.erase(it);
        HttpResponse response;
        response.failure = HttpResponse::Failure::Canceled;
        if (request->onDone)
            request->onDone(std::move(response));
    }
}

void HttpClient::startNext()
{
    // Goes on to the next request when one cannot be started, so a failure does not hold up the
    // queue.
    while (!m_active && !m_waiting.empty()) {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(m_waiting.front());
        m_waiting.pop_front();
        transfer->url = transfer->request->url;
        transfer->post = transfer->request->method == "POST";
        if (transfer->setUp() && curl_multi_add_handle(multiOf(m_multi), transfer->easy) == CURLM_OK) {
            // The transfer becomes active only once its handle has been added to the multi handle.
            m_active = std::move(transfer);
            return;
        }
        HttpResponse response;
        response.failure = HttpResponse::Failure::Other;
        response.code = CURLE_OUT_OF_MEMORY;
        response.message = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        if (transfer->request->onDone)
            transfer->request->onDone(std::move(response));
    }
}

void HttpClient::finishActive(HttpResponse response)
{
    // Emptying m_active first marks the slot free before the hook runs; the local pointer keeps
    // the transfer and its request alive until the hook returns.
    std::unique_ptr<Transfer> transfer = std::move(m_active);
    curl_multi_remove_handle(multiOf(m_multi), transfer->easy);
    if (transfer->request->onDone)
        transfer->request->onDone(std::move(response));
}

void HttpClient::collectDone()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (message->msg != CURLMSG_DONE || !m_active || message->easy_handle != m_active->easy)
            continue;
        if (message->data.result == CURLE_OK && followRedirect())
            return; // the handle is a new one; its messages come later
        // The result is read before finishActive removes the handle, because the message does not
        // survive that removal.
        finishActive(responseOf(message->data.result));
    }
}

// Restarts the active transfer at the answer's Location; false when the
// answer is the final one. Past the limit the transfer fails as libcurl's do.
bool HttpClient::followRedirect()
{
    Transfer& t = *m_active;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    // Libcurl's own redirect following is left off; this gives the absolute URL it would have gone
    // to, or null without a Location.
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (!t.request->followRedirects || !isRedirect(status) || !location)
        return false;
    HttpResponse failed;
    failed.failure = HttpResponse::Failure::Other;
    failed.status = static_cast<int>(status);
    // Five redirects are followed, counted 0 to 4 at this point; a sixth redirect answer finds the
    // count at 5 and fails.
    if (t.redirects == MaxRedirects) {
        failed.code = CURLE_TOO_MANY_REDIRECTS;
        failed.message = "Maximum (" + std::to_string(MaxRedirects) + ") redirects followed";
        finishActive(std::move(failed));
        return true;
    }
    // Copied because the string belongs to the easy handle, which is released just below.
    const std::string next = location;
    curl_multi_remove_handle(multiOf(m_multi), t.easy);
    t.release();
    ++t.redirects;
    // Compared with the URL first requested, not with the previous hop. A URL that does not parse
    // counts as foreign, so its hop goes without the originOnly headers.
    const std::string origin = originOf(next);
    if (origin.empty() || origin != originOf(t.request->url))
        t.offOrigin = true; // and stays so, should a later hop come back
    // A POST answered with 301, 302 or 303 goes on as a GET without a body, while 307 and 308 send
    // the POST again.
    if (status == 303 || ((status == 301 || status == 302) && t.post))
        t.post = false;
    t.url = next;
    // Clears what the redirect's answer left behind, so that its body and headers do not mix with
    // those of the next hop and the size limits count from zero.
    t.body.clear();
    t.spool.reset(); // a redirect's body; its file goes with it
    t.headerBytes = 0;
    t.version.clear();
    t.reason.clear();
    t.answerHeaders.clear();
    if (t.setUp() && curl_multi_add_handle(multiOf(m_multi), t.easy) == CURLM_OK)
        return true;
    failed.code = CURLE_OUT_OF_MEMORY;
    failed.message = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    finishActive(std::move(failed));
    return true;
}

// Turns the finished transfer into a response, moving its contents out, so it can be called just
// once per transfer. The order of the checks matters: the size and spool failures come first
// because curl reports them only as a write error or an aborted callback.
HttpResponse HttpClient::responseOf(int result)
{
    Transfer& t = *m_active;
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    response.version = std::move(t.version);
    response.reason = std::move(t.reason);
    response.headers = std::move(t.answerHeaders);
    const auto code = static_cast<CURLcode>(result);
    // libcurl refuses a header line over its own limit as out of memory.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED || code == CURLE_OUT_OF_MEMORY) {
        response.failure = HttpResponse::Failure::TooLarge;
        return response; // nothing of an oversized body is kept
    }
    if (!t.spoolError.empty() || (t.spool && !t.spool->finish())) {
        response.failure = HttpResponse::Failure::Other;
        response.code = CURLE_WRITE_ERROR;
        response.message = t.spoolError.empty() ? t.spool->error() : t.spoolError;
        return response; // the transfer's end removes the file
    }
    // A failed or canceled transfer still hands over what was held in memory. A spool file is
    // passed on only after success.
    response.body = std::move(t.body);
    // Success is settled before the cancel flag is looked at, so a cancel raised after the last
    // byte does not turn a complete answer into Canceled.
    if (code == CURLE_OK) {
        response.spooled = std::move(t.spool);
        return response;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK || t.request->canceled) {
        response.failure = HttpResponse::Failure::Canceled;
        return response;
    }
    response.failure = HttpResponse::Failure::Other;
    response.code = result;
    // The buffer holds the more detailed text when curl wrote one; otherwise the general text for
    // the code is used.
    response.message = t.error[0] ? t.error : curl_easy_strerror(code);
    return response;
}
