/*
 * Runs gets, posts and downloads on a client with its own worker thread and reports them to Lua. A
 * request lives as a record in m_operations; hooks fill it, and events queued on the dispatcher
 * pass progress and results to the scripts. Good downloads stay in m_downloads, in memory or as
 * spooled files, where the resource manager looks them up. m_mutex guards the maps and the client
 * pointer and is released before sockets, the client or Lua are called. Requests are refused until
 * init() has run and again after terminate().
 */
#include "net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/digest.h"
#include "base/stdext/time.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "net/crypt.h"
#include "net/httpclient.h"
#include "net/spooledbody.h"
#include "net/websocket.h"

Http g_http;

namespace {

constexpr long DefaultTransferTimeout = 1800;
// Slower than this over a whole time-out is a stalled server: it fails with
// the time-out error, and the requests queued behind it run.
constexpr long LowSpeedBytesPerSecond = 1024;

bool sameName(const std::string& a, const std::string& b)
{
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has. The casts matter too: tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void setHeader(std::vector<std::pair<std::string, std::string>>& headers, const std::string& name,
               const std::string& value)
{
    for (auto& header : headers)
        if (sameName(header.first, name)) {
            // Name and value are both replaced, so the later spelling of the name is the one sent.
            header = {name, value};
            return;
        }
    headers.emplace_back(name, value);
}

int percentOf(int64_t now, int64_t total)
{
    // An unknown total counts as 0 percent. The cast cuts fractions off, so 999 of 1000 gives 99
    // and not 100, the value reportProgress never holds back.
    if (total <= 0)
        return 0;
    const double percent = static_cast<double>(now) / static_cast<double>(total) * 100.0;
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

// Gives the text scripts get as the error; empty means success. The order of the checks decides: a
// canceled request reads "canceled" even if a 200 response came in, and a 404 with the message
// "Not Found" becomes "http_status::404 Not Found".
std::string errorText(const HttpResponse& response, bool canceled)
{
    using Failure = HttpResponse::Failure;
    if (response.failure == Failure::Refused)
        return "http_error::queue";
    if (response.failure == Failure::Canceled || canceled)
        return "canceled";
    if (response.failure == Failure::TooLarge)
        return "http_error::too_large";
    if (response.failure == Failure::Other)
        return response.message.empty() ? fmt::format("http_error_code::{}", response.code) : response.message;
    if (response.status >= 200 && response.status <= 299)
        return {};
    if (!response.message.empty())
        return fmt::format("http_status::{} {}", response.status, response.message);
    return fmt::format("http_status::{}", response.status);
}

const char* completionEvent(bool post) { return post ? "onPost" : "onGet"; }

constexpr std::size_t SpoolReadSize = std::size_t(1) << 20;

// Reads a spooled body whole; false on a read error.
bool readSpooled(const std::filesystem::path& path, std::string& whole)
{
    std::ifstream file(path, std::ios::binary);
    std::string piece(SpoolReadSize, '\0');
    while (file) {
        // The last read usually comes up short and sets the fail bit, yet gcount still gives the
        // bytes it got. A body of 2.5 MiB arrives as pieces of 1, 1 and 0.5 MiB. A file that did
        // not open skips the loop and returns false, since eof was never reached.
        file.read(piece.data(), std::streamsize(piece.size()));
        whole.append(piece.data(), std::size_t(file.gcount()));
    }
    return file.eof() && !file.bad();
}

} // namespace

void Http::init()
{
    if (m_running)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_client)
            m_client = std::make_shared<HttpClient>();
    }
    g_resources.setDownloadLookup([this](const std::string& key) { return findDownload(key); },
                                  [this](const std::string& key) { return findSpooledDownload(key); });
    m_running = true;
}

void Http::terminate()
{
    // The exchange lets one call through; a second terminate(), or one without init(), does
    // nothing.
    if (!m_running.exchange(false))
        return;
    std::vector<std::shared_ptr<WebSocket>> sockets;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    std::shared_ptr<HttpClient> client;
    {
        // Everything is moved out under the lock and shut down after it. The worker's complete()
        // takes the same mutex, so joining the worker while holding it could leave both waiting
        // for each other.
        std::lock_guard lock(m_mutex);
        for (auto& [id, socket] : m_sockets)
            sockets.push_back(socket);
        for (auto& [id, record] : m_operations) {
            record->canceled = true;
            if (record->request)
                requests.push_back(record->request);
        }
        m_operations.clear();
        m_sockets.clear();
        m_downloads.clear();
        m_downloadBytes = 0;
        client = std::move(m_client);
    }
    for (const auto& request : requests)
        if (client)
            client->cancel(request);
    for (const auto& socket : sockets)
        socket->close(1000, "Normal closure");
    sockets.clear(); // each waits a moment for its close
    client.reset();  // joins the worker
    // The lookups capture this object, so they must not outlive its running state.
    g_resources.setDownloadLookup({});
    // The downloads' files went with them; what is left is ours.
    if (!m_ownSpoolFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_ownSpoolFolder, ignored);
        m_ownSpoolFolder.clear();
    }
}

// Returns the folder for spooled bodies, or an empty path when none can be made; startRequest then
// leaves spooling off for that download. A folder set in the limits is used as it is, while one
// made here is remembered for later calls and removed by terminate().
std::filesystem::path Http::spoolFolder()
{
    std::error_code error;
    if (!m_limits.spoolFolder.empty()) {
        std::filesystem::create_directories(m_limits.spoolFolder, error);
        return error ? std::filesystem::path() : m_limits.spoolFolder;
    }
    if (!m_ownSpoolFolder.empty())
        return m_ownSpoolFolder;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path parent = cache && *cache ? std::filesystem::path(cache)
                                         : home && *home ? std::filesystem::path(home) / ".cache"
                                                         : std::filesystem::path();
    // create_directories returns false for a folder that already exists, so the comma expression
    // drops that result and tests the error code instead.
    if (parent.empty() || (std::filesystem::create_directories(parent, error), error)) {
        g_logger.warning("Large downloads stay in memory: no cache folder ({})", error.message());
        return {};
    }
    // A name nobody can guess, readable by us alone.
    std::string name = (parent / "dornavel-downloads-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, which is why `name` is a
    // modifiable string.
    if (!mkdtemp(name.data())) {
        g_logger.warning("Large downloads stay in memory: unable to make a folder in {}", parent.string());
        return {};
    }
    m_ownSpoolFolder = name;
    return m_ownSpoolFolder;
}

void Http::addCustomHeader(const std::string& name, const std::string& value)
{
    for (auto& header : m_customHeaders)
        if (header.first == name) {
            header.second = value;
            return;
        }
    m_customHeaders.emplace_back(name, value);
}

std::vector<std::pair<std::string, std::string>> Http::baseHeaders() const
{
    // The User-Agent goes in first so that a custom header of that name replaces it.
    std::vector<std::pair<std::string, std::string>> headers{{"User-Agent", m_userAgent}};
    for (const auto& [name, value] : m_customHeaders)
        setHeader(headers, name, value);
    return headers;
}

int Http::get(const std::string& url, int timeout) { return startRequest(Kind::Get, url, {}, timeout, false, {}); }

int Http::post(const std::string& url, const std::string& data, int timeout, bool isJson, bool)
{
    if (data.empty()) {
        g_logger.error("Invalid post request for {}, empty data, use get instead", url);
        return -1;
    }
    return startRequest(Kind::Post, url, data, timeout, isJson, {});
}

int Http::download(const std::string& url, const std::string& path, int timeout)
{
    return startRequest(Kind::Download, url, {}, timeout, false, path);
}

std::shared_ptr<HttpRequest> Http::buildRequest(Kind kind, const std::string& url, const std::string& data,
                                                int timeout, bool isJson) const
{
    auto request = std::make_shared<HttpRequest>();
    request->url = url;
    request->connectTimeout = timeout;
    // Unless reads and writes are to be timed as well, the caller's timeout limits connecting and
    // stalling, and the whole transfer gets the long default. A big but steady download can thus
    // outlast its timeout.
    request->transferTimeout = m_timeOutOnReadWrite ? timeout : DefaultTransferTimeout;
    request->lowSpeedLimit = LowSpeedBytesPerSecond;
    request->lowSpeedTime = timeout;
    request->maxBody = m_limits.maxBody;
    request->headers = baseHeaders();
    // What the script added may be a credential: it goes to the URL's origin only.
    request->originOnly = {"Authorization", "Proxy-Authorization", "Cookie"};
    for (const auto& [name, value] : m_customHeaders)
        if (!sameName(name, "User-Agent"))
            request->originOnly.push_back(name);
    if (kind == Kind::Post) {
        request->method = "POST";
        request->body = data;
        setHeader(request->headers, "Accept", "*/*");
        setHeader(request->headers, "Connection", "close");
        setHeader(request->headers, "Content-Type", isJson ? "application/json" : "application/x-www-form-urlencoded");
        // setHeader has just replaced any script values for these three names with fixed ones, so
        // they no longer need to be held back from other origins.
        std::erase_if(request->originOnly, [](const std::string& name) {
            return sameName(name, "Accept") || sameName(name, "Connection") || sameName(name, "Content-Type");
        });
    }
    return request;
}

// Returns the operation id, or -1 without any Lua event when no client is running. A timeout of 0
// is turned into 2.
int Http::startRequest(Kind kind, const std::string& url, const std::string& data, int timeout, bool isJson,
                       const std::string& path)
{
    std::shared_ptr<HttpClient> client;
    if (m_running) {
        std::lock_guard lock(m_mutex);
        client = m_client;
    }
    if (!client) {
        static constexpr const char* Names[] = {"get", "post", "download"};
        g_logger.error("Http::{} called while the client is not running ({})", Names[static_cast<int>(kind)], url);
        return -1;
    }
    const int id = m_nextId.fetch_add(1);
    auto record = std::make_shared<HttpResult>(url, id);
    record->request = buildRequest(kind, url, data, timeout == 0 ? 2 : timeout, isJson);
    {
        std::lock_guard lock(m_mutex);
        // The map has to own the record before the submit: the hooks hold it weakly, so without
        // this entry it would be gone once this method returns. It also lets cancel() find the id.
        m_operations[id] = record;
    }
    if (kind == Kind::Download && m_limits.spoolAbove > 0)
        if (const std::filesystem::path folder = spoolFolder(); !folder.empty()) {
            record->request->spoolAbove = m_limits.spoolAbove;
            record->request->spoolPath = folder / (std::to_string(id) + ".part");
        }
    // Hooks and spool settings must be in place before the submit, since the worker may start on
    // the request at once.
    installHooks(kind, record, path);
    if (!client->submit(record->request)) {
        HttpResponse refused;
        refused.failure = HttpResponse::Failure::Refused;
        // A refused request ends through complete() like the others, so the caller still gets a
        // valid id and the script its completion event, with "http_error::queue" as the error.
        complete(kind, record, path, std::move(refused));
    }
    return id;
}

// The worker alone touches the sample, so it needs no lock.
struct Http::ProgressSample
{
    int64_t lastReport = 0;
    bool reported = false;
    // The last two fields hold the previous speed measurement, the first two the time of the last
    // report to Lua. They are separate because speed is measured on calls that report nothing,
    // too.
    int64_t sampleTime = 0;
    int64_t sampleBytes = 0;
};

void Http::installHooks(Kind kind, const HttpResultPtr& record, const std::string& path)
{
    // The hooks run on the worker and hold the record, not the request, so
    // nothing owns itself.
    std::weak_ptr<HttpResult> weak = record;
    auto sample = std::make_shared<ProgressSample>();
    sample->sampleTime = stdext::elapsed_millis(); // the download's start
    record->request->onProgress = [this, kind, weak, sample](int64_t now, int64_t total) {
        const HttpResultPtr r = weak.lock();
        return r && reportProgress(kind, r, *sample, now, total);
    };
    record->request->onDone = [this, kind, weak, path](HttpResponse response) {
        if (const HttpResultPtr r = weak.lock())
            complete(kind, r, path, std::move(response));
    };
}

// Returns false once the record is finished or canceled, and true otherwise, even when no report
// is sent.
bool Http::reportProgress(Kind kind, const HttpResultPtr& record, ProgressSample& sample, int64_t now, int64_t total)
{
    const int percent = percentOf(now, total);
    if (record->finished || record->canceled)
        return false;
    const int64_t t = stdext::elapsed_millis();
    if (kind == Kind::Download) {
        const int64_t elapsed = t - sample.sampleTime;
        // Speed is the bytes since the last sample per second: 50000 bytes in 200 ms give 250000.
        // With no time elapsed the sample stays as it was, which avoids a division by zero and
        // counts those bytes next time.
        if (elapsed >= 1) {
            record->speed = static_cast<int32_t>(std::min<int64_t>((now - sample.sampleBytes) * 1000 / elapsed, INT32_MAX));
            sample.sampleTime = t;
            sample.sampleBytes = now;
        }
    }
    // Lua gets the first report at once, later ones at least 100 ms apart, and those at 100
    // percent without a wait.
    if (percent < 100 && sample.reported && t - sample.lastReport < 100)
        return true;
    sample.reported = true;
    sample.lastReport = t;
    // The event takes a copy, because the worker may change the record's speed before the event
    // runs.
    const int32_t speed = record->speed;
    g_dispatcher.addEvent([record, kind, percent, speed] {
        // Queued reports die with a cancel; those before a completion still
        // arrive before it, so the last one (100 %) is never lost.
        if (record->canceled)
            return;
        if (kind == Kind::Download)
            g_lua.callGlobalField("g_http", "onDownloadProgress", record->operationId, record->url, percent, speed);
        else
            g_lua.callGlobalField("g_http", kind == Kind::Post ? "onPostProgress" : "onGetProgress",
                                  record->operationId, record->url, percent);
    });
    return true;
}

// Runs on the worker, or on the caller's thread for a refused request. It fills the record before
// queuing the event that reads it, and the event's own reference keeps the record alive after
// m_operations lets go of it.
void Http::complete(Kind kind, const HttpResultPtr& record, const std::string& path, HttpResponse&& response)
{
    record->finished = true;
    record->response = std::move(response.body);
    record->spooled = std::move(response.spooled);
    // The body has been moved out by now, but errorText reads just the failure, code, status and
    // message.
    record->error = errorText(response, record->canceled);
    {
        std::lock_guard lock(m_mutex);
        m_operations.erase(record->operationId);
    }
    if (kind != Kind::Download) {
        g_dispatcher.addEvent([record, post = kind == Kind::Post] {
            g_lua.callGlobalField("g_http", completionEvent(post), record->operationId, record->url, record->error,
                                  record->response);
        });
        return;
    }
    // The checksum of a body in memory is computed here, before the event is queued, so the logic
    // thread does not have to go through a large download. A spooled body brings its own.
    std::string checksum = record->spooled ? stdext::crc32_hex(record->spooled->crc32())
                                           : Crypt::crc32(record->response, false);
    g_dispatcher.addEvent([this, record, path, checksum = std::move(checksum)]() mutable {
        deliverDownload(record, path, std::move(checksum));
    });
}

// Logic thread: stores a good download (within the total cap), then tells Lua.
void Http::deliverDownload(const HttpResultPtr& record, const std::string& path, std::string checksum)
{
    if (record->error.empty() && m_running) {
        // One leading slash is dropped for the key, so "/maps/a.png" is stored as "maps/a.png".
        // Lua still gets the path as it was given.
        const std::string key = !path.empty() && path.front() == '/' ? path.substr(1) : path;
        std::lock_guard lock(m_mutex);
        // Spooled ones count too: the cap bounds what a server can make us keep.
        const auto sizeOf = [](const HttpResult& r) { return r.spooled ? r.spooled->size() : r.response.size(); };
        const auto it = m_downloads.find(key);
        const std::size_t replaced = it != m_downloads.end() ? sizeOf(*it->second) : 0;
        // A download that replaces another under the same key is charged for the difference. With
        // a cap of 100, 80 bytes kept and 30 of them replaced by 40, the total is 80 - 30 + 40 =
        // 90 and fits. If it does not fit, the earlier download stays.
        if (m_downloadBytes - replaced + sizeOf(*record) > m_limits.maxDownloads) {
            record->error = "http_error::too_large";
            record->response.clear();
            record->spooled.reset();
            checksum = Crypt::crc32({}, false);
        } else {
            m_downloadBytes = m_downloadBytes - replaced + sizeOf(*record);
            m_downloads[key] = record;
        }
    }
    // The lock has been released here, so a Lua handler may call back into this object, for
    // example to start the next download.
    g_lua.callGlobalField("g_http", "onDownload", record->operationId, record->url, record->error, path, checksum);
}

std::shared_ptr<const std::string> Http::findDownload(const std::string& key)
{
    HttpResultPtr record;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_downloads.find(key);
        if (it == m_downloads.end())
            return nullptr;
        record = it->second;
    }
    if (!record->spooled)
        return {record, &record->response};
    // Whoever wants the body whole reads it from the file.
    auto whole = std::make_shared<std::string>();
    // The file is read after the lock is released, so slow disk access does not hold up the worker
    // or other lookups.
    if (!readSpooled(record->spooled->path(), *whole)) {
        g_logger.error("Unable to read the download '{}' from {}", key, record->spooled->path().string());
        return nullptr;
    }
    return whole;
}

std::shared_ptr<const std::filesystem::path> Http::findSpooledDownload(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_downloads.find(key);
    if (it == m_downloads.end() || !it->second->spooled)
        return nullptr;
    const std::shared_ptr<SpooledBody> spooled = it->second->spooled;
    // As in findDownload, the pointer shares ownership, here of the spooled body, so the path
    // stays valid while the caller holds it.
    return {spooled, &spooled->path()};
}

bool Http::cancel(int id)
{
    std::shared_ptr<WebSocket> socket;
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<HttpClient> client;
    {
        std::lock_guard lock(m_mutex);
        // An id may stand for a socket or a request, so both maps are searched. The exchange
        // passes a request on to the client for the first cancel only; repeated calls and unknown
        // ids do nothing and still return true.
        if (const auto it = m_sockets.find(id); it != m_sockets.end())
            socket = it->second;
        if (const auto it = m_operations.find(id); it != m_operations.end() && !it->second->canceled.exchange(true))
            request = it->second->request;
        client = m_client;
    }
    if (socket)
        socket->close(1000, "Normal closure");
    if (request && client)
        client->cancel(request);
    return true;
}
