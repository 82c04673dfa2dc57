// The update protocol every layout runs through.
#include "ui/uilayout.h"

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
    m_updating = true;
    internalUpdate();
    owner->onLayoutUpdate();
    m_updating = false;
}

void UILayout::updateLater()
{
    if (m_updateDisabled != 0 || m_updateScheduled || !m_parentWidget)
        return;
    g_dispatcher.deferEvent([self = sharedFromThis<UILayout>()] {
        self->m_updateScheduled = false;
        self->update();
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
