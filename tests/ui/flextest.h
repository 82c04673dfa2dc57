#pragma once
// Flex trees of widgets bound to HTML nodes, styled with the same CSS
// declarations ("name: value; ...") a page would carry.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "html/htmlnode.h"
#include "markup/qvml.h"
#include "uitest.h"

class FlexTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        frame = box(root, "display: block; width: 600px; height: 400px");
    }

    // A div under `parent` with the declarations applied through the style keys.
    UIWidgetPtr box(const UIWidgetPtr& parent, const std::string& css)
    {
        auto widget = std::make_shared<UIWidget>();
        widget->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
        parent->addChild(widget);
        std::string qvml;
        std::set<std::string> names;
        std::istringstream in(css);
        for (std::string decl; std::getline(in, decl, ';');) {
            const auto colon = decl.find(':');
            const auto first = decl.find_first_not_of(' ');
            if (colon == std::string::npos || first == std::string::npos)
                continue;
            names.insert(decl.substr(first, colon - first));
            qvml += decl.substr(first, colon - first) + ":" + decl.substr(colon + 1) + "\n";
        }
        // The initial values a style sheet gives a div, first so the case's own win.
        for (const char* name : {"display", "width", "height"})
            if (!names.contains(name))
                qvml = std::string(name) + (name[0] == 'd' ? ": block\n" : ": auto\n") + qvml;
        std::istringstream doc(qvml);
        widget->parseBaseStyle(QVMLDocument::parse(doc, "/flex.qvml"));
        return widget;
    }

    // Lays the frame out as the HTML layout update does.
    void layout() { for (const UIWidgetPtr& c : frame->getChildren()) c->updateHtmlSize(); }

    // Left, top, width and height of `w` relative to `origin`'s corner.
    static std::vector<int> rel(const UIWidgetPtr& w, const UIWidgetPtr& origin)
    {
        return {w->getX() - origin->getX(), w->getY() - origin->getY(), w->getWidth(), w->getHeight()};
    }

    UIWidgetPtr frame;
};
