#pragma once
// The transfers of the scripts' HTTP client: one worker thread of its own
// drives a libcurl multi handle and performs the queued requests one at a
// time, in queue order. It only moves bytes; the hooks decide what they mean.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class SpooledBody;

struct HttpResponse
{
    enum class Failure { None, Canceled, TooLarge, Other, Refused };
    Failure failure = Failure::None;
    int status = 0;       // the HTTP status, 0 without one
    std::string body;     // what arrived; empty for TooLarge and when spooled
    // The body of a successful transfer that passed the request's spoolAbove.
    std::shared_ptr<SpooledBody> spooled;
    std::string message;  // the library's error text (Other)
    int code = 0;         // the library's error code (Other)
    // The status line and headers of the last answer, as the server sent them.
    std::string version;  // "HTTP/1.1"
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpRequest
{
    std::string url;
    std::string method = "GET"; // or "POST", which sends body
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Names (any case) of headers left out once a redirect leaves the
    // request's scheme, host and port: credentials stay with their origin.
    std::vector<std::string> originOnly;
    bool followRedirects = true; // at most 5
    bool decompress = false;     // offer and undo the encodings libcurl knows
    bool http11 = false;         // no HTTP/2, so the answer has a reason phrase
    long connectTimeout = 2;     // seconds
    long transferTimeout = 1800; // seconds
    // Fewer bytes a second than this for lowSpeedTime seconds fails as a
    // time-out; 0 or less checks nothing.
    long lowSpeedLimit = 0;
    long lowSpeedTime = 0;
    std::size_t maxBody = 256u << 20; // more, announced or received (decoded), fails as TooLarge
    // A body past spoolAbove bytes (0: none) goes on in the file spoolPath,
    // which must not exist; a failed transfer leaves no file.
    std::size_t spoolAbove = 0;
    std::filesystem::path spoolPath;
    std::size_t maxHeaderLine = 8u << 10;  // the status line or one header line
    std::size_t maxHeaderBytes = 64u << 10; // all of one answer's; more fails as TooLarge
    // Worker thread: bytes so far and announced total (0 unknown); false stops.
    std::function<bool(int64_t now, int64_t total)> onProgress;
    // Worker thread, once, unless the client is released first.
    std::function<void(HttpResponse response)> onDone;
    // Raised by HttpClient::cancel; the transfer ends as Canceled.
    std::atomic<bool> canceled{false};
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

class HttpClient
{
public:
    // libcurl and OpenSSL set up for the process; best called early on the
    // main or logic thread (a client's constructor calls it too).
    static void initLibrary();

    HttpClient();
    // Stops the worker; requests still queued or running get no completion.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any thread. False when the worker could not be set up.
    bool submit(HttpRequestPtr request);
    // Any thread. Abandons the transfer at once, even while it connects.
    void cancel(const HttpRequestPtr& request);

private:
    struct Transfer;
    void run();
    void takeIncoming();
    void dropCanceledWaiting();
    void startNext();
    void finishActive(HttpResponse response);
    void collectDone();
    bool followRedirect();
    HttpResponse responseOf(int result);

    void* m_multi = nullptr; // CURLM
    std::mutex m_mutex;      // guards m_incoming and m_stop
    std::vector<HttpRequestPtr> m_incoming;
    bool m_stop = false;
    // Worker thread only.
    std::deque<HttpRequestPtr> m_waiting;
    std::unique_ptr<Transfer> m_active;
    std::thread m_thread;
};
