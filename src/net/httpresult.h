#pragma once
// The record of one operation of the scripts' HTTP client or of one web
// socket, shared by the client's maps, the transfer's hooks and the events
// posted to the logic thread; it lives until the last of them lets go.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct HttpRequest;
class SpooledBody;

struct HttpResult
{
    HttpResult(std::string u, int32_t id) : url(std::move(u)), operationId(id) {}

    const std::string url;     // as the script gave it
    const int32_t operationId;
    std::atomic<int32_t> speed{0}; // bytes per second of the last download sample
    std::atomic<bool> finished{false};
    std::atomic<bool> canceled{false};
    // Written once by the completion, read after it by the logic thread.
    std::string response;
    std::shared_ptr<SpooledBody> spooled; // a large download's body instead of response
    std::string error;
    std::shared_ptr<HttpRequest> request; // set before the record is published; none for sockets
};
using HttpResultPtr = std::shared_ptr<HttpResult>;
