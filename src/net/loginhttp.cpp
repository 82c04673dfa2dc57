#include "net/loginhttp.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "base/stdext/string.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/boundedjson.h"
#include "net/httpclient.h"
#include "net/httpdump.h"
#include "net/loopback.h"

namespace {

constexpr const char* UserAgent = "Mozilla/5.0";
constexpr const char* TooLargeText = "The login server's answer is too large.";
constexpr const char* TooSlowText = "The login server did not answer in time.";
constexpr const char* CanceledText = "The login was canceled.";

// The member "errorCode": only a JSON integer that fits an int is a code. A
// float, or an integer out of range, would otherwise be cut or wrapped (2^32
// reads as 0, a login), so it is a member of the wrong type.
int errorCodeOf(const nlohmann::json& member)
{
    int64_t value = 0;
    if (member.is_number_unsigned()) {
        if (member.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
            throw std::out_of_range("errorCode out of range");
        value = int64_t(member.get<uint64_t>());
    } else if (member.is_number_integer()) {
        value = member.get<int64_t>();
    } else {
        throw std::invalid_argument("errorCode is not an integer");
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::out_of_range("errorCode out of range");
    return int(value);
}

// The service's text as far as it is logged and shown: UTF-8 is cut between
// characters, and the mark counts within the bound.
std::string shownText(std::string_view text)
{
    return stdext::cut_utf8(text, LoginHttp::limits().maxTextBytes);
}

// Every text of a list the service sends (names, worlds, addresses) is cut
// as its refusal is: the list reaches the scripts, which show and log it.
// The document is at most MaxJsonDepth deep, and so is this recursion.
void cutTexts(nlohmann::json& value)
{
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.size() > LoginHttp::limits().maxTextBytes)
            value = shownText(text);
    } else if (value.is_structured()) {
        for (auto& member : value)
            cutTexts(member);
    }
}

// A list of the service's past its bound keeps its first entries.
void boundList(nlohmann::json& list, const char* what)
{
    const std::size_t limit = LoginHttp::limits().maxListEntries;
    if (!list.is_array() || list.size() <= limit)
        return;
    g_logger.warning("The login service listed {} {}: only the first {} are kept", list.size(), what, limit);
    list.erase(list.begin() + std::ptrdiff_t(limit), list.end());
}

struct Variant
{
    const char* scheme;
    const char* connectFailure;
    const char* errorFormat;
    const char* statusFormat;
    const char* returnedFormat;
};

constexpr Variant Https{"https", "Failed to connect to server (HTTPS). Check the address and port.", "HTTPS error: {}",
                        "HTTPS status: HTTP {}", "HTTPS request returned HTTP {} {}"};
constexpr Variant Http{"http", "Failed to connect to server (HTTP). Check the address and port.", "HTTP error: {}",
                       "HTTP status: HTTP {}", "HTTP request returned HTTP {} {}"};

std::mutex s_limitsMutex;
LoginHttp::Limits s_limits;

// Exchanges under way, so that quitting ends them at once; an exchange that
// starts after a cancel of its generation ends before it connects.
std::mutex s_runningMutex;
std::vector<std::pair<HttpClient*, HttpRequestPtr>> s_running;
std::atomic<uint64_t> s_generation{0};

std::string urlOf(const Variant& variant, const std::string& host, uint16_t port, const std::string& path)
{
    const bool literal6 = host.find(':') != std::string::npos && host.front() != '[';
    std::string url = std::string(variant.scheme) + "://" + (literal6 ? "[" + host + "]" : host) + ":" +
                      std::to_string(port);
    if (path.empty() || path.front() != '/')
        url += '/';
    return url + path;
}

std::string headerValue(const HttpResponse& response, std::string_view name)
{
    for (const auto& [key, value] : response.headers)
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return value;
    return {};
}

HttpResponse perform(const HttpRequestPtr& request, uint64_t generation)
{
    HttpClient client;
    std::promise<HttpResponse> done;
    std::future<HttpResponse> answer = done.get_future();
    request->onDone = [&done](HttpResponse response) { done.set_value(std::move(response)); };
    {
        std::lock_guard lock(s_runningMutex);
        s_running.emplace_back(&client, request);
    }
    if (s_generation != generation)
        client.cancel(request);
    if (!client.submit(request)) {
        HttpResponse refused;
        refused.failure = HttpResponse::Failure::Refused;
        refused.message = "the transfer could not be set up";
        done.set_value(std::move(refused));
    }
    HttpResponse response = answer.get();
    {
        std::lock_guard lock(s_runningMutex);
        std::erase_if(s_running, [&](const auto& entry) { return entry.second == request; });
    }
    return response;
}

LoginHttp::HttpResponse exchange(const Variant& variant, const std::string& host, uint16_t port,
                                 const std::string& path, const std::string& body, uint64_t generation,
                                 std::string& errorMessage)
{
    const LoginHttp::Limits limits = LoginHttp::limits();
    auto request = std::make_shared<HttpRequest>();
    request->url = urlOf(variant, host, port, path);
    request->method = "POST";
    request->body = body;
    request->headers = {{"User-Agent", UserAgent}, {"Content-Type", "application/json"}, {"Expect", ""}};
    request->followRedirects = false;
    request->decompress = true;
    request->http11 = true;
    request->connectTimeout = std::min(limits.connectSeconds, limits.deadlineSeconds);
    request->transferTimeout = limits.deadlineSeconds;
    request->lowSpeedLimit = limits.lowSpeedBytes;
    request->lowSpeedTime = limits.lowSpeedSeconds;
    request->maxBody = limits.maxBody;
    request->maxHeaderLine = limits.maxHeaderLine;
    request->maxHeaderBytes = limits.maxHeaderBytes;

    HttpResponse result = perform(request, generation);
    if (result.failure != HttpResponse::Failure::None || result.status <= 0) {
        std::string why = result.message;
        if (result.failure == HttpResponse::Failure::TooLarge) {
            errorMessage = TooLargeText;
            why = "answer over the size limit";
        } else if (result.failure == HttpResponse::Failure::Canceled) {
            errorMessage = CanceledText;
            why = "canceled";
        } else if (result.failure == HttpResponse::Failure::Other && result.code == CURLE_OPERATION_TIMEDOUT) {
            errorMessage = TooSlowText;
        } else {
            errorMessage = variant.connectFailure;
        }
        g_logger.warning(fmt::runtime(variant.errorFormat), why);
        return {};
    }
    if (httpDumpAdmitted()) // build nothing when the dump would be dropped
        logHttpExchange({"POST", path, body, request->headers},
                        {result.version, result.status, result.reason, result.body, headerValue(result, "location"),
                         result.headers});
    if (result.status == 200) {
        g_logger.debug(fmt::runtime(variant.statusFormat), result.status);
    } else {
        errorMessage = shownText("HTTP " + std::to_string(result.status) +
                                 (result.reason.empty() ? std::string() : " - " + result.reason));
        g_logger.warning(fmt::runtime(variant.returnedFormat), result.status, shownText(result.reason));
    }
    return {true, result.status, result.reason, std::move(result.body)};
}

} // namespace

// The next waiting request starts once a result has reached Lua, even when
// the call failed.
struct LoginHttp::FinishOnExit
{
    LoginHttpPtr self;
    ~FinishOnExit() { self->finish(); }
};

LoginHttpPtr LoginHttp::create() { return std::make_shared<LoginHttp>(); }

std::string LoginHttp::buildLoginBody(const std::string& email, const std::string& password,
                                      const std::string& token, bool withAuthenticatorToken)
{
    nlohmann::json document = {{"email", email}, {"password", password}, {"stayloggedin", true}, {"type", "login"}};
    if (!token.empty()) {
        document["token"] = token;
        if (withAuthenticatorToken)
            document["authenticatorToken"] = token;
    }
    const auto code = computeAuthTrailer(0, 0, {}, email + '\n' + password);
    document["dornavelAuth"] = toHex(code.data(), code.size());
    return document.dump();
}

LoginHttp::HttpResponse LoginHttp::loginHttpsJson(const std::string& host, const std::string& path, uint16_t port,
                                                  const std::string& email, const std::string& password,
                                                  const std::string& token)
{
    return exchange(Https, host, port, path, buildLoginBody(email, password, token, true), m_generation,
                    m_errorMessage);
}

LoginHttp::HttpResponse LoginHttp::loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
                                                 const std::string& email, const std::string& password,
                                                 const std::string& token)
{
    return exchange(Http, host, port, path, buildLoginBody(email, password, token, false), m_generation,
                    m_errorMessage);
}

void LoginHttp::setLimits(const Limits& limits)
{
    std::lock_guard lock(s_limitsMutex);
    s_limits = limits;
}

LoginHttp::Limits LoginHttp::limits()
{
    std::lock_guard lock(s_limitsMutex);
    return s_limits;
}

void LoginHttp::cancelAll()
{
    ++s_generation;
    std::lock_guard lock(s_runningMutex);
    for (const auto& [client, request] : s_running)
        client->cancel(request);
}

bool LoginHttp::parseLoginReply(const std::string& body)
{
    std::optional<nlohmann::json> reply = tryParseBoundedJson(body);
    return parseLoginReply(reply);
}

bool LoginHttp::parseLoginReply(std::optional<nlohmann::json>& document)
{
    try {
        if (!document)
            throw std::invalid_argument("not JSON");
        nlohmann::json& reply = *document;
        if (reply.is_object() && reply.contains("errorCode")) {
            const int code = errorCodeOf(reply["errorCode"]);
            if (code != 0) {
                m_errorMessage = reply.contains("errorMessage")
                                     ? shownText(reply["errorMessage"].get_ref<const std::string&>())
                                     : "Authenticator token required.";
                g_logger.debug("Error code: {}, message: {}", code, m_errorMessage);
                return false;
            }
        }
        if (!reply.is_object() || !reply.contains("session") || !reply.contains("playdata")) {
            m_errorMessage = "Missing session or playdata.";
            return false;
        }
        nlohmann::json& playdata = reply["playdata"];
        if (!playdata.is_object() || !playdata.contains("characters") || !playdata.contains("worlds")) {
            m_errorMessage = "Missing characters or worlds.";
            return false;
        }
        nlohmann::json& characters = playdata["characters"];
        nlohmann::json& worlds = playdata["worlds"];
        boundList(characters, "characters");
        boundList(worlds, "worlds");
        cutTexts(characters);
        cutTexts(worlds);
        m_session = reply["session"].dump();
        m_characters = characters.dump();
        m_worlds = worlds.dump();
        return true;
    } catch (const std::exception&) {
        g_logger.warning("Failed to parse json response");
        m_errorMessage = "Invalid response received from server (expected JSON).";
        return false;
    }
}

void LoginHttp::failureCode(const HttpResponse& response, std::string& text, int& code) const
{
    const std::optional<nlohmann::json> body = response.received ? tryParseBoundedJson(response.body) : std::nullopt;
    failureCode(response, body, text, code);
}

void LoginHttp::failureCode(const HttpResponse& response, const std::optional<nlohmann::json>& document,
                            std::string& text, int& code) const
{
    if (!response.received) {
        text = m_errorMessage.empty() ? "Failed to connect to login server." : m_errorMessage;
        code = -1;
        return;
    }
    code = response.status;
    text = m_errorMessage;
    try {
        if (document && document->is_object()) {
            const nlohmann::json& body = *document;
            if (text.empty())
                text = body.contains("errorMessage") ? shownText(body["errorMessage"].get_ref<const std::string&>())
                                                     : std::string();
            if (body.contains("errorCode"))
                code = errorCodeOf(body["errorCode"]);
        }
    } catch (const std::exception&) {
        // Keeps what was taken before the failure.
    }
    if (text.empty()) {
        if (code == 200)
            text = "Invalid response received from server (expected JSON).";
        else
            text = shownText("HTTP " + std::to_string(code) +
                             (response.reason.empty() ? " - Unknown status" : " - " + response.reason));
    }
}

void LoginHttp::httpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                          const std::string& password, int32_t requestId, bool useHttp, const std::string& token)
{
    HttpClient::initLibrary(); // here rather than on a worker that ends later
    Request request{host, path, port, email, password, token, requestId, useHttp};
    if (m_busy) {
        m_waiting.push_back(std::move(request));
        return;
    }
    start(std::move(request));
}

void LoginHttp::start(Request request)
{
    m_busy = true;
    m_errorMessage.clear();
    m_generation = s_generation; // read by the worker after the hand-off
    g_threadPool.detach([self = sharedFromThis<LoginHttp>(), request = std::move(request)] { self->run(request); });
}

void LoginHttp::run(const Request& request)
{
    // What OpenSSL keeps for this worker goes with the task: a pool thread
    // may end after the library's exit handlers, which then miss it.
    struct OpenSslThreadState
    {
        ~OpenSslThreadState() { OPENSSL_thread_stop(); }
    } const releaseAtEnd;
    const LoginHttpPtr self = sharedFromThis<LoginHttp>();
    const int32_t requestId = request.requestId;
    std::string text;
    int code = -1;
    try {
        if (request.useHttp && !isLoopbackHost(request.host)) {
            text = "Plain HTTP login is only allowed to a loopback address.";
            g_logger.warning("Refused plain HTTP login to '{}': not a loopback address", request.host);
        } else {
            HttpResponse response =
                request.useHttp
                    ? loginHttpJson(request.host, request.path, request.port, request.email, request.password, request.token)
                    : loginHttpsJson(request.host, request.path, request.port, request.email, request.password, request.token);
            // The answer is parsed once, and its text let go of at once: it
            // may be a few MB, of which a few KB are kept.
            ParsedJson answer;
            if (response.received)
                answer.parse(response.body);
            std::string().swap(response.body);
            const bool accepted = response.received && response.status == 200 && parseLoginReply(answer.document);
            if (!accepted)
                failureCode(response, answer.document, text, code);
            answer.release();
            if (accepted) {
                g_dispatcher.addEvent([self, requestId] {
                    const FinishOnExit done{self};
                    const std::string session = self->m_session, worlds = self->m_worlds,
                                      characters = self->m_characters;
                    g_lua.callGlobalField("EnterGame", "loginSuccess", requestId, session, worlds, characters);
                });
                return;
            }
        }
    } catch (const std::exception& e) {
        g_logger.warning("Login request failed: {}", e.what());
        text = "Failed to connect to login server.";
        code = -1;
    } catch (...) {
        g_logger.warning("Login request failed");
        text = "Failed to connect to login server.";
        code = -1;
    }
    g_dispatcher.addEvent([self, requestId, text, code] {
        const FinishOnExit done{self};
        g_lua.callGlobalField("EnterGame", "loginFailed", requestId, text, code);
    });
}

void LoginHttp::finish()
{
    m_busy = false;
    if (m_waiting.empty())
        return;
    Request next = std::move(m_waiting.front());
    m_waiting.pop_front();
    start(std::move(next));
}
