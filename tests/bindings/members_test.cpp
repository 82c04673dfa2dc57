// Every listed member called on nil and on an object of another class, with
// surplus arguments: the warning, and the default result of its type.
#include <map>

#include <fmt/format.h>

#include "base/core/event.h"
#include "bindingtest.h"
#include "lua/luainterface.h"
#include "markup/config.h"
#include "markup/module.h"

namespace {

constexpr std::string_view SKIPPED = "member function call skipped because the passed object is nil";

std::string sampleArgument(const std::string& type)
{
    static const std::map<std::string, std::string> samples = {
        {"string", "'a'"}, {"bool", "true"}, {"int", "1"}, {"list of string", "{'a'}"}, {"QVMLNode", "{a = 'b'}"},
        {"list of UIWidget", "{}"}, {"TPoint<int>", "{x = 1, y = 1}"}, {"TSize<int>", "{width = 1, height = 1}"},
        {"TRect<int>", "{x = 1, y = 1, width = 1, height = 1}"}, {"Color", "'#ffffff'"}};
    const auto it = samples.find(type);
    return it == samples.end() ? "nil" : it->second;
}

std::string defaultCheck(const std::string& nil)
{
    if (nil == "false") return "v == false";
    if (nil == "0") return "v == 0";
    if (nil == "''") return "v == ''";
    if (nil == "{}") return "type(v) == 'table' and next(v) == nil";
    if (nil == "{default}") return "type(v) == 'table' and next(v) ~= nil"; // a point, size, rect or colour
    if (nil == "nil") return "v == nil";
    return "n == 0";
}

void setGlobalObject(const char* name, const LuaObjectPtr& object)
{
    g_lua.pushObject(object);
    g_lua.setGlobal(name);
}

} // namespace

TEST_F(BindingTest, MembersOnNilOrAnotherClassWarnAndGiveTheirDefault)
{
    setGlobalObject("aConfig", std::make_shared<Config>());
    setGlobalObject("aModule", std::make_shared<Module>("probe"));
    setGlobalObject("anEvent", makeEvent("plain", nullptr));
    // An object of a class unrelated to the member's own; a derived class's
    // members also meet an object of its base.
    const auto othersFor = [](const std::string& owner) {
        std::vector<std::string> others = {owner == "Module" ? "aConfig" : "aModule"};
        if (owner == "ScheduledEvent")
            others.push_back("anEvent");
        return others;
    };

    for (const ManifestRow& row : manifest()) {
        if (!row.isMember() || row.pending())
            continue;
        std::string args;
        for (const std::string& type : row.arguments)
            args += ", " + sampleArgument(type);
        args += ", 'surplus', 2, {}";
        std::vector<std::string> objects = othersFor(row.owner);
        objects.insert(objects.begin(), "nil");
        for (const std::string& object : objects) {
            const size_t logBefore = logged().size();
            const std::string code = fmt::format(
                "(function() local function f() return {0}.{1}({2}{3}) end "
                "local n = select('#', f()) local v = f() return {4} end)()",
                row.owner, row.name, object, args, defaultCheck(row.nil));
            EXPECT_EQ(eval(code), "true") << row.owner << "." << row.name << " on " << object;
            const std::string log = logged().substr(logBefore);
            size_t warnings = 0;
            for (size_t at = log.find(SKIPPED); at != std::string::npos; at = log.find(SKIPPED, at + 1))
                ++warnings;
            EXPECT_EQ(warnings, 2u) << row.owner << "." << row.name << " on " << object;
        }
    }
}

TEST_F(BindingTest, DerivedObjectsReachTheirBasesMembers)
{
    run("e = g_dispatcher.scheduleEvent(nil, 50) e:cancel()");
    EXPECT_EQ(eval("e:getClassName()"), "ScheduledEvent");
    EXPECT_EQ(eval("e:isCanceled()"), "true");
    EXPECT_EQ(eval("e.cancel == Event.cancel and ScheduledEvent.isExecuted == Event.isExecuted"), "true");
    EXPECT_EQ(eval("Config.getClassName == LuaObject.getClassName"), "true");
    EXPECT_EQ(eval("rawget(ScheduledEvent, 'cancel')"), "nil"); // found through the base, not copied
}
