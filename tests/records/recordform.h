#pragma once
// A fresh Lua state per test, with the world's item class registered, and the
// comparison of a record's Lua form with a Lua table literal: every key of
// the literal must be there with the same Lua type and value (numbers exact,
// lists in order, objects the same object by the objects' own __eq), and no
// other key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/gameinfo.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "support/luachunks.h"
#include "world/item.h"

class RecordFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        standInGameInfo().reset();
        g_lua.init();
        g_lua.registerClass<Thing>("Thing");
        g_lua.registerClass<Item, Thing>("Item");
        run(R"lua(
            local function show(v)
                if type(v) == "number" then return string.format("%.17g", v) end
                return tostring(v)
            end
            function recordDifferences(got, want, path, out)
                if type(got) ~= type(want) then
                    out[#out + 1] = path .. ": " .. type(want) .. " " .. show(want) .. " expected, got "
                        .. type(got) .. " " .. show(got)
                elseif type(want) == "table" then
                    for k, v in pairs(want) do recordDifferences(got[k], v, path .. "." .. tostring(k), out) end
                    for k, v in pairs(got) do
                        if want[k] == nil then out[#out + 1] = path .. "." .. tostring(k) .. ": unexpected " .. show(v) end
                    end
                elseif type(want) == "userdata" and got ~= want or type(want) ~= "userdata" and not rawequal(got, want) then
                    out[#out + 1] = path .. ": " .. show(want) .. " expected, got " .. show(got)
                end
                return out
            end
            function recordKeys(t)
                local keys = {}
                for k in pairs(t) do keys[#keys + 1] = tostring(k) end
                table.sort(keys)
                return keys
            end
        )lua");
    }
    void TearDown() override
    {
        g_lua.terminate();
        standInGameInfo().reset();
    }

    void run(std::string_view code)
    {
        try {
            g_lua.runBuffer(code, "=test");
        } catch (const stdext::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }

    // Runs the push (one value) as the global `got` and lists how it differs
    // from the Lua expression `want`, sorted; empty when they are the same.
    std::vector<std::string> differencesOf(const std::function<int()>& push, std::string_view want)
    {
        const int top = g_lua.getTop();
        EXPECT_EQ(push(), 1);
        EXPECT_EQ(g_lua.getTop(), top + 1) << "a push leaves one value";
        g_lua.setGlobal("got");
        run("want = " + std::string(want));
        run("diffs = recordDifferences(got, want, 'record', {}) table.sort(diffs)");
        g_lua.getGlobal("diffs");
        return g_lua.popValue<std::vector<std::string>>();
    }
    template<typename T>
    std::vector<std::string> differences(const T& record, std::string_view want)
    {
        return differencesOf([&] { return push_luavalue(record); }, want);
    }

    // The keys of the record's table, sorted.
    template<typename T>
    std::vector<std::string> keysOf(const T& record)
    {
        push_luavalue(record);
        g_lua.setGlobal("got");
        run("keys = recordKeys(got)");
        g_lua.getGlobal("keys");
        return g_lua.popValue<std::vector<std::string>>();
    }

    static std::vector<std::string> sorted(std::vector<std::string> keys)
    {
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    static void setFeatures(const std::vector<uint8_t>& features)
    {
        standInGameInfo().reset();
        for (uint8_t feature : features)
            standInGameInfo().setFeature(feature, true);
    }

    // An item that Lua sees as the global `item`.
    ItemPtr scriptItem()
    {
        ItemPtr item = std::make_shared<Item>();
        push_luavalue(item);
        g_lua.setGlobal("item");
        return item;
    }
};
