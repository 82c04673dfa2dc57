// The update protocol every layout runs through.
#include "ui/uilayout.h"

#include <utility>

#include "base/core/dispatcher.h"
#include "lua/luacallfield.h"
#include "ui/uiwidget.h"

void UILayout::update()
{
    if (!m_parentWidget || m_updateDisabled != 0)
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    // The owner may drop this layout from inside the pass.
    const auto self = sharedFromThis<UILayout>();
    const UIWidgetPtr owner = m_parentWidget;
    const bool wasScheduled = m_updateScheduled;
    m_updating = true;
    m_cycleFound = false;
    {
        // A pass that throws (a script error raised through it) must not stay
        // marked: each later request would defer itself again for ever.
        struct EndOfPass
        {
            bool& updating;
            ~EndOfPass() { updating = false; }
        } end{m_updating};
        internalUpdate();
        owner->onLayoutUpdate();
    }
    if (!m_cycleFound || !m_updateScheduled || wasScheduled)
        m_cycleReruns = 0;
    else if (++m_cycleReruns >= MAX_CYCLE_RERUNS) {
        m_cycleReruns = 0;
        m_skipScheduled = true;
    }
}

void UILayout::updateLater()
{
    if (m_updateDisabled != 0 || !m_parentWidget)
        return;
    if (m_updateScheduled) {
        if (!m_updating)
            m_skipScheduled = false; // asked from outside the pass: it runs
        return;
    }
    // One small entry per layout and pass, no event of its own.
    g_dispatcher.deferCall(sharedFromThis<UILayout>(), [](LuaObject& target) {
        auto& self = static_cast<UILayout&>(target);
        self.m_updateScheduled = false;
        if (std::exchange(self.m_skipScheduled, false))
            return;
        self.update();
    });
    m_updateScheduled = true;
}

void UILayout::applyStyle(const QVMLNodePtr&) {}

void UILayout::disableUpdates()
{
    if (m_updateDisabled < UINT8_MAX)
        ++m_updateDisabled;
}

void UILayout::enableUpdates()
{
    if (m_updateDisabled > 0)
        --m_updateDisabled;
}

void UILayout::deferFitResize(int extent, bool horizontal)
{
    g_dispatcher.deferEvent([owner = m_parentWidget, extent, horizontal] {
        Rect rect = owner->getRect();
        if (horizontal)
            rect.setWidth(extent);
        else
            rect.setHeight(extent);
        owner->setRect(rect);
    });
}

UILayout::PassChildren::PassChildren(UILayout& layout, const UIWidget& owner, bool reversed) : m_layout(layout)
{
    // A pass run from inside another of the same layout finds the room taken
    // and makes its own.
    m_list.swap(layout.m_passChildren);
    const UIWidgetList& children = owner.children();
    if (reversed)
        m_list.assign(children.rbegin(), children.rend());
    else
        m_list.assign(children.begin(), children.end());
}

UILayout::PassChildren::~PassChildren()
{
    m_list.clear();
    if (m_list.capacity() > m_layout.m_passChildren.capacity())
        m_list.swap(m_layout.m_passChildren);
}
