#pragma once
// The base of every layout: the object a widget owns to place its children.
// One rule for every layout: update() lays out now (or, when a pass is already
// running further up the stack, once later), updateLater() queues at most one
// deferred pass, and while updates are disabled both requests are dropped, so
// whoever enables them again calls update() itself.
#include <cstdint>

#include "base/core/luaobject.h"
#include "ui/declarations.h"

class UILayout : public LuaObject
{
public:
    explicit UILayout(UIWidgetPtr parentWidget) : m_parentWidget(std::move(parentWidget)) {}
    ~UILayout() override = default;

    void update();
    void updateLater();

    virtual void applyStyle(const QVMLNodePtr& styleNode);
    virtual void addWidget(const UIWidgetPtr&) {}
    virtual void removeWidget(const UIWidgetPtr&) {}
    virtual bool isUIAnchorLayout() { return false; }
    virtual bool isUIBoxLayout() { return false; }
    virtual bool isUIHorizontalLayout() { return false; }
    virtual bool isUIVerticalLayout() { return false; }
    virtual bool isUIGridLayout() { return false; }

    // Nesting counter; saturates instead of wrapping, so 256 disables never
    // read as none.
    void disableUpdates();
    void enableUpdates();
    bool isUpdateDisabled() const { return m_updateDisabled != 0; }
    bool isUpdating() const { return m_updating; }
    bool isUpdateScheduled() const { return m_updateScheduled; }
    void setParent(UIWidgetPtr parentWidget) { m_parentWidget = std::move(parentWidget); }
    const UIWidgetPtr& getParentWidget() const { return m_parentWidget; }

protected:
    // Places the children; true when some child rectangle changed.
    virtual bool internalUpdate() { return false; }
    // Resizes the owner later (never inside a pass): height, or width when
    // `horizontal`, to `extent`, top-left corner kept.
    void deferFitResize(int extent, bool horizontal);

private:
    uint8_t m_updateDisabled = 0;
    bool m_updating = false;
    bool m_updateScheduled = false;
    UIWidgetPtr m_parentWidget;
};
