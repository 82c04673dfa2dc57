// Input routing and the pressed, dragging and hovered widgets.
#include "ui/uimanager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/window/inputevent.h"
#include "base/window/platformwindow.h"
#include "ui/uiwidget.h"

namespace {

// Offers the event to each target in turn until one takes it.
template<typename Handler>
void offer(const UIWidgetList& targets, Handler&& handler)
{
    for (const auto& widget : targets)
        if (handler(widget))
            return;
}

} // namespace

void UIManager::handleInputEvent(const InputEvent& event)
{
    // init sets both input owners together with the root and terminate drops them with it, so this
    // test also covers the owner calls below.
    if (!m_rootWidget)
        return;
    const Point& pos = event.mousePosition;
    UIWidgetList targets;
    switch (event.type) {
    case Fw::KeyTextInputEvent:
        // Key events go to the keyboard owner alone, which routes them further; only mouse events
        // fill the target list.
        m_keyboardOwner->routeKeyText(event.keyText);
        break;
    case Fw::KeyDownInputEvent:
        m_keyboardOwner->routeKeyDown(event.keyCode, int(event.keyboardModifiers));
        break;
    case Fw::KeyPressInputEvent:
        m_keyboardOwner->routeKeyPress(event.keyCode, int(event.keyboardModifiers), event.heldMillis);
        break;
    case Fw::KeyUpInputEvent:
        m_keyboardOwner->routeKeyUp(event.keyCode, int(event.keyboardModifiers));
        break;
    case Fw::MousePressInputEvent:
        handleMousePress(event, targets);
        break;
    case Fw::MouseReleaseInputEvent:
        handleMouseRelease(event, targets);
        break;
    case Fw::MouseMoveInputEvent:
        handleMouseMove(event, targets);
        break;
    case Fw::MouseWheelInputEvent: {
        // From the root even while a widget holds the mouse.
        const UIWidgetPtr root = m_rootWidget;
        root->collectMouseTargets(pos, targets, false);
        const auto direction = static_cast<Fw::MouseWheelDirection>(event.wheelDirection);
        offer(targets, [&](const UIWidgetPtr& w) { return w->onMouseWheel(pos, direction); });
        break;
    }
    default:
        break;
    }
}

void UIManager::handleMousePress(const InputEvent& event, UIWidgetList& targets)
{
    const Point& pos = event.mousePosition;
    const auto button = static_cast<Fw::MouseButton>(event.mouseButton);
    // A local reference, because a handler called further down may change the mouse owner.
    const UIWidgetPtr owner = m_mouseOwner;
    // Collected before the pressed widget changes, since that change can run a click handler of
    // the previously pressed widget.
    owner->collectMouseTargets(pos, targets, false);
    if (button == Fw::MouseLeftButton && !owner->isHidden()) {
        UIWidgetPtr target = owner->recursiveGetChildByPos(pos, false);
        if (!target) {
            changePressedWidget(nullptr, pos, true);
        } else {
            // Read before the reset below, because it still has to choose between the single
            // widget and the chain when the target is disabled.
            const bool onHtml = target->isOnHtml();
            // A disabled target cannot become pressed, but the change still goes ahead with
            // nothing in its place, so the previous press ends.
            if (target->isDisabled())
                target.reset();
            if (!onHtml)
                changePressedWidget(target, pos, true);
            else
                changePressedWidgets(target ? targets : UIWidgetList(), pos, true);
        }
    }
    // Focus comes before the offer: a widget that then declines the press has already been
    // focused, and the next in line is focused in turn.
    offer(targets, [&](const UIWidgetPtr& w) {
        w->focusWithAncestors();
        return w->onMousePress(pos, button);
    });
}

void UIManager::handleMouseRelease(const InputEvent& event, UIWidgetList& targets)
{
    const Point& pos = event.mousePosition;
    const auto button = static_cast<Fw::MouseButton>(event.mouseButton);
    // Only the left button ends a drag. The value is what the dragged widget's onDragLeave
    // returned; when false, the release goes on like an ordinary one.
    const bool dropped = m_draggingWidget && button == Fw::MouseLeftButton && changeDraggingWidget(nullptr, pos);
    if (!dropped) {
        const UIWidgetPtr owner = m_mouseOwner;
        owner->collectMouseTargets(pos, targets, false);
        // The widget that took the press sees the release first, even off it.
        if (const UIWidgetPtr pressed = m_pressedWidget) {
            // Erased first so that the pressed widget is not offered the same release twice when
            // it also lies under the mouse.
            std::erase(targets, pressed);
            targets.insert(targets.begin(), pressed);
        }
        offer(targets, [&](const UIWidgetPtr& w) { return w->onMouseRelease(pos, button); });
    }
    // Tested afresh, because a release handler may have changed the pressed widget. After an
    // accepted drop no click is fired.
    if (m_pressedWidget && button == Fw::MouseLeftButton) {
        if (!m_pressedWidget->isOnHtml())
            changePressedWidget(nullptr, pos, !dropped);
        else
            changePressedWidgets({}, pos, !dropped);
    }
}

void UIManager::handleMouseMove(const InputEvent& event, UIWidgetList& targets)
{
    const Point& pos = event.mousePosition;
    const Point& moved = event.mouseDelta;
    if (m_pressedWidget && m_pressedWidget->isDraggable() && m_draggingWidget != m_pressedWidget) {
        // Measured from the click, not from the previous move, so slow movement adds up. An offset
        // of (3, 2) is about 3.6 and starts nothing; (3, 3) is about 4.2 and starts the drag,
        // which is given the position before this move.
        const Point delta = m_pressedWidget->getLastClickPosition() - pos;
        const float dx = float(delta.x), dy = float(delta.y);
        if (std::sqrt(dx * dx + dy * dy) >= 4.0f)
            changeDraggingWidget(m_pressedWidget, pos - moved);
    }
    // Run at once, so the handlers below already see the widget and text now under the mouse.
    updateHoveredWidget(true);
    updateHoveredText(true);
    // The dragged widget comes first, then the pressed one, then those collected from the mouse
    // owner; the first to return true ends the routing.
    if (const UIWidgetPtr dragging = m_draggingWidget; dragging && dragging->onDragMove(pos, moved))
        return;
    if (const UIWidgetPtr pressed = m_pressedWidget; pressed && pressed->onMouseMove(pos, moved))
        return;
    const UIWidgetPtr owner = m_mouseOwner;
    owner->collectMouseMoveTargets(pos, moved, targets);
    offer(targets, [&](const UIWidgetPtr& w) { return w->onMouseMove(pos, moved); });
}

void UIManager::runHoverUpdate()
{
    // A queued update can run after terminate, when there is no root left to search.
    if (!m_rootWidget)
        return;
    m_hoverUpdateScheduled = false;
    const Point point = g_window.getMousePosition();
    UIWidgetPtr candidate = m_rootWidget->recursiveGetChildByPos(point, false);
    // Done before the disabled test, because the chain is refreshed even when the widget found is
    // disabled.
    if (candidate && candidate->isOnHtml())
        updateHoveredChain(point);
    if (candidate && candidate->isDisabled())
        candidate.reset();
    if (candidate == m_hoveredWidget)
        return;
    // Stored before the callbacks, so a handler that asks for the hovered widget gets the new one.
    // The old widget is told first, then the new.
    const UIWidgetPtr old = std::exchange(m_hoveredWidget, candidate);
    if (old) {
        old->updateState(Fw::HoverState, false);
        old->onHoverChange(false);
        if (old->hasEventListener(Fw::EventTextHover) && !m_hoveredText.empty()) {
            old->onTextHoverChange(m_hoveredText, false);
            m_hoveredText.clear();
        }
    }
    if (candidate) {
        candidate->updateState(Fw::HoverState, true);
        candidate->onHoverChange(true);
    }
}

void UIManager::updateHoveredChain(const Point& point)
{
    UIWidgetList chain;
    const UIWidgetPtr owner = m_mouseOwner;
    owner->collectMouseTargets(point, chain, false);
    const auto has = [](const UIWidgetList& list, const UIWidgetPtr& w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    // The loops below walk local lists, because a handler may destroy a widget and so erase it
    // from m_hoveredChain. Going from A, B, C to B, C, D, only A is told it was left and only D,
    // if enabled, that it was entered.
    const UIWidgetList old = std::exchange(m_hoveredChain, chain);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        if (!has(chain, *it)) {
            (*it)->updateState(Fw::HoverState, false);
            (*it)->onHoverChange(false);
        }
    for (const auto& widget : chain)
        if (!widget->isDisabled() && !has(old, widget)) {
            widget->updateState(Fw::HoverState, true);
            widget->onHoverChange(true);
        }
}

void UIManager::runHoveredTextUpdate()
{
    if (!m_rootWidget || !m_hoveredWidget)
        return;
    m_hoveredTextUpdateScheduled = false;
    const UIWidgetPtr widget = m_hoveredWidget;
    if (!widget->hasEventListener(Fw::EventTextHover))
        return;
    std::string text = widget->getTextByPos(g_window.getMousePosition());
    if (text == m_hoveredText)
        return;
    // Replaced before the callbacks. Going from one text to another reports the old with false,
    // then the new with true; an empty text on either side is not reported.
    const std::string previous = std::exchange(m_hoveredText, std::move(text));
    if (!previous.empty())
        widget->onTextHoverChange(previous, false);
    if (!m_hoveredText.empty())
        widget->onTextHoverChange(m_hoveredText, true);
}

void UIManager::changePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& mousePos, bool fireClicks)
{
    const UIWidgetPtr oldPressedWidget = m_pressedWidget;
    m_pressedWidget = newPressedWidget;
    // A click needs the old widget to be enabled and the position to lie within it, so letting go
    // elsewhere only ends the press. The new pressed widget is already stored when onClick runs.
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
    // Walks a copy, since a state change may lead to a widget being destroyed, which erases it
    // from m_pressedChain.
    for (const auto& widget : UIWidgetList(m_pressedChain))
        if (!widget->isDisabled())
            widget->updateState(Fw::PressedState, true);
    for (auto it = oldChain.rbegin(); it != oldChain.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        // onClick reaches every old widget that passes this test; none of them can stop it for the
        // rest.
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
        // Point (0, 0) marks a drag ended without a drop, as onWidgetDestroy does; onDragLeave
        // then gets a null target.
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
    // The widget may refuse the drag. Nothing is stored then, so handleMouseMove asks again on the
    // next move that is far enough from the click.
    if (draggingWidget && draggingWidget->onDragEnter(mousePos)) {
        m_draggingWidget = draggingWidget;
        draggingWidget->updateState(Fw::DraggingState);
        result = true;
    }
    return result;
}
