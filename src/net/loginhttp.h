#pragma once
// The account login against the operator's login service: posts the
// credentials as JSON over HTTPS (plain HTTP only to a loopback host) on a
// pool worker and answers with exactly one call of EnterGame.loginSuccess or
// EnterGame.loginFailed on the logic thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/core/luaobject.h"

class LoginHttp;
using LoginHttpPtr = std::shared_ptr<LoginHttp>;

class LoginHttp : public LuaObject
{
public:
    struct HttpResponse
    {
        bool received = false;
        int32_t status = -1;
        std::string reason;
        std::string body;
    };

    struct Request
    {
        std::string host;
        std::string path;
        uint16_t port = 0;
        std::string email;
        std::string password;
        std::string token;
        int32_t requestId = 0;
        bool useHttp = false;
    };

    // What a login server can make the client hold or wait for.
    struct Limits
    {
        std::size_t maxBody = std::size_t(4) << 20;        // the body, also once inflated
        std::size_t maxHeaderLine = std::size_t(8) << 10;  // the status line or one header line
        std::size_t maxHeaderBytes = std::size_t(64) << 10; // all of them
        long connectSeconds = 300;
        long deadlineSeconds = 120; // the whole exchange
        long lowSpeedBytes = 64;    // a second, averaged over lowSpeedSeconds
        long lowSpeedSeconds = 30;
        // A text of the service's that is logged and shown (its refusal, the
        // reason phrase), cut between characters and marked "..." past this.
        std::size_t maxTextBytes = 2048;
        // Entries of the character list and of the world list past this are
        // left out: an account has a few dozen, and each one shown costs its
        // widgets.
        std::size_t maxListEntries = 1000;
    };
    static void setLimits(const Limits& limits);
    static Limits limits();
    // Ends every exchange under way or queued so far at once (quitting does
    // this); each still gets its loginFailed.
    static void cancelAll();

    static LoginHttpPtr create();

    // Logic thread. Queues the request; one of the object runs at a time, the
    // next after the previous result has reached Lua, so results never mix.
    void httpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                   const std::string& password, int32_t requestId, bool useHttp, const std::string& token);

    HttpResponse loginHttpsJson(const std::string& host, const std::string& path, uint16_t port,
                                const std::string& email, const std::string& password, const std::string& token);
    HttpResponse loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
                               const std::string& email, const std::string& password, const std::string& token);
    // A status-200 body: stores the three results when it is a valid login,
    // else the reason in errorMessage.
    bool parseLoginReply(const std::string& body);
    // The text and code that loginFailed reports for a failed exchange.
    void failureCode(const HttpResponse& response, std::string& text, int& code) const;
    static std::string buildLoginBody(const std::string& email, const std::string& password,
                                      const std::string& token, bool withAuthenticatorToken);

    const std::string& getCharacters() const { return m_characters; }
    const std::string& getWorlds() const { return m_worlds; }
    const std::string& getSession() const { return m_session; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

private:
    struct FinishOnExit;
    // The same on an answer parsed once (none when it is not JSON); the
    // list's texts are cut in the document.
    bool parseLoginReply(std::optional<nlohmann::json>& document);
    void failureCode(const HttpResponse& response, const std::optional<nlohmann::json>& document, std::string& text,
                     int& code) const;
    void start(Request request);
    void run(const Request& request);
    void finish();

    std::string m_characters;
    std::string m_worlds;
    std::string m_session;
    std::string m_errorMessage;
    // Logic thread only: requests waiting for the running one to reach Lua.
    std::deque<Request> m_waiting;
    bool m_busy = false;
    uint64_t m_generation = 0; // of cancelAll, when the running request was queued
};
