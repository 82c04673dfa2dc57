// libFuzzer target: the login answer's check and its failure text and code,
// against a model over nlohmann-json's own values. An "errorCode" counts only
// when its JSON text is a decimal integer that fits an int (read here with
// std::from_chars); any other value is a member of the wrong type. The first
// byte picks the HTTP status, the rest is the body.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/loginhttp.h"

namespace {

using json = nlohmann::json;

const std::string kInvalid = "Invalid response received from server (expected JSON).";

// The code a member stands for, or none when it is of the wrong type.
std::optional<int> codeOf(const json& member)
{
    if (!member.is_number())
        return std::nullopt;
    const std::string text = member.dump();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The body as the login reads it: a document nested deeper than the login's
// limit counts as no JSON at all.
json parseModel(const std::string& body)
{
    bool tooDeep = false;
    const json::parser_callback_t depthCheck = [&](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth + 1 > 64)
            tooDeep = true;
        return true;
    };
    json reply = json::parse(body, depthCheck, false);
    return tooDeep ? json(json::value_t::discarded) : reply;
}

// A text of the service's as the login keeps it: whole characters up to the
// limit's bytes, "..." included, when it is longer.
std::string cut(const std::string& text)
{
    const size_t limit = LoginHttp::limits().maxTextBytes;
    if (text.size() <= limit)
        return text;
    size_t end = 0;
    for (;;) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (end + length > limit - 3)
            break;
        end += length;
    }
    return text.substr(0, end) + "...";
}

struct Reply
{
    bool accepted = false;
    std::string message, session, characters, worlds;
};

Reply modelReply(const std::string& body)
{
    Reply r;
    const json reply = parseModel(body);
    if (reply.is_discarded())
        return {false, kInvalid};
    if (reply.is_object() && reply.contains("errorCode")) {
        const std::optional<int> code = codeOf(reply["errorCode"]);
        if (!code)
            return {false, kInvalid};
        if (*code != 0) {
            if (!reply.contains("errorMessage"))
                return {false, "Authenticator token required."};
            if (!reply["errorMessage"].is_string())
                return {false, kInvalid};
            return {false, cut(reply["errorMessage"].get<std::string>())};
        }
    }
    if (!reply.is_object() || !reply.contains("session") || !reply.contains("playdata"))
        return {false, "Missing session or playdata."};
    const json& playdata = reply["playdata"];
    if (!playdata.is_object() || !playdata.contains("characters") || !playdata.contains("worlds"))
        return {false, "Missing characters or worlds."};
    return {true, "", reply["session"].dump(), playdata["characters"].dump(), playdata["worlds"].dump()};
}

void modelFailure(const std::string& body, int status, const std::string& reason, const std::string& message,
                  std::string& text, int& code)
{
    code = status;
    text = message;
    const json reply = parseModel(body);
    if (!reply.is_discarded() && reply.is_object()) {
        bool typed = true;
        if (text.empty() && reply.contains("errorMessage")) {
            if (reply["errorMessage"].is_string())
                text = cut(reply["errorMessage"].get<std::string>());
            else
                typed = false;
        }
        if (typed && reply.contains("errorCode"))
            code = codeOf(reply["errorCode"]).value_or(code);
    }
    if (text.empty())
        text = code == 200
                   ? kInvalid
                   : cut("HTTP " + std::to_string(code) + (reason.empty() ? " - Unknown status" : " - " + reason));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 200, 200, 401, 403, 404, 500, 302};
    const int status = statuses[data[0] % 8];
    const std::string reason = data[0] & 8 ? "" : "Reason";
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto checkFailure = [&](const LoginHttp& login) {
        const LoginHttp::HttpResponse response{true, status, reason, body};
        std::string text, expectedText;
        int code = 0, expectedCode = 0;
        login.failureCode(response, text, code);
        modelFailure(body, status, reason, login.getErrorMessage(), expectedText, expectedCode);
        if (text != expectedText || code != expectedCode)
            std::abort();
    };
    // Nothing left in errorMessage by the exchange: the body's own text counts.
    checkFailure(*LoginHttp::create());
    if (status != 200)
        return 0;

    const LoginHttpPtr login = LoginHttp::create();
    const Reply expected = modelReply(body);
    if (login->parseLoginReply(body) != expected.accepted || login->getErrorMessage() != expected.message)
        std::abort();
    if (expected.accepted) {
        if (login->getSession() != expected.session || login->getCharacters() != expected.characters ||
            login->getWorlds() != expected.worlds)
            std::abort();
        return 0;
    }
    checkFailure(*login);
    return 0;
}
