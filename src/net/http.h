#pragma once
// g_http: the scripts' asynchronous HTTP requests (get, post, in-memory
// downloads) and web sockets. Every call returns an operation id at once
// (-1 when refused, with an error line); outcomes reach the Lua events of the
// global g_http ("onGet", "onWsMessage", ...) through g_dispatcher, so always
// on the logic thread. Downloads stay in memory, or in a file of a private
// spool folder once they grow large; the resource manager serves them under
// "/downloads/".
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/httpresult.h"

class HttpClient;
class WebSocket;
struct HttpResponse;

class Http
{
public:
    // Bounds on what a server can make the client hold (settable for tests).
    struct Limits
    {
        std::size_t maxBody = std::size_t(256) << 20;      // one response
        std::size_t maxDownloads = std::size_t(1) << 30;   // all stored downloads
        // A download past this goes on in "<id>.part" of the spool folder: a
        // private one made in the user's cache folder unless one is given.
        std::size_t spoolAbove = std::size_t(8) << 20;
        std::filesystem::path spoolFolder;
        std::size_t maxWsMessage = std::size_t(16) << 20;  // one web-socket message
        int wsPingIntervalMs = 10000;
        int wsPongTimeoutMs = 30000; // a ping unanswered this long fails the socket
    };

    // Main thread, at start and last at exit.
    void init();
    void terminate();
    bool isRunning() const { return m_running; }

    // Logic thread from here on. Copied into every later request and socket.
    void setUserAgent(const std::string& userAgent) { m_userAgent = userAgent; }
    void setEnableTimeOutOnReadWrite(bool enable) { m_timeOutOnReadWrite = enable; }
    void addCustomHeader(const std::string& name, const std::string& value);

    // timeout in seconds, 0 meaning 2.
    int get(const std::string& url, int timeout);
    int post(const std::string& url, const std::string& data, int timeout, bool isJson, bool unused = false);
    int download(const std::string& url, const std::string& path, int timeout);
    int ws(const std::string& url, int timeout);
    // True when a socket of that id was there and got the text.
    bool wsSend(int id, const std::string& message);
    // Closes the socket of that id; true when there was one.
    bool wsClose(int id);
    // Abandons a request or closes a socket; true always.
    bool cancel(int id);

    // A stored download by its key (the path without its leading '/').
    std::shared_ptr<const std::string> findDownload(const std::string& key);
    // The file of a stored download that was spooled; null for the others.
    std::shared_ptr<const std::filesystem::path> findSpooledDownload(const std::string& key);

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }

private:
    enum class Kind { Get, Post, Download };
    int startRequest(Kind kind, const std::string& url, const std::string& data, int timeout, bool isJson,
                     const std::string& path);
    std::shared_ptr<HttpRequest> buildRequest(Kind kind, const std::string& url, const std::string& data,
                                              int timeout, bool isJson) const;
    void installHooks(Kind kind, const HttpResultPtr& record, const std::string& path);
    void complete(Kind kind, const HttpResultPtr& record, const std::string& path, HttpResponse&& response);
    void deliverDownload(const HttpResultPtr& record, const std::string& path, std::string checksum);
    struct ProgressSample;
    bool reportProgress(Kind kind, const HttpResultPtr& record, ProgressSample& sample, int64_t now, int64_t total);
    void onSocketEvent(int id, const HttpResultPtr& record, int type, std::string data, std::shared_ptr<void> receipt);
    // User-Agent, then the custom headers; a later name replaces an earlier
    // one regardless of case.
    std::vector<std::pair<std::string, std::string>> baseHeaders() const;
    // Where downloads are spooled; empty when no folder could be made.
    std::filesystem::path spoolFolder();

    std::atomic<bool> m_running{false};
    bool m_timeOutOnReadWrite = false;
    std::atomic<int32_t> m_nextId{1}; // never reset, so ids stay unique for the process
    std::string m_userAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/120.0.0.0 Safari/537.36";
    std::vector<std::pair<std::string, std::string>> m_customHeaders; // in the order first added
    Limits m_limits;

    std::mutex m_mutex; // guards the maps, the download total and the client pointer
    std::unordered_map<int, HttpResultPtr> m_operations;
    std::unordered_map<int, std::shared_ptr<WebSocket>> m_sockets;
    std::unordered_map<std::string, HttpResultPtr> m_downloads;
    std::size_t m_downloadBytes = 0;
    std::shared_ptr<HttpClient> m_client;
    std::filesystem::path m_ownSpoolFolder; // made by us, removed by terminate
};

extern Http g_http;
