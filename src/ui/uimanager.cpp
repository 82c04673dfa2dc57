// The root widget, the input owners and what the tree tells the manager.
#include "ui/uimanager.h"

#include <utility>

#include "base/core/dispatcher.h"
#include "base/core/event.h"
#include "base/core/stats.h"
#include "base/log/logger.h"
#include "base/window/platformwindow.h"
#include "lua/luainterface.h"
#include "markup/modulemanager.h"
#include "ui/uiwidget.h"

// Sets up and tears down the widget tree's root and keeps the manager's references to widgets in
// step with the tree. init makes the root and gives it both input owners; terminate lets go of
// everything. Between the two, widgets report being shown, hidden or destroyed, and the manager
// answers by queueing hover updates, handing input back to the root and ending a press or drag.
// Destroyed widgets may also be held for a while, to see whether anything else still refers to
// them.
UIManager g_ui;

namespace {

void collectLuaGarbage()
{
    // The leak check runs from queued events, so it can come up when there is no Lua state.
    if (g_lua.hasState())
        g_lua.collectGarbage();
}

// What the statistics' widget report reads of the tree.
class TreeInspector : public WidgetInspector
{
public:
    UIWidget* root() const override { return g_ui.getRootWidget().get(); }
    std::vector<UIWidget*> children(UIWidget* widget) const override
    {
        std::vector<UIWidget*> out;
        // Raw pointers take no reference, so building this list leaves the use counts in the
        // report as they were.
        for (const auto& child : widget->children())
            out.push_back(child.get());
        return out;
    }
    std::string id(UIWidget* widget) const override { return widget->getId(); }
    std::string source(UIWidget* widget) const override { return widget->getSource(); }
    long useCount(UIWidget* widget) const override { return widget->getUseCount(); }
};

TreeInspector g_treeInspector;

} // namespace

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->cssBox().position = PositionType::Relative;
    m_rootWidget->setId("root");
    m_mouseOwner = m_rootWidget;
    m_keyboardOwner = m_rootWidget;
    g_stats.setWidgetInspector(&g_treeInspector);
}

void UIManager::terminate()
{
    g_stats.setWidgetInspector(nullptr);
    // The root is destroyed while the members still refer to it and the owners are set; the
    // references are dropped only afterwards.
    if (m_rootWidget)
        m_rootWidget->destroy();
    m_mouseOwner.reset();
    m_keyboardOwner.reset();
    m_rootWidget.reset();
    m_draggingWidget.reset();
    m_hoveredWidget.reset();
    m_pressedWidget.reset();
    clearStyles();
    m_destroyedWidgets.clear();
    m_checkEvent.reset();
    m_hoveredChain.clear();
    m_pressedChain.clear();
    m_hoveredText.clear();
    // A deferred update still queued finds no root and must not leave the
    // marks set for the next init.
    m_hoverUpdateScheduled = false;
    m_hoveredTextUpdateScheduled = false;
}

bool UIManager::resize(const Size& size)
{
    if (!m_rootWidget)
        return false;
    return m_rootWidget->setRect(Rect(m_rootWidget->getRect().topLeft(), size));
}

const Size UIManager::getRootSize() const
{
    return m_rootWidget ? m_rootWidget->getSize() : Size();
}

void UIManager::updateHoveredWidget(bool now)
{
    if (m_hoverUpdateScheduled && !now)
        return;
    // An immediate run does not wait for the mark. An event already in the queue stays there and
    // runs as well.
    if (now) {
        runHoverUpdate();
        return;
    }
    m_hoverUpdateScheduled = true;
    g_dispatcher.deferEvent([this] { runHoverUpdate(); });
}

void UIManager::updateHoveredText(bool now)
{
    if (!m_hoveredWidget || (m_hoveredTextUpdateScheduled && !now))
        return;
    if (now) {
        runHoveredTextUpdate();
        return;
    }
    m_hoveredTextUpdateScheduled = true;
    g_dispatcher.deferEvent([this] { runHoveredTextUpdate(); });
}

void UIManager::requestHoverUpdates(const UIWidgetPtr& widget)
{
    // A widget away from the mouse cannot change what is under it, so it queues nothing.
    if (widget && widget->getRect().contains(g_window.getMousePosition())) {
        updateHoveredWidget(false);
        updateHoveredText(false);
    }
}

void UIManager::onWidgetShown(const UIWidgetPtr& widget) { requestHoverUpdates(widget); }
void UIManager::onWidgetHidden(const UIWidgetPtr& widget) { requestHoverUpdates(widget); }

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    std::string extra = widget->getId();
    if (const UIWidgetPtr& parent = widget->getParent())
        extra += " (" + parent->getId() + ")";
    ScopedStat stat(1, "UIManager::onWidgetDestroy", extra);

    if (m_keyboardOwner == widget)
        resetKeyboardOwner();
    if (m_mouseOwner == widget)
        resetMouseOwner();
    // Deferred, so the search for a new hovered widget happens after this call; until then
    // m_hoveredWidget still holds the destroyed one.
    if (m_hoveredWidget == widget) {
        updateHoveredWidget(false);
        updateHoveredText(false);
    }
    // Released without a click: the widget is gone, and (0, 0) is no place it was clicked.
    if (m_pressedWidget == widget)
        changePressedWidget(nullptr, Point(0, 0), false);
    if (m_draggingWidget == widget)
        changeDraggingWidget(nullptr, Point(0, 0));
    // The chains hold references of their own, which changePressedWidget does not touch.
    if (widget->isOnHtml()) {
        std::erase(m_pressedChain, widget);
        std::erase(m_hoveredChain, widget);
    }
    if (widget != m_rootWidget && m_rootWidget) {
        const bool watching = m_leakWatchQuery ? m_leakWatchQuery() : g_modules.isAutoReloadEnabled();
        if (watching)
            watchDestroyed(widget);
    }
}

void UIManager::watchDestroyed(const UIWidgetPtr& widget)
{
    m_destroyedWidgets.push_back(widget);
    // One pending check serves a whole batch: widgets destroyed while it waits just join the list.
    if (m_checkEvent && !m_checkEvent->isExecuted())
        return;
    m_checkEvent = g_dispatcher.scheduleEvent([this] {
        collectLuaGarbage();
        // The exchange empties the member, so the next batch starts afresh. Garbage is collected
        // again before counting, to let references from dead Lua objects go first.
        g_dispatcher.scheduleEvent([widgets = std::exchange(m_destroyedWidgets, {})] {
            collectLuaGarbage();
            // The list in this task holds one reference; any other is a leak.
            for (const auto& widget : widgets)
                if (const long refs = widget.use_count(); refs > 1)
                    g_logger.warning("Widget '{}' destroyed but still have {} reference(s) left", widget->getId(), refs - 1);
        }, 1);
    }, 1000);
}
