/*
 * Each test gets a fresh Lua environment and UI manager, a root widget and an empty call log.
 * build() turns HTML into widgets in two passes, creation and then binding, and both passes call
 * the Lua hooks, which log their arguments in the Lua table `calls`. Tests set the Lua global
 * `action` or replace hooks through run() before building, then compare calls(), createdIds() and
 * byId() with what they expect. `created` and `groups` carry over from one build() to the next
 * within a test.
 */
#pragma once
// Widgets built from HTML through a Lua module of our own: "UIHTML",
// UIRadioGroup.create and a recording handler on every hook field. A hook
// can be told to destroy its widget, the widget's parent, or take the
// widget's node out of its tree, once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/css.h"
#include "html/htmlbind.h"
#include "html/htmlparser.h"
#include "html/htmlwidgets.h"
#include "html/stylecascade.h"
#include "lua/luabinder.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// rec() joins its arguments with '|', so addWidget on group1 with r1 logs "addWidget|group1|r1";
// select('#', ...) counts nil arguments too, which a plain # would not do reliably. Hooks log
// before they act, because the widget may be gone afterwards. act() clears `action` before it
// destroys anything, so a hook reached again from inside that destruction finds nothing armed. The
// finish hook sorts its keys since pairs() has no fixed order.
inline constexpr std::string_view kHtmlTestModule = R"(
calls = {}
action = nil
function rec(...)
  local t = {}
  for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
  calls[#calls + 1] = table.concat(t, '|')
end
-- Runs the armed action once, when field is called on a widget.
local function act(field, widget, argument)
  if not action or action.field ~= field then return end
  local what = action.what
  action = nil
  local target = widget
  if what == 'argument' then target = argument end
  if what == 'parent' then target = widget:getParent() end
  if what == 'argumentParent' then target = argument:getParent() end
  if what == 'node' then removeNodeOf(widget) else target:destroy() end
end
UIHTML = {}
function UIHTML.create() return UIWidget.create() end
UIRadioGroup = {}
groupCount = 0
function UIRadioGroup.create()
  groupCount = groupCount + 1
  local group = UIWidget.create()
  group:setId('group' .. groupCount)
  rec('create', group:getId())
  return group
end
function UIWidget:addWidget(w) rec('addWidget', self:getId(), w:getId()) act('addWidget', self, w) end
function UIWidget:__childFor(...) rec('__childFor', self:getId(), ...) act('__childFor', self) end
function UIWidget:addOptionFromHtml(...) rec('addOptionFromHtml', self:getId(), ...) act('addOptionFromHtml', self) end
function UIWidget:__applyOrBindHtmlAttribute(name, value, inherited, module)
  rec('attr', self:getId(), name, value, inherited, module)
  act('__applyOrBindHtmlAttribute', self)
end
function UIWidget:__onHtmlProcessFinished(sources)
  local keys = {}
  for k, v in pairs(sources) do keys[#keys + 1] = k .. '=' .. v end
  table.sort(keys)
  rec('finished', self:getId(), table.concat(keys, ','))
end
)";

class HtmlWidgetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The bindings must come before the module: it adds functions to the UIWidget table, and
        // indexing a missing global would raise a Lua error.
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.bindStaticFunction<UIWidget>("create", luabinder::create<UIWidget>);
        g_lua.bindClassMethod<UIWidget, &UIWidget::getId>("getId");
        g_lua.bindClassMethod<UIWidget, &UIWidget::setId>("setId");
        g_lua.bindClassMethod<UIWidget, &UIWidget::getParent>("getParent");
        g_lua.bindClassMethod<UIWidget, &UIWidget::destroy>("destroy");
        g_lua.bindGlobalFunction("removeNodeOf", [](const UIWidgetPtr& widget) {
            if (widget && widget->getHtmlNode())
                widget->getHtmlNode()->remove();
        });
        run(kHtmlTestModule);
        g_ui.init();
        root = g_ui.getRootWidget();
        // Styles named after the classes and tags that the tests expect; a tag without a style
        // falls back to UIHTML.
        declare("TextEdit < UIHTML\nQtCheckBox < UIHTML\nQtComboBox < UIHTML\nMultilineTextEdit < UIHTML\n"
                "HorizontalSeparator < UIHTML\nCheckBox < UIHTML\nspan < UIHTML\n");
    }
    void TearDown() override
    {
        // The module makes group widgets without a parent, so ending the widget tree would not
        // reach them.
        dropGroups();
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_ui.clearStyles();
        g_lua.terminate();
    }

    void dropGroups()
    {
        // A test may already have destroyed a group itself, hence the check.
        for (const auto& [name, group] : groups)
            if (!group->isDestroyed())
                group->destroy();
        groups.clear();
    }
    static void run(std::string_view code)
    {
        // A Lua error is reported as a test failure and does not leave this function, so the test
        // goes on. The '=' in the chunk name makes Lua show "test" as it stands in messages.
        try {
            g_lua.runBuffer(code, "=test");
        } catch (const stdext::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    static std::string eval(std::string_view expression)
    {
        // tostring is pushed first and waits under the chunk: the first call leaves the
        // expression's value above it, the second passes that value to it.
        g_lua.getGlobal("tostring");
        g_lua.loadBuffer("return " + std::string(expression), "=eval");
        g_lua.safeCall(0, 1);
        g_lua.safeCall(1, 1);
        return g_lua.popString();
    }
    static std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        // An empty log gives an empty string and so no entries. A logged argument with a newline
        // in it would come back as two entries.
        std::istringstream in(eval("table.concat(calls, '\\n')"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    static void declare(const std::string& text)
    {
        std::istringstream in(text);
        for (const QVMLNodePtr& node : QVMLDocument::parse(in, "(test)")->children())
            g_ui.importStyleNode(node);
    }

    // Builds the children of the html element under the root widget, then
    // applies the sheet and binds every widget still alive, as a document build does.
    void build(std::string_view html, std::string_view sheet = {})
    {
        document = parseHtml(html);
        const HtmlNodePtr htmlElement = document->querySelector("html");
        // On failure this returns from build() only; the calling test carries on with what
        // `created` holds.
        ASSERT_TRUE(htmlElement);
        // A copy: hooks may take nodes out of the html element meanwhile.
        const HtmlNodeList top = htmlElement->getChildren();
        for (const HtmlNodePtr& child : top)
            if (child->getParent() == htmlElement)
                createWidgetFromNode(child, root, 7, "mod", created);
        if (!sheet.empty())
            applyStyleSheet(document, css::parse(sheet));
        // Checked just before each binding, since a hook run for an earlier widget may have
        // destroyed this one.
        for (const UIWidgetPtr& widget : created)
            if (!widget->isDestroyed())
                bindNodeToWidget(widget, widget->getHtmlNode(), groups, "mod");
    }
    std::vector<std::string> createdIds() const
    {
        // The tag and id are joined, as in "div#a"; a text node has no tag and gives "#" and its
        // id. A missing node link is what marks a widget as destroyed here.
        std::vector<std::string> ids;
        for (const UIWidgetPtr& widget : created)
            ids.push_back(widget->getHtmlNode() ? widget->getHtmlNode()->getTag() + "#" + widget->getId() : "(destroyed)");
        return ids;
    }
    // The first match in creation order wins. A miss fails the test but still returns null, so the
    // caller must not rely on the result.
    UIWidgetPtr byId(const std::string& id) const
    {
        for (const UIWidgetPtr& widget : created)
            if (widget->getId() == id)
                return widget;
        ADD_FAILURE() << "no widget " << id;
        return nullptr;
    }

    UIWidgetPtr root;
    HtmlNodePtr document;
    // Owning pointers, so that a widget destroyed by a hook can still be asked about.
    std::vector<UIWidgetPtr> created;
    HtmlRadioGroups groups;
};
