// The widget class. The application's root widget reaches Lua as a UIWidget,
// so the class is registered before the widget manager starts. Its members
// are one run in a fixed order: tree, focus and states here, then geometry
// and look (uiwidgetgeometry.cpp), then image, text and HTML (uiwidgettext.cpp).
#include <fmt/format.h>

#include "base/core/luaobject.h"
#include "base/log/logger.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uianchorlayout.h"
#include "ui/uilayout.h"
#include "ui/uiwidget.h"

namespace bindings {

void registerUIWidgetGeometry();
void registerUIWidgetText();

namespace {

constexpr auto C = "UIWidget";
constexpr int64_t MAX_FOCUS_REASON = Fw::ActiveFocusReason;
constexpr int64_t MAX_FOCUS_POLICY = Fw::AutoFocusLast;
constexpr int64_t MAX_EDGE = Fw::AnchorHorizontalCenter;
constexpr int64_t MAX_DISPLAY = static_cast<int64_t>(DisplayType::Inherit);

// An index or enumeration number from Lua is checked before it narrows, so
// 258 is not taken for 2 nor -1 for the last child.
bool inRange(std::string_view name, int64_t value, int64_t low, int64_t high)
{
    if (value >= low && value <= high)
        return true;
    g_logger.warning(fmt::format("UIWidget.{}: {} is out of range {}..{}", name, value, low, high));
    return false;
}

void registerTreeAndStates()
{
    member<UIWidget, &UIWidget::addChild>(C, "addChild");
    member<UIWidget, &UIWidget::insertChild>(C, "insertChild");
    member<UIWidget, &UIWidget::removeChild>(C, "removeChild");
    memberLambda(C, "removeChildByIndex", [](const UIWidgetPtr& self, int64_t index) {
        if (self && inRange("removeChildByIndex", index, 1, static_cast<int64_t>(self->getChildCount())))
            self->removeChildByIndex(static_cast<int32_t>(index));
        else if (!self)
            skipped();
    });
    memberLambda(C, "focusChild", [](const UIWidgetPtr& self, const UIWidgetPtr& child, int64_t reason) {
        if (!self)
            return skipped();
        if (inRange("focusChild", reason, 0, MAX_FOCUS_REASON))
            self->focusChild(child, static_cast<Fw::FocusReason>(reason));
    });
    memberLambda(C, "focusNextChild", [](const UIWidgetPtr& self, int64_t reason, bool rotate) {
        if (!self)
            return skipped();
        if (inRange("focusNextChild", reason, 0, MAX_FOCUS_REASON))
            self->focusNextChild(static_cast<Fw::FocusReason>(reason), rotate);
    });
    memberLambda(C, "focusPreviousChild", [](const UIWidgetPtr& self, int64_t reason, bool rotate) {
        if (!self)
            return skipped();
        if (inRange("focusPreviousChild", reason, 0, MAX_FOCUS_REASON))
            self->focusPreviousChild(static_cast<Fw::FocusReason>(reason), rotate);
    });
    member<UIWidget, &UIWidget::lowerChild>(C, "lowerChild");
    member<UIWidget, &UIWidget::raiseChild>(C, "raiseChild");
    member<UIWidget, &UIWidget::moveChildToIndex>(C, "moveChildToIndex");
    member<UIWidget, &UIWidget::reorderChildren>(C, "reorderChildren");
    member<UIWidget, &UIWidget::lockChild>(C, "lockChild");
    member<UIWidget, &UIWidget::unlockChild>(C, "unlockChild");
    member<UIWidget, &UIWidget::mergeStyle>(C, "mergeStyle");
    member<UIWidget, &UIWidget::applyStyle>(C, "applyStyle");
    memberLambda(C, "addAnchor", [](const UIWidgetPtr& self, int64_t anchored, const std::string& hookedId, int64_t hooked) {
        if (!self)
            return skipped();
        if (inRange("addAnchor", anchored, 0, MAX_EDGE) && inRange("addAnchor", hooked, 0, MAX_EDGE))
            self->addAnchor(static_cast<Fw::AnchorEdge>(anchored), hookedId, static_cast<Fw::AnchorEdge>(hooked));
    });
    memberLambda(C, "removeAnchor", [](const UIWidgetPtr& self, int64_t edge) {
        if (!self)
            return skipped();
        if (inRange("removeAnchor", edge, 0, MAX_EDGE))
            self->removeAnchor(static_cast<Fw::AnchorEdge>(edge));
    });
    member<UIWidget, &UIWidget::fill>(C, "fill");
    member<UIWidget, &UIWidget::centerIn>(C, "centerIn");
    member<UIWidget, &UIWidget::breakAnchors>(C, "breakAnchors");
    member<UIWidget, &UIWidget::updateParentLayout>(C, "updateParentLayout");
    member<UIWidget, &UIWidget::updateLayout>(C, "updateLayout");
    member<UIWidget, &UIWidget::lock>(C, "lock");
    member<UIWidget, &UIWidget::unlock>(C, "unlock");
    member<UIWidget, &UIWidget::focus>(C, "focus");
    member<UIWidget, &UIWidget::lower>(C, "lower");
    member<UIWidget, &UIWidget::raise>(C, "raise");
    member<UIWidget, &UIWidget::grabMouse>(C, "grabMouse");
    member<UIWidget, &UIWidget::ungrabMouse>(C, "ungrabMouse");
    member<UIWidget, &UIWidget::grabKeyboard>(C, "grabKeyboard");
    member<UIWidget, &UIWidget::ungrabKeyboard>(C, "ungrabKeyboard");
    member<UIWidget, &UIWidget::bindRectToParent>(C, "bindRectToParent");
    member<UIWidget, &UIWidget::destroy>(C, "destroy");
    member<UIWidget, &UIWidget::destroyChildren>(C, "destroyChildren");
    member<UIWidget, &UIWidget::removeChildren>(C, "removeChildren");
    member<UIWidget, &UIWidget::hideChildren>(C, "hideChildren");
    member<UIWidget, &UIWidget::showChildren>(C, "showChildren");
    member<UIWidget, &UIWidget::setId>(C, "setId");
    memberLambda(C, "setWidgetId", [](const UIWidgetPtr& self, const std::string& id) {
        self ? self->setId(id) : skipped();
    });
    member<UIWidget, &UIWidget::setParent>(C, "setParent");
    member<UIWidget, &UIWidget::setLayout>(C, "setLayout");
    member<UIWidget, &UIWidget::setRect>(C, "setRect");
    member<UIWidget, &UIWidget::setStyle>(C, "setStyle");
    member<UIWidget, &UIWidget::setStyleFromNode>(C, "setStyleFromNode");
    member<UIWidget, &UIWidget::setEnabled>(C, "setEnabled");
    member<UIWidget, &UIWidget::setDisabled>(C, "setDisabled");
    member<UIWidget, &UIWidget::setVisible>(C, "setVisible");
    memberLambda(C, "setDisplay", [](const UIWidgetPtr& self, int64_t display) {
        if (!self)
            return skipped();
        if (inRange("setDisplay", display, 0, MAX_DISPLAY))
            self->setDisplay(static_cast<DisplayType>(display));
    });
    member<UIWidget, &UIWidget::getDisplay>(C, "getDisplay");
    member<UIWidget, &UIWidget::setConditionIf>(C, "setConditionIf");
    member<UIWidget, &UIWidget::setOn>(C, "setOn");
    member<UIWidget, &UIWidget::setChecked>(C, "setChecked");
    member<UIWidget, &UIWidget::setFocusable>(C, "setFocusable");
    member<UIWidget, &UIWidget::setPhantom>(C, "setPhantom");
    member<UIWidget, &UIWidget::setDraggable>(C, "setDraggable");
    member<UIWidget, &UIWidget::setFixedSize>(C, "setFixedSize");
    member<UIWidget, &UIWidget::setClipping>(C, "setClipping");
    memberLambda(C, "setLastFocusReason", [](const UIWidgetPtr& self, int64_t reason) {
        if (!self)
            return skipped();
        if (inRange("setLastFocusReason", reason, 0, MAX_FOCUS_REASON))
            self->setLastFocusReason(static_cast<Fw::FocusReason>(reason));
    });
    memberLambda(C, "setAutoFocusPolicy", [](const UIWidgetPtr& self, int64_t policy) {
        if (!self)
            return skipped();
        if (inRange("setAutoFocusPolicy", policy, 0, MAX_FOCUS_POLICY))
            self->setAutoFocusPolicy(static_cast<Fw::AutoFocusPolicy>(policy));
    });
    member<UIWidget, &UIWidget::setAutoRepeatDelay>(C, "setAutoRepeatDelay");
    member<UIWidget, &UIWidget::setVirtualOffset>(C, "setVirtualOffset");
    member<UIWidget, &UIWidget::isVisible>(C, "isVisible");
    member<UIWidget, &UIWidget::isEffectivelyVisible>(C, "isEffectivelyVisible");
    member<UIWidget, &UIWidget::isChildLocked>(C, "isChildLocked");
    member<UIWidget, &UIWidget::hasChild>(C, "hasChild");
    memberLambda(C, "getChildIndex", [](const UIWidgetPtr& self, const UIWidgetPtr& child) {
        // Without a child: the widget's own place in its parent.
        return self ? (child ? self->getChildIndex(child) : self->getIndex()) : skipped<int>();
    });
    member<UIWidget, &UIWidget::getMarginRect>(C, "getMarginRect");
    member<UIWidget, &UIWidget::getPaddingRect>(C, "getPaddingRect");
    member<UIWidget, &UIWidget::getChildrenRect>(C, "getChildrenRect");
    member<UIWidget, &UIWidget::getAnchoredLayout>(C, "getAnchoredLayout");
    member<UIWidget, &UIWidget::getAnchors>(C, "getAnchors");
    memberLambda(C, "getAnchorType", [](const UIWidgetPtr& self, int64_t edge) {
        if (!self)
            return skipped<Fw::AnchorEdge>();
        return inRange("getAnchorType", edge, 0, MAX_EDGE) ? self->getAnchorType(static_cast<Fw::AnchorEdge>(edge)) : Fw::AnchorNone;
    });
    member<UIWidget, &UIWidget::getRootParent>(C, "getRootParent");
    member<UIWidget, &UIWidget::getChildAfter>(C, "getChildAfter");
    member<UIWidget, &UIWidget::getChildBefore>(C, "getChildBefore");
    member<UIWidget, &UIWidget::getChildById>(C, "getChildById");
    member<UIWidget, &UIWidget::getChildByPos>(C, "getChildByPos");
    member<UIWidget, &UIWidget::getChildByIndex>(C, "getChildByIndex");
    member<UIWidget, &UIWidget::getChildByState>(C, "getChildByState");
    member<UIWidget, &UIWidget::getChildByStyleName>(C, "getChildByStyleName");
    member<UIWidget, &UIWidget::getNearestChild>(C, "getNearestChild");
    member<UIWidget, &UIWidget::recursiveGetChildById>(C, "recursiveGetChildById");
    member<UIWidget, &UIWidget::recursiveGetChildByPos>(C, "recursiveGetChildByPos");
    member<UIWidget, &UIWidget::recursiveGetChildByState>(C, "recursiveGetChildByState");
    member<UIWidget, &UIWidget::recursiveGetChildren>(C, "recursiveGetChildren");
    member<UIWidget, &UIWidget::recursiveGetChildrenByPos>(C, "recursiveGetChildrenByPos");
    member<UIWidget, &UIWidget::recursiveGetChildrenByMarginPos>(C, "recursiveGetChildrenByMarginPos");
    member<UIWidget, &UIWidget::recursiveGetChildrenByState>(C, "recursiveGetChildrenByState");
    member<UIWidget, &UIWidget::recursiveGetChildrenByStyleName>(C, "recursiveGetChildrenByStyleName");
    member<UIWidget, &UIWidget::backwardsGetWidgetById>(C, "backwardsGetWidgetById");
    member<UIWidget, &UIWidget::resize>(C, "resize");
    member<UIWidget, &UIWidget::move>(C, "move");
    member<UIWidget, &UIWidget::rotate>(C, "rotate");
    member<UIWidget, &UIWidget::hide>(C, "hide");
    member<UIWidget, &UIWidget::show>(C, "show");
    member<UIWidget, &UIWidget::disable>(C, "disable");
    member<UIWidget, &UIWidget::enable>(C, "enable");
    member<UIWidget, &UIWidget::isActive>(C, "isActive");
    member<UIWidget, &UIWidget::isEnabled>(C, "isEnabled");
    member<UIWidget, &UIWidget::isDisabled>(C, "isDisabled");
    member<UIWidget, &UIWidget::isFocused>(C, "isFocused");
    member<UIWidget, &UIWidget::isHovered>(C, "isHovered");
    member<UIWidget, &UIWidget::isChildHovered>(C, "isChildHovered");
    member<UIWidget, &UIWidget::isPressed>(C, "isPressed");
    member<UIWidget, &UIWidget::isFirst>(C, "isFirst");
    member<UIWidget, &UIWidget::isMiddle>(C, "isMiddle");
    member<UIWidget, &UIWidget::isLast>(C, "isLast");
    member<UIWidget, &UIWidget::isAlternate>(C, "isAlternate");
    member<UIWidget, &UIWidget::isChecked>(C, "isChecked");
    member<UIWidget, &UIWidget::isOn>(C, "isOn");
    member<UIWidget, &UIWidget::isDragging>(C, "isDragging");
    member<UIWidget, &UIWidget::isHidden>(C, "isHidden");
    member<UIWidget, &UIWidget::isExplicitlyEnabled>(C, "isExplicitlyEnabled");
    member<UIWidget, &UIWidget::isExplicitlyVisible>(C, "isExplicitlyVisible");
    member<UIWidget, &UIWidget::isFocusable>(C, "isFocusable");
    member<UIWidget, &UIWidget::isPhantom>(C, "isPhantom");
    member<UIWidget, &UIWidget::isDraggable>(C, "isDraggable");
    member<UIWidget, &UIWidget::isFixedSize>(C, "isFixedSize");
    member<UIWidget, &UIWidget::isClipping>(C, "isClipping");
    member<UIWidget, &UIWidget::isDestroyed>(C, "isDestroyed");
    member<UIWidget, &UIWidget::isFirstOnStyle>(C, "isFirstOnStyle");
    member<UIWidget, &UIWidget::isTextWrap>(C, "isTextWrap");
    member<UIWidget, &UIWidget::hasChildren>(C, "hasChildren");
    member<UIWidget, &UIWidget::containsMarginPoint>(C, "containsMarginPoint");
    member<UIWidget, &UIWidget::containsPaddingPoint>(C, "containsPaddingPoint");
    member<UIWidget, &UIWidget::containsPoint>(C, "containsPoint");
    member<UIWidget, &UIWidget::intersects>(C, "intersects");
    member<UIWidget, &UIWidget::intersectsMargin>(C, "intersectsMargin");
    member<UIWidget, &UIWidget::intersectsPadding>(C, "intersectsPadding");
    member<UIWidget, &UIWidget::getId>(C, "getId");
    member<UIWidget, &UIWidget::getSource>(C, "getSource");
    member<UIWidget, &UIWidget::getParent>(C, "getParent");
    member<UIWidget, &UIWidget::getFocusedChild>(C, "getFocusedChild");
    member<UIWidget, &UIWidget::getHoveredChild>(C, "getHoveredChild");
    member<UIWidget, &UIWidget::getChildren>(C, "getChildren");
    member<UIWidget, &UIWidget::getReverseChildren>(C, "getReverseChildren");
    member<UIWidget, &UIWidget::getFirstChild>(C, "getFirstChild");
    member<UIWidget, &UIWidget::getLastChild>(C, "getLastChild");
    member<UIWidget, &UIWidget::getLayout>(C, "getLayout");
    member<UIWidget, &UIWidget::getStyle>(C, "getStyle");
    member<UIWidget, &UIWidget::getChildCount>(C, "getChildCount");
    member<UIWidget, &UIWidget::getLastFocusReason>(C, "getLastFocusReason");
    member<UIWidget, &UIWidget::getAutoFocusPolicy>(C, "getAutoFocusPolicy");
    member<UIWidget, &UIWidget::getAutoRepeatDelay>(C, "getAutoRepeatDelay");
    member<UIWidget, &UIWidget::getVirtualOffset>(C, "getVirtualOffset");
    member<UIWidget, &UIWidget::getStyleName>(C, "getStyleName");
    member<UIWidget, &UIWidget::getLastClickPosition>(C, "getLastClickPosition");
}

} // namespace

void registerUIWidget()
{
    g_lua.registerClass<UIWidget>(C);
    creator<UIWidget>(C);
    registerTreeAndStates();
    registerUIWidgetGeometry();
    registerUIWidgetText();
}

} // namespace bindings
