#pragma once
// A parsed document whose elements get a widget and an HTML id by hand, as
// the widget builder will give them; the node/widget pairs are unhooked at
// the end so that they do not keep each other alive.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "html/htmlparser.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

struct BoundDocument
{
    HtmlNodePtr root;
    std::vector<HtmlNodePtr> elements; // pre-order, the parse root not counted

    explicit BoundDocument(std::string_view html) : root(parseHtml(html))
    {
        collect(root);
        for (const HtmlNodePtr& node : elements) {
            auto widget = std::make_shared<UIWidget>();
            widget->setHtmlNode(node);
            node->setWidget(widget);
            widget->assignHtmlId();
        }
    }
    ~BoundDocument()
    {
        for (const HtmlNodePtr& node : elements)
            if (node->getWidget()) {
                node->getWidget()->setHtmlNode(nullptr);
                node->setWidget(nullptr);
            }
    }
    BoundDocument(const BoundDocument&) = delete;
    BoundDocument& operator=(const BoundDocument&) = delete;

    const HtmlNodePtr& byId(std::string_view id) const
    {
        for (const HtmlNodePtr& node : elements)
            if (node->getAttribute("id") == id)
                return node;
        throw std::runtime_error("no element " + std::string(id));
    }
    std::string htmlId(std::string_view id) const { return byId(id)->getWidget()->getHtmlId(); }

private:
    void collect(const HtmlNodePtr& node)
    {
        for (const HtmlNodePtr& child : node->getChildren())
            if (child->getType() == HtmlNode::Element) {
                elements.push_back(child);
                collect(child);
            }
    }
};

// Widgets call their Lua fields when their id changes: a Lua state for each test.
class WithLua : public testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
    }
    void TearDown() override { g_lua.terminate(); }
};
