#pragma once
// A widget manager with its root at a given size, for widget trees bound to
// HTML nodes and laid out by the deferred HTML batch. Widgets the test makes
// go into `made`: their nodes are let go before the manager ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/stdext/geometry.h"
#include "html/htmllayout.h"
#include "html/htmlnode.h"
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

    // A widget bound to a div node (unless `onHtml` is false), its CSS
    // display stored directly so that nothing is scheduled by the set-up.
    UIWidgetPtr makeBox(const UIWidgetPtr& parent, const std::string& id, DisplayType display, int width,
                        int height, bool onHtml)
    {
        auto w = std::make_shared<UIWidget>();
        if (onHtml)
            w->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
        w->setId(id);
        w->cssBox().display = display;
        w->resize(width, height);
        if (parent)
            parent->addChild(w);
        made.push_back(w);
        return w;
    }

    UIWidgetPtr root;
    std::vector<UIWidgetPtr> made;

private:
    Size m_rootSize;
};
