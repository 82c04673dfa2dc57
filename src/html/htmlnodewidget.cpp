// The places where the tree calls into its widget; tree-only builds (the
// fuzzer) leave this file out.
#include "html/htmlnode.h"
#include "lua/luacallfield.h"
#include "ui/uiwidget.h"

void HtmlNode::reassignWidgetHtmlId()
{
    m_widget->assignHtmlId();
}

bool HtmlNode::handleForAndOption(const UIWidgetPtr& parentWidget, const std::string& moduleName)
{
    if (!parentWidget || !parentWidget->getHtmlNode())
        return true;
    // The hooks may destroy the parent or drop this node from its tree.
    const HtmlNodePtr self = shared_from_this();
    const UIWidgetPtr parent = parentWidget;
    const std::string loop = getAttribute("*for");
    if (loop.empty()) {
        if (parent->getHtmlNode()->getTag() != "select")
            return true;
        if (!parent->isDestroyed())
            parent->callLuaField("addOptionFromHtml", textContent(), getAttribute("value"));
        return false;
    }
    const std::string finished = getAttribute("*for-finished");
    removeAttribute("*for");
    removeAttribute("*for-finished");
    const int childCount = static_cast<int>(parent->getChildCount());
    if (!parent->isDestroyed())
        parent->callLuaField("__childFor", moduleName, loop, outerHTML(), childCount, finished);
    return false;
}

void HtmlNode::joinRadioGroup(HtmlRadioGroups& radioGroups)
{
    const std::string name = getAttribute("name");
    if (name.empty() || !m_widget)
        return;
    const UIWidgetPtr widget = m_widget;
    UIWidgetPtr group;
    if (const auto it = radioGroups.find(name); it != radioGroups.end())
        group = it->second;
    else {
        // No group is remembered for an empty answer: the next input of the name asks again.
        group = g_lua.callGlobalField<UIWidgetPtr>("UIRadioGroup", "create");
        if (!group)
            return;
        radioGroups[name] = group;
    }
    if (!group->isDestroyed() && !widget->isDestroyed())
        group->callLuaField("addWidget", widget);
}
