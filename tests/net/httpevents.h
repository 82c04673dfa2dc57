#pragma once
// Records every Lua event of g_http (the global table's handlers are native
// functions here) as its name and its arguments in text form.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace httptest {

struct HttpEvent
{
    std::string name;
    std::vector<std::string> args; // args[0] is the operation id
    std::chrono::steady_clock::time_point at;
    int id() const { return std::stoi(args.at(0)); }
};

class HttpEvents
{
public:
    HttpEvents();  // makes the global g_http table with every handler
    ~HttpEvents(); // and removes it

    // Polls g_dispatcher first.
    std::vector<HttpEvent> of(int id, std::string_view name = {});
    // Polls until `count` events of that id and name arrived.
    bool waitFor(int id, std::string_view name, std::size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The one event of that id and name, after waiting for it.
    HttpEvent one(int id, std::string_view name);

private:
    std::vector<HttpEvent> m_events;
};

} // namespace httptest
