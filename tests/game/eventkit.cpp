/*
 * Drives the global Lua interpreter with snippets of text and turns the results into strings and
 * counts that a C++ test can compare. A Lua kit loaded at set-up makes each caught handler append
 * its arguments to the global eventCalls, and the queries build Lua expressions that read that
 * table back. An event therefore has to be caught before it is raised, and both only after the
 * set-up has created g_game and the kit. A Lua error becomes a test failure when code is run, but
 * returned text when an expression is evaluated.
 */
#include "eventkit.h"

#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "support/luachunks.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"

namespace eventkit {

namespace {

// Numbers compared exactly and shown with all their digits; 0 is not false,
// a missing key is not an empty table.
constexpr std::string_view KIT = R"lua(
local function show(v)
    if type(v) == 'number' then return string.format('%.17g', v) end
    return type(v) .. ' ' .. tostring(v)
end
function eventDiff(a, b, path)
    if type(b) == 'function' then
        local ok, why = b(a)
        if ok then return '' end
        return path .. ': ' .. show(a) .. ' refused' .. (why and (' (' .. why .. ')') or '')
    end
    if type(a) ~= type(b) then return path .. ': got ' .. show(a) .. ', expected ' .. show(b) end
    if type(a) ~= 'table' then
        if a == b then return '' end
        return path .. ': got ' .. show(a) .. ', expected ' .. show(b)
    end
    for k, v in pairs(a) do
        if b[k] == nil then return path .. '.' .. tostring(k) .. ': unexpected ' .. show(v) end
        local d = eventDiff(v, b[k], path .. '.' .. tostring(k))
        if d ~= '' then return d end
    end
    for k, v in pairs(b) do
        if a[k] == nil then return path .. '.' .. tostring(k) .. ': missing, expected ' .. show(v) end
    end
    return ''
end
-- A predicate: an object of that class.
function object(class)
    return function(v)
        return type(v) == 'userdata' and v:getClassName() == class, 'not a ' .. class
    end
end
eventCalls = {}
function catchEvent(name)
    eventCalls[name] = {}
    g_game[name] = function(...) table.insert(eventCalls[name], {n = select('#', ...), ...}) end
end
)lua";

} // namespace

void EventTest::SetUp()
{
    // Every time: a test that registers one of these classes again (a parser
    // kit does) leaves it without the methods bound here.
    g_lua.registerClass<Item, Thing>("Item");
    g_lua.registerClass<Monster, Creature>("Monster");
    g_lua.bindClassMethod<Creature, &Creature::getName>("getName");
    g_lua.bindClassMethod<Item, &Item::getCountOrSubType>("getCountOrSubType");
    // The kit's catchEvent writes handlers into g_game, so the table must exist before anything is
    // caught. It starts empty: an event that was not caught has no handler.
    run("g_game = {}");
    run(KIT);
}

void EventTest::TearDown()
{
    // The interpreter is global, so recorded arguments, objects among them, would stay referenced
    // from it after the test.
    run("g_game = nil eventCalls = nil");
    gametest::GameTest::TearDown();
}

// The name is pasted between single quotes, so it must hold no quote or backslash. Catching a name
// again empties its record.
void EventTest::catchEvent(const std::string& name) { run("catchEvent('" + name + "')"); }

void EventTest::catchEvents(const std::vector<std::string>& names)
{
    for (const auto& name : names)
        catchEvent(name);
}

int EventTest::calls(const std::string& name)
{
    // A name that was never caught counts as 0, like one caught but not raised.
    return std::stoi(eval("#(eventCalls['" + name + "'] or {})"));
}

std::string EventTest::callDiffers(const std::string& name, std::string_view literal, int index)
{
    // The wrapping function lets statements stand where eval wants an expression. The literal is
    // pasted as Lua source, so it may call object() or a global the test defined. It must give n
    // too: {n = 2, 1} says the second argument was nil. The event's name starts the path, as in
    // "onX.1.y: got 3, expected 4".
    return eval("(function() local c = (eventCalls['" + name + "'] or {})[" + std::to_string(index) +
                "] if c == nil then return 'no call " + std::to_string(index) + " of " + name +
                "' end return eventDiff(c, " + std::string(literal) + ", '" + name + "') end)()");
}

void EventTest::run(std::string_view code)
{
    try {
        g_lua.runBuffer(code, "=eventTest");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

std::string EventTest::eval(std::string_view expression)
{
    try {
        return dvtest::luaEval(expression);
    } catch (const std::exception& e) {
        return std::string("Lua error: ") + e.what();
    }
}

} // namespace eventkit
