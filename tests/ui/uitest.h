#pragma once
// A widget tree per test: a fresh Lua state with the widget class, the
// manager's root, a manual clock, and the logic dispatcher polled by hand.
// Lua handlers are widget fields that append what they saw to `calls`.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "ui/uilayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

class UITest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&m_clock);
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.bindGlobalFunction("newWidget", [](LuaInterface* lua) {
            lua->pushObject(std::make_shared<UIWidget>());
            return 1;
        });
        run("calls = {}");
        g_ui.init();
        root = g_ui.getRootWidget();
        g_ui.resize(Size(800, 600));
        poll();
    }
    void TearDown() override
    {
        poll();
        g_ui.terminate();
        poll();
        g_lua.terminate();
        g_clock.setSource(nullptr);
    }

    static void poll() { g_dispatcher.poll(); }

    void run(std::string_view code, std::string_view chunk = "=test")
    {
        try {
            g_lua.runBuffer(code, chunk);
        } catch (const stdext::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    std::string eval(std::string_view expression)
    {
        g_lua.getGlobal("tostring");
        g_lua.loadBuffer(std::string("return ") + std::string(expression), "=eval");
        g_lua.safeCall(0, 1);
        g_lua.safeCall(1, 1);
        return g_lua.popString();
    }
    // The calls recorded so far, one per line, and the count.
    std::string calls() { return eval("table.concat(calls, '\\n')"); }
    int callCount() { return std::stoi(eval("#calls")); }
    void clearCalls() { run("calls = {}"); }

    // Makes `name` a Lua global holding the widget.
    static void expose(const std::string& name, const UIWidgetPtr& widget)
    {
        g_lua.pushObject(widget);
        g_lua.setGlobal(name);
    }
    // A widget with an id, added to a parent when one is given.
    static UIWidgetPtr make(const std::string& id, const UIWidgetPtr& parent = nullptr)
    {
        auto w = std::make_shared<UIWidget>();
        w->setId(id);
        if (parent)
            parent->addChild(w);
        return w;
    }

    ManualClock m_clock;
    UIWidgetPtr root;
};
