#pragma once
// The debug dump of one HTTP exchange of the login, with credentials,
// tokens and cookies masked in requests and replies alike.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpDumpRequest
{
    std::string method;
    std::string path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpDumpResponse
{
    std::string version;
    int status = -1;
    std::string reason;
    std::string body;
    std::string location;
    std::vector<std::pair<std::string, std::string>> headers;
};

enum class RedactRules { Request, Response };

// The header value as shown: "***" for authorization and cookie headers.
std::string redactHeader(std::string_view name, std::string_view value);
// A JSON body written back compactly with every sensitive member "***"; a
// body that is not JSON as "[unparsed-body] " and its first 2048 bytes.
std::string redactBody(std::string_view body, RedactRules rules);
// True when the logger's level admits debug messages and a sink takes them.
bool httpDumpAdmitted();
// Writes the exchange as debug lines to the sink; nothing at all unless the
// dump is admitted.
void logHttpExchange(const HttpDumpRequest& request, const HttpDumpResponse& response);
// Where the lines go. The logger itself drops debug messages in this build,
// so without a sink (an empty one removes it) no dump is made.
using HttpDumpSink = std::function<void(std::string_view)>;
void setHttpDumpSink(HttpDumpSink sink);
