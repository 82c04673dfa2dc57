/*
 * Lets a test raise an event from C++ and compare, as plain text, what a script handler received.
 * SetUp starts the Lua state, registers the object classes and defines the globals record, install
 * and calls. A test puts record in place with installOn or install, raises the event, then checks
 * takeCalls(). The expected strings depend on the format produced by the Lua function describe, so
 * a change there reaches the tests built on this fixture.
 */
#pragma once
// A fresh Lua state per test with one recording handler: every call it gets
// is appended to the Lua list `calls` as its arguments described in text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "base/core/stats.h"
#include "base/core/thread.h"
#include "lua/luacallfield.h"
#include "lua/luaexception.h"
#include "lua/luagamevalues.h"
#include "lua/luainterface.h"
#include "base/core/luaobject.h"

#include "../lua/luatest.h" // LogCapture

// Script-visible classes under the names the statistics must show.
struct TestWidget : LuaObject {};
struct TestPlayer : LuaObject {};
struct TestItem : LuaObject {};

class LuaCallTest : public LuaTest
{
protected:
    void SetUp() override
    {
        g_luaThreadIndex = -1;
        g_lua.init();
        g_lua.registerClass<TestWidget>("UIWidget");
        g_lua.registerClass<TestPlayer>("LocalPlayer");
        g_lua.registerClass<TestItem>("Item");
        // Numbers use %.17g so that a double prints without loss: 2^40 shows as 1099511627776,
        // while 0.1 would show as 0.10000000000000001. Keys are sorted because pairs has no fixed
        // order. record counts with select("#", ...), which keeps nil arguments, and the extra
        // parentheses around select cut its result to one value.
        run(R"lua(
            local function describe(v)
                local t = type(v)
                if t == "nil" then return "nil" end
                if t == "boolean" or t == "string" then return tostring(v) end
                if t == "number" then return string.format("%.17g", v) end
                if t == "userdata" then return "<" .. tostring(v.tag) .. ">" end
                if t == "table" then
                    local keys, parts = {}, {}
                    for k in pairs(v) do keys[#keys + 1] = k end
                    table.sort(keys, function(a, b)
                        if type(a) == type(b) then return a < b end
                        return type(a) == "number"
                    end)
                    -- A sequence shows its values only; other keys show as k= or [k]=.
                    local sequence = #keys == #v
                    for _, k in ipairs(keys) do
                        if sequence then parts[#parts + 1] = describe(v[k])
                        elseif type(k) == "number" then parts[#parts + 1] = "[" .. describe(k) .. "]=" .. describe(v[k])
                        else parts[#parts + 1] = k .. "=" .. describe(v[k]) end
                    end
                    return "{" .. table.concat(parts, ",") .. "}"
                end
                return t
            end
            calls = {}
            function record(...)
                local parts = {}
                for i = 1, select("#", ...) do parts[i] = describe((select(i, ...))) end
                calls[#calls + 1] = "(" .. table.concat(parts, ",") .. ")"
            end
            function install(global, field)
                _G[global] = _G[global] or {}
                _G[global][field] = record
            end
        )lua");
    }
    void TearDown() override
    {
        g_luaThreadIndex = -1;
        g_lua.terminate();
    }

    // The recorded calls joined by " | ", and the list emptied.
    std::string takeCalls()
    {
        // Read before the list is replaced below. Two recorded calls would come out as "(1) |
        // (2)".
        const std::string out = eval("table.concat(calls, ' | ')");
        run("calls = {}");
        return out;
    }
    template<typename T>
    std::shared_ptr<T> object(const char* tag)
    {
        auto o = std::make_shared<T>();
        // The tag is what describe prints for the object, so object<TestItem>("item") shows as
        // <item>. luaSetField takes the value from the stack, hence the push comes first.
        g_lua.pushString(tag);
        o->luaSetField("tag");
        return o;
    }
    // Makes the object's field the recording handler.
    void installOn(const LuaObjectPtr& o, const char* field)
    {
        g_lua.getGlobal("record");
        o->luaSetField(field);
    }
    static uint32_t calls4(const std::string& name) { return g_stats.totals(4, name).calls; }
};
