#include "net/httpclient.h"

#include <curl/curl.h>

#include <cstring>

#include "net/httptls.h"

namespace {

CURLM* multiOf(void* handle) { return static_cast<CURLM*>(handle); }

CURLcode configureTls(CURL*, void* context, void*)
{
    return httptls::configureContext(static_cast<SSL_CTX*>(context)) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

} // namespace

// One running transfer: the easy handle and what curl writes into.
struct HttpClient::Transfer
{
    HttpRequestPtr request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static size_t write(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (t->body.size() + n > t->request->maxBody) {
            t->tooLarge = true;
            return 0; // aborts with a write error
        }
        t->body.append(data, n);
        return n;
    }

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

    bool setUp()
    {
        easy = curl_easy_init();
        if (!easy)
            return false;
        const HttpRequest& r = *request;
        for (const auto& [name, value] : r.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, r.connectTimeout);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, r.transferTimeout);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Scripts speak HTTP; a redirect must not reach files or other schemes.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        // A fresh store per connection, so the bundle is read as it is now.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, configureTls);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBody));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        if (r.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        }
        return true;
    }
};

HttpClient::HttpClient()
{
    m_multi = curl_multi_init();
    if (m_multi)
        m_thread = std::thread([this] { run(); });
}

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
    curl_multi_wakeup(multiOf(m_multi));
    return true;
}

void HttpClient::cancel(const HttpRequestPtr& request)
{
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
                return;
        }
        takeIncoming();
        dropCanceledWaiting();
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
        curl_multi_poll(multiOf(m_multi), nullptr, 0, 1000, nullptr);
    }
}

void HttpClient::takeIncoming()
{
    std::vector<HttpRequestPtr> incoming;
    {
        std::lock_guard lock(m_mutex);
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
    while (!m_active && !m_waiting.empty()) {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (transfer->setUp() && curl_multi_add_handle(multiOf(m_multi), transfer->easy) == CURLM_OK) {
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
        finishActive(responseOf(message->data.result));
    }
}

HttpResponse HttpClient::responseOf(int result)
{
    Transfer& t = *m_active;
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    const auto code = static_cast<CURLcode>(result);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.failure = HttpResponse::Failure::TooLarge;
        return response; // nothing of an oversized body is kept
    }
    response.body = std::move(t.body);
    if (code == CURLE_OK)
        return response;
    if (code == CURLE_ABORTED_BY_CALLBACK || t.request->canceled) {
        response.failure = HttpResponse::Failure::Canceled;
        return response;
    }
    response.failure = HttpResponse::Failure::Other;
    response.code = result;
    response.message = t.error[0] ? t.error : curl_easy_strerror(code);
    return response;
}
