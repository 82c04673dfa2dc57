// Registration on a second state, beside g_lua's.
#include "luatest.h"

#include <string>
#include <tuple>
#include <vector>

#include <lua.hpp>

#include "lua/luastate.h"

namespace {

class SecondState : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        m_state = luaL_newstate();
        ASSERT_NE(m_state, nullptr);
        luaL_openlibs(m_state);
    }
    void TearDown() override
    {
        lua_close(m_state);
        LuaTest::TearDown();
    }
    // tostring of an expression on the second state; a Lua error is its text.
    std::string evalThere(const std::string& expression)
    {
        const std::string chunk = "return tostring(" + expression + ")";
        if (luaL_loadstring(m_state, chunk.c_str()) != 0 || lua_pcall(m_state, 0, 1, 0) != 0) {
            std::string error = lua_tostring(m_state, -1);
            lua_pop(m_state, 1);
            return "error: " + error;
        }
        std::string text = lua_tostring(m_state, -1);
        lua_pop(m_state, 1);
        return text;
    }

    lua_State* m_state = nullptr;
};

int twice(lua_State* state)
{
    lua_pushnumber(state, 2 * luaL_checknumber(state, 1));
    return 1;
}

} // namespace

TEST_F(SecondState, CreatedTableIsAnEmptyGlobalOfThatStateOnly)
{
    luaCreateGlobalTable(m_state, "g_tool");
    EXPECT_EQ(lua_gettop(m_state), 0);
    EXPECT_EQ(evalThere("type(g_tool)"), "table");
    EXPECT_EQ(evalThere("next(g_tool)"), "nil");
    EXPECT_EQ(eval("g_tool"), "nil");
    EXPECT_EQ(g_lua.getTop(), 0);

    // A second creation replaces a filled table by a new empty one.
    ASSERT_EQ(evalThere("(function() kept = g_tool; g_tool.x = 1; return 0 end)()"), "0");
    luaCreateGlobalTable(m_state, "g_tool");
    EXPECT_EQ(evalThere("next(g_tool)"), "nil");
    EXPECT_EQ(evalThere("rawequal(kept, g_tool)"), "false");
    EXPECT_EQ(evalThere("kept.x"), "1");
}

TEST_F(SecondState, FunctionBecomesAFieldOfTheExistingTable)
{
    ASSERT_EQ(evalThere("(function() g_tool = {name = 'tool'}; return 0 end)()"), "0");
    EXPECT_TRUE(luaSetGlobalTableFunction(m_state, "g_tool", "twice", twice));
    EXPECT_EQ(lua_gettop(m_state), 0);
    EXPECT_EQ(evalThere("g_tool.twice(21)"), "42");
    EXPECT_EQ(evalThere("g_tool.name"), "tool");
    // The function checks its argument on the state that calls it.
    EXPECT_NE(evalThere("g_tool.twice('x')").find("bad argument #1"), std::string::npos);
    EXPECT_EQ(eval("g_tool"), "nil");

    // A table made by the other helper takes functions the same way.
    luaCreateGlobalTable(m_state, "g_other");
    EXPECT_TRUE(luaSetGlobalTableFunction(m_state, "g_other", "double", twice));
    EXPECT_EQ(evalThere("g_other.double(1.5)"), "3");
    EXPECT_EQ(lua_gettop(m_state), 0);
}

TEST_F(SecondState, NoTableNoField)
{
    // (global's definition, its type afterwards)
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"", "nil"}, {"g_tool = 5", "number"}, {"g_tool = 'text'", "string"}, {"g_tool = print", "function"}};
    for (const auto& [definition, type] : cases) {
        SCOPED_TRACE(definition);
        ASSERT_EQ(luaL_dostring(m_state, ("g_tool = nil " + definition).c_str()), 0);
        lua_pushinteger(m_state, 7); // something of the caller's own on the stack
        EXPECT_FALSE(luaSetGlobalTableFunction(m_state, "g_tool", "twice", twice));
        EXPECT_EQ(lua_gettop(m_state), 1);
        EXPECT_EQ(lua_tointeger(m_state, -1), 7);
        lua_pop(m_state, 1);
        EXPECT_EQ(evalThere("type(g_tool)"), type);
    }
}
