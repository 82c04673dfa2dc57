#pragma once
// The base of every layout: the object a widget owns to place its children.
// One rule for every layout: update() lays out now (or, when a pass is already
// running further up the stack, once later), updateLater() queues at most one
// deferred pass, and while updates are disabled both requests are dropped, so
// whoever enables them again calls update() itself.
#include <cstdint>
#include <vector>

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
    // Called by a pass that met a cycle of hooks. Such passes may still
    // settle (HTML runs hooked both ways do), but one that never does would
    // re-run for ever within one poll: after a bound, the re-run its own
    // moves ask for is dropped.
    void noteCycle() { m_cycleFound = true; }
    static constexpr uint16_t MAX_CYCLE_RERUNS = 64;

    // The owner's children as a pass starts (a placed child's handlers may
    // change the list), copied into room the layout keeps between passes.
    class PassChildren
    {
    public:
        PassChildren(UILayout& layout, const UIWidget& owner, bool reversed);
        ~PassChildren();
        PassChildren(const PassChildren&) = delete;
        PassChildren& operator=(const PassChildren&) = delete;
        std::vector<UIWidgetPtr>::const_iterator begin() const { return m_list.begin(); }
        std::vector<UIWidgetPtr>::const_iterator end() const { return m_list.end(); }
        std::size_t size() const { return m_list.size(); }

    private:
        UILayout& m_layout;
        std::vector<UIWidgetPtr> m_list;
    };

private:
    uint8_t m_updateDisabled = 0;
    bool m_updating = false;
    bool m_updateScheduled = false;
    bool m_cycleFound = false;
    bool m_skipScheduled = false;
    uint16_t m_cycleReruns = 0;
    UIWidgetPtr m_parentWidget;
    std::vector<UIWidgetPtr> m_passChildren; // PassChildren's room, empty between passes
};
