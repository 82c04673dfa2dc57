#pragma once
// A widget manager with its root at a given size, for widget trees bound to
// HTML nodes and laid out by the deferred HTML batch. Widgets the test makes
// go into `made`: their nodes are let go before the manager ends.
#include <gtest/gtest.h>

#include <vector>

#include "base/core/dispatcher.h"
#include "base/stdext/geometry.h"
#include "html/htmllayout.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

class HtmlTreeTest : public testing::Test
{
protected:
    explicit HtmlTreeTest(const Size& rootSize) : m_rootSize(rootSize) {}

    void SetUp() override
    {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.bindStaticFunction<UIWidget>("create", luabinder::create<UIWidget>);
        g_ui.init();
        root = g_ui.getRootWidget();
        g_ui.resize(m_rootSize);
        g_dispatcher.poll();
    }
    void TearDown() override
    {
        clearHtmlLayoutQueue();
        g_dispatcher.poll();
        for (const UIWidgetPtr& w : made)
            w->setHtmlNode(nullptr);
        made.clear();
        g_ui.terminate();
        g_dispatcher.poll();
        g_ui.clearStyles();
        g_lua.terminate();
    }

    UIWidgetPtr root;
    std::vector<UIWidgetPtr> made;

private:
    Size m_rootSize;
};
