#include "html/htmlwidgets.h"

#include "markup/qvml.h"
#include "ui/uiconst.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

std::string htmlStyleNameFor(const HtmlNode& node)
{
    const std::string& tag = node.getTag();
    if (tag == "select")
        return "QtComboBox";
    if (tag == "hr")
        return "HorizontalSeparator";
    if (tag == "textarea")
        return "MultilineTextEdit";
    if (tag == "input") {
        const std::string type = node.getAttribute("type");
        return type == "checkbox" || type == "radio" ? "QtCheckBox" : "TextEdit";
    }
    return tag;
}

namespace {

UIWidgetPtr createFor(const HtmlNode& node, const UIWidgetPtr& parent)
{
    std::string styleName = g_ui.getStyleName(htmlStyleNameFor(node));
    if (styleName.empty())
        styleName = "UIHTML";
    // Not g_ui.createWidget: its failure must end the build, not be logged away.
    return g_ui.createWidgetFromQVML(QVMLNode::create(styleName), parent);
}

} // namespace

UIWidgetPtr createWidgetFromNode(const HtmlNodePtr& nodeRef, const UIWidgetPtr& parentRef, uint32_t documentId,
                                 const std::string& moduleName, std::vector<UIWidgetPtr>& created)
{
    // Lua hooks below may destroy the parent or take the node out of the tree
    // that owns it: keep both alive for this walk.
    const HtmlNodePtr node = nodeRef;
    const UIWidgetPtr parent = parentRef;
    if (!node->handleForAndOption(parent, moduleName))
        return nullptr;
    if (node->getType() == HtmlNode::Comment || node->getType() == HtmlNode::Declaration)
        return nullptr;
    if (parent && parent->isDestroyed())
        return nullptr;

    const UIWidgetPtr widget = createFor(*node, parent);
    // Destroyed by its own creation hooks: linking it now would make a pair nothing ends.
    if (!widget || widget->isDestroyed())
        return nullptr;
    created.push_back(widget);
    node->setWidget(widget);
    widget->setHtmlNode(node);
    widget->setHtmlDocumentId(documentId);
    widget->assignHtmlId();

    if (node->getType() == HtmlNode::Text) {
        widget->setTextAlign(Fw::AlignTopLeft);
        widget->setFocusable(false);
        widget->setPhantom(true);
        if (node->isExpression())
            node->setAttribute("*text", node->getText());
    }

    const HtmlNodeList children = node->getChildren();
    for (const HtmlNodePtr& child : children) {
        if (widget->isDestroyed())
            break;
        // Taken out of this node by a hook meanwhile: no longer ours to build.
        if (child->getParent() != node)
            continue;
        createWidgetFromNode(child, widget, documentId, moduleName, created);
    }
    return widget;
}
