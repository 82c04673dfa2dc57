#pragma once
// The record-form fixture with the world's item class registered: an item
// that scripts see as the global `item`, a push checked to leave one value,
// and the sorted keys of a record's table.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/gameinfo.h"
#include "recordtest.h"
#include "world/things/item.h"

class RecordFormTest : public RecordForms
{
protected:
    void SetUp() override
    {
        RecordForms::SetUp();
        g_lua.registerClass<Thing>("Thing");
        g_lua.registerClass<Item, Thing>("Item");
        run(R"lua(
            function recordKeys(t)
                local keys = {}
                for k in pairs(t) do keys[#keys + 1] = tostring(k) end
                table.sort(keys)
                return keys
            end
        )lua");
    }

    // Runs the push as the global `got`; its first difference from the
    // literal, or "" when they are the same.
    std::string differencesOf(const std::function<int()>& push, std::string_view want)
    {
        const int top = g_lua.getTop();
        EXPECT_EQ(push(), 1);
        EXPECT_EQ(g_lua.getTop(), top + 1) << "a push leaves one value";
        g_lua.setGlobal("got");
        return compareGot(want);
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
