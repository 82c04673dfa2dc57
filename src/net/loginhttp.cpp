// The one source file that includes cpp-httplib: Debian builds the library
// with these three switches, and every includer must agree with its layout.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include "net/loginhttp.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/httpdump.h"
#include "net/loopback.h"

namespace {

// The library's defaults in this build differ from what the login expects.
constexpr time_t ConnectTimeout = 300;
constexpr time_t ReadTimeout = 300;
constexpr time_t WriteTimeout = 5;
constexpr const char* CaBundle = "./cacert.pem";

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

struct Variant
{
    const char* connectFailure;
    const char* errorFormat;
    const char* statusFormat;
    const char* returnedFormat;
};

constexpr Variant Https{"Failed to connect to server (HTTPS). Check the address and port.", "HTTPS error: {}",
                        "HTTPS status: HTTP {}", "HTTPS request returned HTTP {} {}"};
constexpr Variant Http{"Failed to connect to server (HTTP). Check the address and port.", "HTTP error: {}",
                       "HTTP status: HTTP {}", "HTTP request returned HTTP {} {}"};

template<typename Headers>
std::vector<std::pair<std::string, std::string>> headerList(const Headers& headers)
{
    return {headers.begin(), headers.end()};
}

void dumpExchange(const httplib::Request& request, const httplib::Response& response)
{
    if (!httpDumpAdmitted())
        return; // build nothing when the dump would be dropped
    logHttpExchange({request.method, request.path, request.body, headerList(request.headers)},
                    {response.version, response.status, response.reason, response.body, response.location,
                     headerList(response.headers)});
}

// The system store plus the client's bundle; a missing bundle leaves the
// system store alone.
X509_STORE* makeTrustStore()
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    X509_STORE_set_default_paths(store);
    X509_STORE_load_file(store, CaBundle);
    return store;
}

template<typename Client>
LoginHttp::HttpResponse exchange(Client& client, const Variant& variant, const std::string& path,
                                 const std::string& body, std::string& errorMessage)
{
    client.set_logger(dumpExchange);
    client.set_connection_timeout(ConnectTimeout, 0);
    client.set_read_timeout(ReadTimeout, 0);
    client.set_write_timeout(WriteTimeout, 0);
    const httplib::Headers headers{{"User-Agent", "Mozilla/5.0"}};
    const httplib::Result result = client.Post(path, headers, body, "application/json");
    if (!result) {
        errorMessage = variant.connectFailure;
        g_logger.warning(fmt::runtime(variant.errorFormat), httplib::to_string(result.error()));
        return {};
    }
    if (result->status == 200) {
        g_logger.debug(fmt::runtime(variant.statusFormat), result->status);
    } else {
        errorMessage = "HTTP " + std::to_string(result->status);
        if (!result->reason.empty())
            errorMessage += " - " + result->reason;
        g_logger.warning(fmt::runtime(variant.returnedFormat), result->status, result->reason);
    }
    return {true, result->status, result->reason, result->body};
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
    httplib::SSLClient client(host, port);
    client.enable_server_certificate_verification(true);
    if (SSL_CTX* context = client.ssl_context())
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    client.set_ca_cert_store(makeTrustStore());
    return exchange(client, Https, path, buildLoginBody(email, password, token, true), m_errorMessage);
}

LoginHttp::HttpResponse LoginHttp::loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
                                                 const std::string& email, const std::string& password,
                                                 const std::string& token)
{
    httplib::Client client(host, port);
    return exchange(client, Http, path, buildLoginBody(email, password, token, false), m_errorMessage);
}

bool LoginHttp::parseLoginReply(const std::string& body)
{
    try {
        const nlohmann::json reply = nlohmann::json::parse(body);
        if (reply.is_object() && reply.contains("errorCode")) {
            const int code = errorCodeOf(reply["errorCode"]);
            if (code != 0) {
                m_errorMessage = reply.contains("errorMessage") ? reply["errorMessage"].get<std::string>()
                                                                 : "Authenticator token required.";
                g_logger.debug("Error code: {}, message: {}", code, m_errorMessage);
                return false;
            }
        }
        if (!reply.is_object() || !reply.contains("session") || !reply.contains("playdata")) {
            m_errorMessage = "Missing session or playdata.";
            return false;
        }
        const nlohmann::json& playdata = reply["playdata"];
        if (!playdata.is_object() || !playdata.contains("characters") || !playdata.contains("worlds")) {
            m_errorMessage = "Missing characters or worlds.";
            return false;
        }
        m_session = reply["session"].dump();
        m_characters = playdata["characters"].dump();
        m_worlds = playdata["worlds"].dump();
        return true;
    } catch (const std::exception&) {
        g_logger.warning("Failed to parse json response");
        m_errorMessage = "Invalid response received from server (expected JSON).";
        return false;
    }
}

void LoginHttp::failureCode(const HttpResponse& response, std::string& text, int& code) const
{
    if (!response.received) {
        text = m_errorMessage.empty() ? "Failed to connect to login server." : m_errorMessage;
        code = -1;
        return;
    }
    code = response.status;
    text = m_errorMessage;
    try {
        const nlohmann::json body = nlohmann::json::parse(response.body);
        if (body.is_object()) {
            if (text.empty())
                text = body.contains("errorMessage") ? body["errorMessage"].get<std::string>() : std::string();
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
            text = "HTTP " + std::to_string(code) + (response.reason.empty() ? " - Unknown status" : " - " + response.reason);
    }
}

void LoginHttp::httpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                          const std::string& password, int32_t requestId, bool useHttp, const std::string& token)
{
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
    g_threadPool.detach([self = sharedFromThis<LoginHttp>(), request = std::move(request)] { self->run(request); });
}

void LoginHttp::run(const Request& request)
{
    const LoginHttpPtr self = sharedFromThis<LoginHttp>();
    const int32_t requestId = request.requestId;
    std::string text;
    int code = -1;
    try {
        if (request.useHttp && !isLoopbackHost(request.host)) {
            text = "Plain HTTP login is only allowed to a loopback address.";
            g_logger.warning("Refused plain HTTP login to '{}': not a loopback address", request.host);
        } else {
            const HttpResponse response =
                request.useHttp
                    ? loginHttpJson(request.host, request.path, request.port, request.email, request.password, request.token)
                    : loginHttpsJson(request.host, request.path, request.port, request.email, request.password, request.token);
            if (response.received && response.status == 200 && parseLoginReply(response.body)) {
                g_dispatcher.addEvent([self, requestId] {
                    const FinishOnExit done{self};
                    const std::string session = self->m_session, worlds = self->m_worlds,
                                      characters = self->m_characters;
                    g_lua.callGlobalField("EnterGame", "loginSuccess", requestId, session, worlds, characters);
                });
                return;
            }
            failureCode(response, text, code);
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
