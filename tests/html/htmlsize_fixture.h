#pragma once
// Widget trees bound to HTML nodes and styled with CSS declarations through
// the widget's own style keys, laid out by the deferred HTML batch.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/htmllayout.h"
#include "html/htmlnode.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uiconst.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "htmltree_fixture.h"

class HtmlSizeTest : public HtmlTreeTest
{
protected:
    HtmlSizeTest() : HtmlTreeTest(Size(1600, 1200)) {}

    // An element under parent with "name: value; ..." applied as style keys.
    // Display defaults to block and width/height to auto, as for a div.
    UIWidgetPtr box(const UIWidgetPtr& parent, const std::string& css, const std::string& tag = "div")
    {
        auto widget = std::make_shared<UIWidget>();
        auto node = std::make_shared<HtmlNode>(HtmlNode::Element, tag);
        widget->setHtmlNode(node);
        made.push_back(widget);
        parent->addChild(widget);
        // The display first (an automatic width is stored by the display it
        // meets), then the initial width and height, then the case's own.
        std::string display = "display: block\n", sizes, own;
        std::set<std::string> names;
        std::istringstream in(css);
        for (std::string decl; std::getline(in, decl, ';');) {
            const auto colon = decl.find(':');
            const auto first = decl.find_first_not_of(' ');
            if (colon == std::string::npos || first == std::string::npos)
                continue;
            std::string name = decl.substr(first, colon - first);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            names.insert(name);
            const std::string line = name + ":" + decl.substr(colon + 1) + "\n";
            (name == "display" ? display : own) = name == "display" ? line : own + line;
        }
        for (const char* name : {"width", "height"})
            if (!names.contains(name))
                sizes += std::string(name) + ": auto\n";
        const std::string qvml = display + sizes + own;
        std::istringstream doc(qvml);
        widget->parseBaseStyle(QVMLDocument::parse(doc, "/size.qvml"));
        return widget;
    }

    // Every widget's size task in tree order, as after a document build, and
    // the batches that follow, as the logic thread's loop runs them.
    void settle()
    {
        for (const UIWidgetPtr& w : made)
            if (!w->isDestroyed())
                w->scheduleHtmlTask(HtmlTask::flexRefresh);
        drain();
    }
    static void drain()
    {
        for (int i = 0; i < 8 && isHtmlBatchScheduled(); ++i)
            g_dispatcher.poll();
        g_dispatcher.poll();
    }

    // Every widget's size task again, in tree order; returns the widgets
    // whose rectangle or margins changed.
    std::vector<std::string> rerun()
    {
        auto snapshot = [this] {
            std::vector<std::vector<int>> s;
            for (const UIWidgetPtr& w : made)
                s.push_back({w->getX(), w->getY(), w->getWidth(), w->getHeight(), w->getMarginTop(),
                             w->getMarginRight(), w->getMarginBottom(), w->getMarginLeft()});
            return s;
        };
        const auto before = snapshot();
        settle();
        const auto after = snapshot();
        std::vector<std::string> changed;
        for (size_t i = 0; i < made.size(); ++i)
            if (before[i] != after[i])
                changed.push_back("widget " + std::to_string(i));
        return changed;
    }

};
