// States and their propagation through the subtree, focus among children,
// input ownership, key routing, mouse target collection and the event slots.
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "lua/luacallfield.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {
constexpr int64_t DoubleClickMillis = 200;
}

bool UIWidget::setState(int32_t state, bool on)
{
    if (state == Fw::InvalidState)
        return false;
    const uint32_t old = m_states;
    m_states = on ? (m_states | static_cast<uint32_t>(state)) : (m_states & ~static_cast<uint32_t>(state));
    if (m_states == old)
        return false;
    updateStyle();
    return true;
}

bool UIWidget::computeState(int32_t state) const
{
    switch (state) {
    case Fw::ActiveState:
        for (const UIWidget* w = this; w; w = w->m_parent.get()) {
            if (!w->hasProp(WidgetProp::enabledFlag))
                return false;
            if (w->m_parent && w->m_parent->m_focusedChild.get() != w)
                return false;
        }
        return true;
    case Fw::FocusState:
        return m_parent && m_parent->m_focusedChild.get() == this;
    case Fw::DisabledState:
        for (const UIWidget* w = this; w; w = w->m_parent.get())
            if (!w->hasProp(WidgetProp::enabledFlag))
                return true;
        return false;
    case Fw::FirstState:
        return m_parent && m_childIndex == 1;
    case Fw::MiddleState:
        return !m_parent || (m_childIndex != 1 && m_childIndex != static_cast<int>(m_parent->m_children.size()));
    case Fw::LastState:
        return m_parent && m_childIndex == static_cast<int>(m_parent->m_children.size());
    case Fw::AlternateState:
        return m_parent && m_childIndex % 2 == 1;
    case Fw::DraggingState:
        return g_ui.getDraggingWidget().get() == this;
    case Fw::HiddenState:
        for (const UIWidget* w = this; w; w = w->m_parent.get())
            if (!w->hasProp(WidgetProp::visibleFlag))
                return true;
        return false;
    case Fw::MobileState:
        return g_platform.getDevice().type == DeviceType::Mobile;
    default:
        return false;
    }
}

void UIWidget::updateState(int32_t state, bool value)
{
    if (isDestroyed())
        return;
    bool newValue;
    switch (state) {
    case Fw::HoverState:
        newValue = isOnHtml() ? value : (g_ui.getHoveredWidget().get() == this && !hasState(Fw::DisabledState));
        break;
    case Fw::PressedState:
        newValue = isOnHtml() ? value : g_ui.getPressedWidget().get() == this;
        break;
    case Fw::ActiveState: case Fw::FocusState: case Fw::DisabledState: case Fw::FirstState:
    case Fw::MiddleState: case Fw::LastState: case Fw::AlternateState: case Fw::DraggingState:
    case Fw::HiddenState: case Fw::MobileState:
        newValue = computeState(state);
        break;
    default:
        return; // checked and on are set only by their setters
    }

    const bool held = hasState(state);
    const bool propagates = state == Fw::ActiveState || state == Fw::DisabledState || state == Fw::HiddenState;
    if (propagates && newValue != held)
        for (const auto& child : UIWidgetList(m_children))
            child->updateState(state);

    if (!setState(state, newValue))
        return;
    if (state == Fw::DisabledState && !newValue && hasState(Fw::HoverState))
        g_ui.updateHoveredWidget(false);
    else if (state == Fw::HiddenState)
        onVisibilityChange(!newValue);
}

void UIWidget::updateStates()
{
    if (isDestroyed())
        return;
    for (int32_t state = 1; state < Fw::LastWidgetState; state <<= 1)
        updateState(state);
}

void UIWidget::updateChildrenIndexStates()
{
    if (isDestroyed() || hasProp(WidgetProp::childIndexStatesPending))
        return;
    setFlag(WidgetProp::childIndexStatesPending, true);
    g_dispatcher.deferEvent([self = selfCast()] {
        for (const auto& child : UIWidgetList(self->m_children)) {
            child->updateState(Fw::FirstState);
            child->updateState(Fw::MiddleState);
            child->updateState(Fw::LastState);
            child->updateState(Fw::AlternateState);
        }
        self->setFlag(WidgetProp::childIndexStatesPending, false);
    });
}

void UIWidget::setEnabled(bool enabled)
{
    if (hasProp(WidgetProp::enabledFlag) == enabled)
        return;
    setFlag(WidgetProp::enabledFlag, enabled);
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
    callLuaField("onEnabled", enabled);
}

void UIWidget::setVisible(bool visible)
{
    if (hasProp(WidgetProp::visibleFlag) == visible)
        return;
    setFlag(WidgetProp::visibleFlag, visible);
    if (!visible && isFocused() && m_parent)
        m_parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    updateParentLayout();
    updateState(Fw::ActiveState);
    updateState(Fw::HiddenState);
    if (visible)
        g_ui.onWidgetShown(selfCast());
    else
        g_ui.onWidgetHidden(selfCast());
    refreshHtmlAutoSize(true);
}

void UIWidget::hideChildren()
{
    for (const auto& child : UIWidgetList(m_children))
        child->setVisible(false);
}

void UIWidget::showChildren()
{
    for (const auto& child : UIWidgetList(m_children))
        child->setVisible(true);
}

void UIWidget::setChecked(bool checked)
{
    if (setState(Fw::CheckedState, checked))
        callLuaField("onCheckChange", checked);
}

// ---- focus ----

void UIWidget::focusChild(const UIWidgetPtr& child, Fw::FocusReason reason)
{
    if (isDestroyed() || child == m_focusedChild)
        return;
    if (child && !hasChild(child)) {
        g_logger.error("Attempt to focus an unknown child in a UIWidget");
        return;
    }
    const UIWidgetPtr oldFocused = m_focusedChild;
    m_focusedChild = child;
    if (child) {
        child->setLastFocusReason(reason);
        child->updateState(Fw::FocusState);
        child->updateState(Fw::ActiveState);
        child->onFocusChange(true, reason);
    }
    if (oldFocused) {
        oldFocused->setLastFocusReason(reason);
        oldFocused->updateState(Fw::FocusState);
        oldFocused->updateState(Fw::ActiveState);
        oldFocused->onFocusChange(false, reason);
    }
    onChildFocusChange(child, oldFocused, reason);
}

namespace {
bool isFocusCandidate(const UIWidgetPtr& child, const UIWidgetPtr& focused)
{
    return child != focused && child->isExplicitlyEnabled() && child->isFocusable() && !child->isHidden();
}
} // namespace

void UIWidget::focusNextChild(Fw::FocusReason reason, bool rotate)
{
    if (isDestroyed())
        return;
    const UIWidgetList children = m_children;
    const int count = static_cast<int>(children.size());
    int focusedAt = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == m_focusedChild)
            focusedAt = i;
    // Visit order: from the focused child on, wrapping round with rotation.
    const int start = focusedAt < 0 ? 0 : (rotate ? focusedAt + 1 : focusedAt);
    const int steps = rotate ? count : count - start;
    for (int n = 0; n < steps; ++n) {
        const UIWidgetPtr& child = children[(start + n) % count];
        if (isFocusCandidate(child, m_focusedChild)) {
            focusChild(child, reason);
            return;
        }
    }
}

void UIWidget::focusPreviousChild(Fw::FocusReason reason, bool rotate)
{
    if (isDestroyed())
        return;
    const UIWidgetList children = m_children;
    const int count = static_cast<int>(children.size());
    int focusedAt = -1;
    for (int i = 0; i < count; ++i)
        if (children[i] == m_focusedChild)
            focusedAt = i;
    const int start = focusedAt < 0 ? count - 1 : (rotate ? focusedAt - 1 : focusedAt);
    const int steps = rotate ? count : start + 1;
    for (int n = 0; n < steps; ++n) {
        const UIWidgetPtr& child = children[((start - n) % count + count) % count];
        if (isFocusCandidate(child, m_focusedChild)) {
            focusChild(child, reason);
            return;
        }
    }
}

void UIWidget::focus()
{
    if (isFocusable() && !isDestroyed() && m_parent)
        m_parent->focusChild(selfCast(), Fw::ActiveFocusReason);
}

void UIWidget::focusWithAncestors()
{
    if (isDestroyed() || !m_parent)
        return;
    if (isFocusable())
        m_parent->focusChild(selfCast(), Fw::MouseFocusReason);
    m_parent->focusWithAncestors();
}

void UIWidget::setFocusable(bool focusable)
{
    if (isFocusable() == focusable)
        return;
    setFlag(WidgetProp::focusableFlag, focusable);
    if (!m_parent)
        return;
    if (focusable && !m_parent->m_focusedChild && m_parent->m_autoFocusPolicy != Fw::AutoFocusNone)
        focus();
    else if (!focusable && isFocused())
        m_parent->focusPreviousChild(Fw::ActiveFocusReason, true);
}

UIWidgetPtr UIWidget::getHoveredChild() const
{
    const UIWidgetPtr hovered = g_ui.getHoveredWidget();
    return hovered ? getChildById(hovered->getId()) : nullptr;
}

bool UIWidget::isHovered(bool includeChildren) const
{
    return hasState(Fw::HoverState) || (includeChildren && isChildHovered());
}

// ---- input ownership ----

void UIWidget::grabMouse()
{
    if (!isDestroyed())
        g_ui.setMouseOwner(selfCast());
}

void UIWidget::ungrabMouse()
{
    if (g_ui.getMouseOwner().get() == this)
        g_ui.resetMouseOwner();
}

void UIWidget::grabKeyboard()
{
    if (!isDestroyed())
        g_ui.setKeyboardOwner(selfCast());
}

void UIWidget::ungrabKeyboard()
{
    if (g_ui.getKeyboardOwner().get() == this)
        g_ui.resetKeyboardOwner();
}

void UIWidget::setEventListener(uint8_t mask)
{
    if (hasEventListener(mask))
        return;
    m_eventListeners |= mask;
    if ((mask == Fw::EventTextClick || mask == Fw::EventTextHover) && m_text.events.empty())
        updateTextEventRects();
}

void UIWidget::removeEventListener(uint8_t mask)
{
    if (!hasEventListener(mask))
        return;
    m_eventListeners &= static_cast<uint8_t>(~mask);
    if (mask == Fw::EventTextClick || mask == Fw::EventTextHover) {
        m_text.events.clear();
        m_text.eventUnderline.reset();
    }
}

// ---- key routing ----

template<typename Route>
bool UIWidget::routeToFocusedChild(Route&& route)
{
    // Only the focused child holds the focus state.
    const UIWidgetPtr child = m_focusedChild;
    if (child && child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->isFocused())
        return route(child);
    return false;
}

bool UIWidget::routeKeyText(const std::string& keyText)
{
    if (routeToFocusedChild([&](const UIWidgetPtr& c) { return c->routeKeyText(keyText); }))
        return true;
    return onKeyText(keyText);
}

bool UIWidget::routeKeyDown(uint8_t keyCode, int keyboardModifiers)
{
    if (routeToFocusedChild([&](const UIWidgetPtr& c) { return c->routeKeyDown(keyCode, keyboardModifiers); }))
        return true;
    return onKeyDown(keyCode, keyboardModifiers);
}

bool UIWidget::routeKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    if (routeToFocusedChild([&](const UIWidgetPtr& c) { return c->routeKeyPress(keyCode, keyboardModifiers, autoRepeatTicks); }))
        return true;
    if (autoRepeatTicks != 0 && autoRepeatTicks < m_autoRepeatDelay)
        return false;
    return onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::routeKeyUp(uint8_t keyCode, int keyboardModifiers)
{
    if (routeToFocusedChild([&](const UIWidgetPtr& c) { return c->routeKeyUp(keyCode, keyboardModifiers); }))
        return true;
    return onKeyUp(keyCode, keyboardModifiers);
}

// ---- mouse targets ----

bool UIWidget::collectMouseTargets(const Point& mousePos, UIWidgetList& targets, bool mustContain)
{
    if (isClipping() && !getPaddingRect().contains(mousePos))
        return false;
    bool childTook = false;
    const UIWidgetList children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyEnabled() || !child->isExplicitlyVisible())
            continue;
        if (child->collectMouseTargets(mousePos, targets, true)) {
            childTook = true;
            break;
        }
    }
    if (mustContain && !m_rect.contains(mousePos))
        return childTook;
    targets.push_back(selfCast());
    if ((!isPhantom() && !isOnHtml()) || isDraggable())
        return true;
    return childTook;
}

bool UIWidget::collectMouseMoveTargets(const Point& mousePos, const Point& mouseMoved, UIWidgetList& targets)
{
    if (getPaddingRect().contains(mousePos)) {
        // Only collects: no handler runs that could change the children.
        for (const auto& child : m_children)
            if (child->getRect().contains(mousePos) && child->isExplicitlyEnabled() && child->isExplicitlyVisible())
                child->collectMouseMoveTargets(mousePos, mouseMoved, targets);
    }
    targets.push_back(selfCast());
    return true;
}

// ---- event slots ----

void UIWidget::onLayoutUpdate() { callLuaField("onLayoutUpdate"); }
void UIWidget::onFocusChange(bool focused, Fw::FocusReason reason) { callLuaField("onFocusChange", focused, reason); }
void UIWidget::onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, Fw::FocusReason reason)
{
    callLuaField("onChildFocusChange", focusedChild, unfocusedChild, reason);
}
void UIWidget::onHoverChange(bool hovered) { callLuaField("onHoverChange", hovered); }

void UIWidget::onVisibilityChange(bool visible)
{
    if (!isAnchoredInParent())
        bindRectToParent();
    callLuaField("onVisibilityChange", visible);
}

bool UIWidget::onDragEnter(const Point& mousePos) { return callLuaField<bool>("onDragEnter", mousePos); }
bool UIWidget::onDragLeave(UIWidgetPtr droppedWidget, const Point& mousePos) { return callLuaField<bool>("onDragLeave", droppedWidget, mousePos); }
bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved) { return callLuaField<bool>("onDragMove", mousePos, mouseMoved); }
bool UIWidget::onDrop(UIWidgetPtr draggedWidget, const Point& mousePos) { return callLuaField<bool>("onDrop", draggedWidget, mousePos); }
bool UIWidget::onKeyText(const std::string& keyText) { return callLuaField<bool>("onKeyText", keyText); }
bool UIWidget::onKeyDown(uint8_t keyCode, int keyboardModifiers) { return callLuaField<bool>("onKeyDown", keyCode, keyboardModifiers); }
bool UIWidget::onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    return callLuaField<bool>("onKeyPress", keyCode, keyboardModifiers, autoRepeatTicks);
}
bool UIWidget::onKeyUp(uint8_t keyCode, int keyboardModifiers) { return callLuaField<bool>("onKeyUp", keyCode, keyboardModifiers); }

bool UIWidget::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (button == Fw::MouseLeftButton) {
        if (m_clickTimer.isStopped() || m_clickTimer.elapsed() > DoubleClickMillis) {
            m_clickTimer.restart();
        } else {
            if (onDoubleClick(mousePos))
                return true;
            m_clickTimer.stop();
        }
        m_lastClickPosition = mousePos;
    }
    return callLuaField<bool>("onMousePress", mousePos, button);
}

bool UIWidget::onMouseRelease(const Point& mousePos, Fw::MouseButton button) { return callLuaField<bool>("onMouseRelease", mousePos, button); }
bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved) { return callLuaField<bool>("onMouseMove", mousePos, mouseMoved); }
bool UIWidget::onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction) { return callLuaField<bool>("onMouseWheel", mousePos, direction); }

bool UIWidget::onClick(const Point& mousePos)
{
    if (hasEventListener(Fw::EventTextClick)) {
        const std::string text = getTextByPos(mousePos);
        if (!text.empty())
            callLuaField("onTextClick", text, mousePos);
    }
    return callLuaField<bool>("onClick", mousePos);
}

bool UIWidget::onDoubleClick(const Point& mousePos) { return callLuaField<bool>("onDoubleClick", mousePos); }
void UIWidget::onTextHoverChange(const std::string& text, bool hovered) { callLuaField("onTextHoverChange", text, hovered); }
