/*
 * Puts a native recording function for each event name into a new global g_http table and answers
 * queries about what was recorded. Queries poll g_dispatcher before they search, so waiting is no
 * more than repeating the query, and events are kept in order of arrival.
 */
#include "httpevents.h"

#include <gtest/gtest.h>

#include "base/core/dispatcher.h"
#include "lua/luainterface.h"
#include "support/wait.h"

namespace httptest {

HttpEvents::HttpEvents()
{
    g_lua.runBuffer("g_http = {}", "httpevents");
    for (const char* name : {"onGet", "onPost", "onDownload", "onGetProgress", "onPostProgress", "onDownloadProgress",
                             "onWsOpen", "onWsMessage", "onWsError", "onWsClose"}) {
        g_lua.bindGlobalTableFunction("g_http", name, [this, name](LuaInterface* lua) {
            HttpEvent event{name, {}, std::chrono::steady_clock::now()};
            for (int i = 1; i <= lua->getTop(); ++i)
                event.args.push_back(lua->toString(i));
            m_events.push_back(std::move(event));
            return 0;
        });
    }
}

HttpEvents::~HttpEvents()
{
    // Events still queued are delivered while the table and this object exist; the handlers hold a
    // pointer to this object.
    g_dispatcher.poll();
    g_lua.runBuffer("g_http = nil", "httpevents");
}

std::vector<HttpEvent> HttpEvents::of(int id, std::string_view name)
{
    g_dispatcher.poll();
    std::vector<HttpEvent> found;
    for (const HttpEvent& event : m_events)
        if (event.id() == id && (name.empty() || event.name == name))
            found.push_back(event);
    return found;
}

bool HttpEvents::waitFor(int id, std::string_view name, std::size_t count, std::chrono::milliseconds timeout)
{
    return dvtest::waitUntil([&] { return of(id, name).size() >= count; }, timeout);
}

HttpEvent HttpEvents::one(int id, std::string_view name)
{
    EXPECT_TRUE(waitFor(id, name)) << "no " << name << " for " << id;
    const auto events = of(id, name);
    // After a failed wait the caller still gets an event whose id() works, but it has one argument
    // and a zero time.
    return events.empty() ? HttpEvent{std::string(name), {std::to_string(id)}, {}} : events.front();
}

} // namespace httptest
