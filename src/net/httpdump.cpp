#include "net/httpdump.h"

#include <algorithm>
#include <array>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/log/logger.h"
#include "net/boundedjson.h"

namespace {

constexpr size_t UnparsedBodyLimit = 2048;

std::mutex s_sinkMutex;
HttpDumpSink s_sink;

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return lower;
}

bool containsAny(const std::string& key, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return key.find(w) != std::string::npos; });
}

bool isSensitive(const std::string& key, RedactRules rules)
{
    const std::string lower = lowerAscii(key);
    if (rules == RedactRules::Request)
        return containsAny(lower, {"password", "token", "session", "dornavel"});
    return containsAny(lower, {"token", "session", "cookie"});
}

// The document is at most MaxJsonDepth deep, and so is this recursion.
void redact(nlohmann::json& value, RedactRules rules)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSensitive(it.key(), rules))
                it.value() = "***"; // never a part of the value, in replies neither
            else
                redact(it.value(), rules);
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            redact(element, rules);
    }
}

} // namespace

std::string redactHeader(std::string_view name, std::string_view value)
{
    static constexpr std::array<std::string_view, 5> hidden = {"authorization", "proxy-authorization", "cookie",
                                                               "set-cookie", "x-auth-token"};
    const std::string lower = lowerAscii(name);
    if (std::find(hidden.begin(), hidden.end(), lower) != hidden.end())
        return "***";
    return std::string(value);
}

std::string redactBody(std::string_view body, RedactRules rules)
{
    if (body.empty())
        return {};
    try {
        nlohmann::json document = parseBoundedJson(body);
        redact(document, rules);
        return document.dump();
    } catch (const std::exception&) {
        std::string line = "[unparsed-body] ";
        line.append(body.substr(0, UnparsedBodyLimit));
        if (body.size() > UnparsedBodyLimit)
            line += "...";
        return line;
    }
}

// The logger drops debug lines, so only a sink of its own takes the dump:
// without one, nothing is built (a login answer may be a few MB).
bool httpDumpAdmitted()
{
    if (g_logger.getLevel() > Fw::LogDebug)
        return false;
    std::lock_guard lock(s_sinkMutex);
    return bool(s_sink);
}

void setHttpDumpSink(HttpDumpSink sink)
{
    std::lock_guard lock(s_sinkMutex);
    s_sink = std::move(sink);
}

void logHttpExchange(const HttpDumpRequest& request, const HttpDumpResponse& response)
{
    if (!httpDumpAdmitted())
        return;
    std::vector<std::string> lines = {"======= HTTP LOG =======", "-- REQUEST --", request.method, request.path,
                                      redactBody(request.body, RedactRules::Request)};
    for (const auto& [name, value] : request.headers)
        lines.push_back(fmt::format("{}\t{}", name, redactHeader(name, value)));
    lines.insert(lines.end(), {"-- RESPONSE --", response.version, std::to_string(response.status), response.reason,
                               redactBody(response.body, RedactRules::Response), response.location});
    for (const auto& [name, value] : response.headers)
        lines.push_back(fmt::format("{}\t{}", name, redactHeader(name, value)));
    lines.emplace_back("=========");

    std::lock_guard lock(s_sinkMutex);
    if (s_sink)
        for (const std::string& line : lines)
            s_sink(line);
}
