#include "recordtest.h"

#include "base/core/gameinfo.h"
#include "support/luachunks.h"

namespace {

// The first path at which a differs from b: a type, a value, a key too many
// or too few. Numbers are compared exactly and shown with all their digits.
constexpr std::string_view DIFF = R"lua(
local function show(v)
    if type(v) == 'number' then return string.format('%.17g', v) end
    return type(v) .. ' ' .. tostring(v)
end
function recordDiff(a, b, path)
    if type(a) ~= type(b) then return path .. ': got ' .. show(a) .. ', expected ' .. show(b) end
    if type(a) ~= 'table' then
        if a == b then return '' end
        return path .. ': got ' .. show(a) .. ', expected ' .. show(b)
    end
    for k, v in pairs(a) do
        local d = recordDiff(v, b[k], path .. '.' .. tostring(k))
        if d ~= '' then return d end
    end
    for k, v in pairs(b) do
        if a[k] == nil then return path .. '.' .. tostring(k) .. ': missing, expected ' .. show(v) end
    end
    return ''
end
)lua";

} // namespace

void RecordForms::SetUp()
{
    standInGameInfo().reset();
    g_lua.init();
    run(DIFF);
}

void RecordForms::TearDown()
{
    g_lua.terminate();
    standInGameInfo().reset();
}

std::string RecordForms::compareGot(std::string_view literal)
{
    return eval("recordDiff(got, " + std::string(literal) + ", 'got')");
}

void RecordForms::checkCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        standInGameInfo().reset();
        c.push();
        g_lua.setGlobal("got");
        EXPECT_EQ(compareGot(c.expected), "") << c.name;
    }
}

void RecordForms::run(std::string_view code)
{
    try {
        g_lua.runBuffer(code, "=test");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

std::string RecordForms::eval(std::string_view expression)
{
    try {
        return dvtest::luaEval(expression);
    } catch (const std::exception& e) {
        return std::string("Lua error: ") + e.what();
    }
}
