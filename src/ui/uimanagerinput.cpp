// Input routing and the pressed, dragging and hovered widgets. Routing of
// window events and the hover pass come with the input issue; what is here
// keeps the manager's pointers sound when widgets go away.
#include "ui/uimanager.h"

#include "ui/uiwidget.h"

void UIManager::render(DrawPoolType) {}
void UIManager::handleInputEvent(const InputEvent&) {}

void UIManager::runHoverUpdate()
{
    if (!m_rootWidget)
        return;
    m_hoverUpdateScheduled = false;
    // A hovered widget that was destroyed or left the tree drops the hover.
    if (m_hoveredWidget && (m_hoveredWidget->isDestroyed() || m_hoveredWidget->getRootParent() != m_rootWidget)) {
        const UIWidgetPtr old = std::move(m_hoveredWidget);
        old->updateState(Fw::HoverState);
        old->onHoverChange(false);
    }
}

void UIManager::runHoveredTextUpdate()
{
    m_hoveredTextUpdateScheduled = false;
}

void UIManager::changePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& mousePos, bool fireClicks)
{
    const UIWidgetPtr oldPressedWidget = m_pressedWidget;
    m_pressedWidget = newPressedWidget;
    if (fireClicks && oldPressedWidget && !oldPressedWidget->isDisabled() && oldPressedWidget->getRect().contains(mousePos))
        oldPressedWidget->onClick(mousePos);
    if (newPressedWidget)
        newPressedWidget->updateState(Fw::PressedState);
    if (oldPressedWidget)
        oldPressedWidget->updateState(Fw::PressedState);
}

void UIManager::changePressedWidgets(const UIWidgetList& chain, const Point& mousePos, bool fireClicks)
{
    const UIWidgetList oldChain = std::move(m_pressedChain);
    m_pressedChain = chain;
    m_pressedWidget = chain.empty() ? nullptr : chain.front();
    for (const auto& widget : m_pressedChain)
        if (!widget->isDisabled())
            widget->updateState(Fw::PressedState, true);
    for (auto it = oldChain.rbegin(); it != oldChain.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        if (fireClicks && !widget->isDisabled() && widget->getRect().contains(mousePos))
            widget->onClick(mousePos);
        widget->updateState(Fw::PressedState, false);
    }
}

bool UIManager::changeDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& mousePos)
{
    const UIWidgetPtr oldDragging = std::move(m_draggingWidget);
    m_draggingWidget.reset();
    bool result = false;
    if (oldDragging) {
        UIWidgetPtr dropTarget;
        if (mousePos != Point(0, 0) && m_rootWidget) {
            for (const auto& widget : m_rootWidget->recursiveGetChildrenByPos(mousePos))
                if (widget->onDrop(oldDragging, mousePos)) {
                    dropTarget = widget;
                    break;
                }
        }
        result = oldDragging->onDragLeave(dropTarget, mousePos);
        oldDragging->updateState(Fw::DraggingState);
    }
    if (draggingWidget && draggingWidget->onDragEnter(mousePos)) {
        m_draggingWidget = draggingWidget;
        draggingWidget->updateState(Fw::DraggingState);
        result = true;
    }
    return result;
}
