// The rectangle and its companions: size limits, the deferred geometry
// notification, moves, layout requests, margins, paddings and queries.
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <typeinfo>

#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "ui/uilayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// One dimension of a requested rectangle within [min, max]; a negative limit
// is none, and a maximum below the minimum wins.
int clampExtent(int requested, int minimum, int maximum)
{
    const int lo = std::max(minimum, 0);
    const int hi = maximum < 0 ? std::numeric_limits<int>::max() : maximum;
    return std::min(std::max(lo, requested), hi);
}

bool isFlexDisplay(DisplayType display)
{
    return display == DisplayType::Flex || display == DisplayType::InlineFlex;
}

} // namespace

bool UIWidget::setRect(const Rect& requested)
{
    Rect rect = requested;
    if (m_minSize.width() != -1 || m_minSize.height() != -1 || m_maxSize.width() != -1 || m_maxSize.height() != -1) {
        rect.setWidth(clampExtent(requested.width(), m_minSize.width(), m_maxSize.width()));
        rect.setHeight(clampExtent(requested.height(), m_minSize.height(), m_maxSize.height()));
    }
    if (!isOnHtml()) {
        if (m_css.width.unit == SizeUnit::Pixels)
            m_css.width.resolved = rect.width();
        if (m_css.height.unit == SizeUnit::Pixels)
            m_css.height.resolved = rect.height();
    }
    if (rect == m_rect)
        return false;

    const Rect oldRect = m_rect;
    m_rect = rect;
    const bool moved = oldRect.topLeft() != rect.topLeft();
    const bool resized = oldRect.size() != rect.size();

    updateLayout();

    if (isOnHtml() && !m_flexLayoutActive && !(m_parent && m_parent->m_flexLayoutActive) &&
        isFlexDisplay(m_css.display) && moved && !resized)
        shiftDescendants(rect.topLeft() - oldRect.topLeft());

    if (!hasProp(WidgetProp::geometryChangePending)) {
        setFlag(WidgetProp::geometryChangePending, true);
        m_notifiedRect = oldRect;
        // A pass moves every widget: one small entry each, no event.
        g_dispatcher.deferCall(shared_from_this(), &UIWidget::runGeometryChange);
    }
    return true;
}

void UIWidget::runGeometryChange(LuaObject& widget)
{
    auto& self = static_cast<UIWidget&>(widget);
    // A copy: a handler's own setRect queues a new notification over it.
    const Rect oldRect = self.m_notifiedRect;
    self.notifyGeometryChange(oldRect);
}

void UIWidget::shiftDescendants(const Point& delta)
{
    for (const auto& child : m_children) {
        if (child->isDestroyed())
            continue;
        child->m_rect.translate(delta);
        for (auto& event : child->m_text.events)
            for (auto& r : event.rects)
                r.translate(delta);
        child->shiftDescendants(delta);
    }
}

namespace {
// The widget whose "onGeometryChange" was just looked up and found missing.
thread_local const UIWidget* t_noGeometryHandler = nullptr;

// Whether the object or its class answers any of the fields, with one push
// of the object for all lookups. True when it cannot tell (no Lua thread, an
// object under construction): the guarded calls then report as they do.
bool answersAny(LuaObject& object, std::initializer_list<std::string_view> fields)
{
    if (!g_lua.hasState())
        return false;
    const LuaObjectPtr self = object.weak_from_this().lock();
    if (!self || !luacall::onLuaThread())
        return true;
    // Most widgets have none of these: answered without making a userdata.
    bool uncertain = false;
    for (const std::string_view field : fields)
        if (!g_lua.lacksField(*self, field)) {
            uncertain = true;
            break;
        }
    if (!uncertain)
        return false;
    luacall::StackRestore restore;
    g_lua.pushObject(self);
    bool found = false;
    for (const std::string_view field : fields) {
        g_lua.getField(field, -1);
        found = !g_lua.isNil(-1);
        g_lua.pop();
        if (found)
            break;
    }
    g_lua.pop();
    return found;
}
} // namespace

namespace {
// Whether a geometry change binds the child into the parent's padding
// rectangle. A flex container built from HTML places its items itself, also
// outside its rectangle when they overflow it.
bool isBoundChild(const UIWidget& parent, const UIWidget& child)
{
    if (child.isAnchoredInParent() || child.isHidden())
        return false;
    const DisplayType display = parent.getDisplay();
    return !parent.isOnHtml() || (display != DisplayType::Flex && display != DisplayType::InlineFlex) ||
           child.getPositionType() == PositionType::Absolute;
}
} // namespace

void UIWidget::notifyGeometryChange(const Rect& oldRect)
{
    setFlag(WidgetProp::geometryChangePending, false);
    const Rect newRect = m_rect;
    if (newRect == oldRect)
        return;
    if (newRect.contains(g_window.getMousePosition()))
        g_ui.updateHoveredWidget(false);
    // A plain widget whose children are all anchored and whose text does not
    // wrap runs no script before its own "onGeometryChange", so one push of
    // the object answers all four handlers.
    const auto unbound = [this](const UIWidgetPtr& child) { return isBoundChild(*this, *child); };
    const bool plain = typeid(*this) == typeid(UIWidget) && !hasProp(WidgetProp::textWrap) &&
                       std::none_of(m_children.begin(), m_children.end(), unbound);
    if (plain && !answersAny(*this, {"onWidthChange", "onHeightChange", "onResize", "onGeometryChange"})) {
        t_noGeometryHandler = this;
        onGeometryChange(oldRect, newRect);
        return;
    }
    // No script runs between these three calls unless one of them exists.
    if (answersAny(*this, {"onWidthChange", "onHeightChange", "onResize"})) {
        if (newRect.width() != oldRect.width())
            callLuaField("onWidthChange", newRect.width(), oldRect.width());
        if (newRect.height() != oldRect.height())
            callLuaField("onHeightChange", newRect.height(), oldRect.height());
        callLuaField("onResize", oldRect, newRect);
    }
    onGeometryChange(oldRect, newRect);
}

void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    // Set only for the call notifyGeometryChange makes after finding no
    // handler, no wrapped text and no child to bind.
    const bool plain = t_noGeometryHandler == this;
    t_noGeometryHandler = nullptr;
    if (!plain) {
        if (hasProp(WidgetProp::textWrap) && oldRect.size() != newRect.size())
            layoutText();
        const auto unbound = [this](const UIWidgetPtr& child) { return isBoundChild(*this, *child); };
        // The copy guards against binding changing the list; most children
        // are anchored and need neither.
        if (std::any_of(m_children.begin(), m_children.end(), unbound))
            for (const auto& child : UIWidgetList(m_children))
                if (unbound(child))
                    child->bindRectToParent();
        callLuaField("onGeometryChange", newRect, oldRect);
    }
    repaint();
}

void UIWidget::move(int x, int y)
{
    if (m_rect.topLeft() == Point(x, y))
        return;
    if (!hasProp(WidgetProp::movePending)) {
        setFlag(WidgetProp::movePending, true);
        g_dispatcher.deferEvent([self = selfCast()] {
            const Rect rect = self->m_rect;
            // From the empty rectangle, so setRect always sees a change.
            self->m_rect = Rect();
            self->setRect(rect);
            self->setFlag(WidgetProp::movePending, false);
        });
    }
    m_rect.moveTo(x, y);
}

void UIWidget::setPixelWidth(int width)
{
    Rect rect = m_rect;
    rect.setWidth(width);
    setRect(rect);
}

void UIWidget::setPixelHeight(int height)
{
    Rect rect = m_rect;
    rect.setHeight(height);
    setRect(rect);
}

void UIWidget::bindRectToParent()
{
    if (isDestroyed())
        return;
    Rect rect = m_rect;
    if (m_parent)
        rect.bind(m_parent->getPaddingRect());
    setRect(rect);
}

void UIWidget::setMinWidth(int minWidth) { m_minSize.setWidth(minWidth); setRect(m_rect); }
void UIWidget::setMaxWidth(int maxWidth) { m_maxSize.setWidth(maxWidth); setRect(m_rect); }
void UIWidget::setMinHeight(int minHeight) { m_minSize.setHeight(minHeight); setRect(m_rect); }
void UIWidget::setMaxHeight(int maxHeight) { m_maxSize.setHeight(maxHeight); setRect(m_rect); }
void UIWidget::setMinSize(const Size& minSize) { m_minSize = minSize; setRect(m_rect); }
void UIWidget::setMaxSize(const Size& maxSize) { m_maxSize = maxSize; setRect(m_rect); }

// ---- layout requests ----

void UIWidget::updateLayout()
{
    if (isDestroyed())
        return;
    if (m_layout)
        m_layout->update();
    if (m_parent && !m_parent->m_flexLayoutActive && m_parent->m_layout)
        m_parent->m_layout->updateLater();
}

void UIWidget::updateParentLayout()
{
    if (isDestroyed())
        return;
    if (m_parent)
        m_parent->updateLayout();
    else
        updateLayout();
}

void UIWidget::disableUpdateTemporarily()
{
    if (hasProp(WidgetProp::updateSuspendPending) || !m_layout)
        return;
    setFlag(WidgetProp::updateSuspendPending, true);
    m_layout->disableUpdates();
    // Re-enable the layout that was disabled, even when another replaced it.
    g_dispatcher.deferEvent([self = selfCast(), layout = m_layout] {
        layout->enableUpdates();
        self->updateLayout();
        self->setFlag(WidgetProp::updateSuspendPending, false);
    });
}

void UIWidget::refreshParentFlexLayout()
{
    if (m_css.position == PositionType::Absolute || !m_parent)
        return;
    if (isFlexDisplay(m_parent->m_css.display))
        m_parent->scheduleHtmlTask(HtmlTask::flexRefresh);
}

// ---- queries ----

Rect UIWidget::getPaddingRect() const
{
    Rect rect;
    rect.setCoords(m_rect.left() + m_paddingLeft, m_rect.top() + m_paddingTop,
                   m_rect.right() - m_paddingRight, m_rect.bottom() - m_paddingBottom);
    return rect;
}

Rect UIWidget::getMarginRect() const
{
    Rect rect;
    rect.setCoords(m_rect.left() - m_marginLeft, m_rect.top() - m_marginTop,
                   m_rect.right() + m_marginRight, m_rect.bottom() + m_marginBottom);
    return rect;
}

Rect UIWidget::getChildrenRect() const
{
    const Rect padding = getPaddingRect();
    Rect united;
    bool any = false;
    for (const auto& child : m_children) {
        if (!child->isExplicitlyVisible() || !child->m_rect.isValid())
            continue;
        united = any ? united.united(child->getMarginRect()) : child->getMarginRect();
        any = true;
    }
    if (!any)
        return padding;
    if (united.width() < padding.width())
        united.setWidth(padding.width());
    if (united.height() < padding.height())
        united.setHeight(padding.height());
    return united;
}

Point UIWidget::getCenter() const
{
    return {(m_rect.left() + m_rect.right()) / 2, (m_rect.top() + m_rect.bottom()) / 2};
}

bool UIWidget::isClipping() const
{
    return hasProp(WidgetProp::clipping) ||
           (isOnHtml() && (m_css.overflow == OverflowType::Scroll || m_css.overflow == OverflowType::Clip));
}

// ---- setters that request layouts ----

void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = offset;
    if (m_layout)
        m_layout->update();
}

void UIWidget::setFixedSize(bool fixed)
{
    setFlag(WidgetProp::fixedSize, fixed);
    updateParentLayout();
}

void UIWidget::setMarginTop(int margin) { m_marginTop = margin; m_autoMarginTop = false; updateParentLayout(); refreshParentFlexLayout(); }
void UIWidget::setMarginRight(int margin) { m_marginRight = margin; m_autoMarginRight = false; updateParentLayout(); refreshParentFlexLayout(); }
void UIWidget::setMarginBottom(int margin) { m_marginBottom = margin; m_autoMarginBottom = false; updateParentLayout(); refreshParentFlexLayout(); }
void UIWidget::setMarginLeft(int margin) { m_marginLeft = margin; m_autoMarginLeft = false; updateParentLayout(); refreshParentFlexLayout(); }

void UIWidget::setMargin(int margin)
{
    m_marginTop = m_marginRight = m_marginBottom = m_marginLeft = margin;
    m_autoMarginTop = m_autoMarginRight = m_autoMarginBottom = m_autoMarginLeft = false;
    updateParentLayout();
    refreshParentFlexLayout();
}

void UIWidget::setMarginHorizontal(int margin)
{
    m_marginLeft = m_marginRight = margin;
    m_autoMarginLeft = m_autoMarginRight = false;
    updateParentLayout();
    refreshParentFlexLayout();
}

void UIWidget::setMarginVertical(int margin)
{
    m_marginTop = m_marginBottom = margin;
    m_autoMarginTop = m_autoMarginBottom = false;
    updateParentLayout();
    refreshParentFlexLayout();
}

void UIWidget::setAutoMarginTop(bool on) { m_autoMarginTop = on; updateParentLayout(); refreshParentFlexLayout(); }
void UIWidget::setAutoMarginBottom(bool on) { m_autoMarginBottom = on; updateParentLayout(); refreshParentFlexLayout(); }
void UIWidget::setAutoMarginLeft(bool on) { m_autoMarginLeft = on; updateParentLayout(); }
void UIWidget::setAutoMarginRight(bool on) { m_autoMarginRight = on; updateParentLayout(); }

void UIWidget::setPaddingTop(int padding) { m_paddingTop = padding; reapplyHtmlPixelSize(false); updateLayout(); }
void UIWidget::setPaddingRight(int padding) { m_paddingRight = padding; reapplyHtmlPixelSize(true); updateLayout(); }
void UIWidget::setPaddingBottom(int padding) { m_paddingBottom = padding; reapplyHtmlPixelSize(false); updateLayout(); }
void UIWidget::setPaddingLeft(int padding) { m_paddingLeft = padding; reapplyHtmlPixelSize(true); updateLayout(); }

void UIWidget::setPadding(int padding)
{
    m_paddingTop = m_paddingRight = m_paddingBottom = m_paddingLeft = padding;
    reapplyHtmlPixelSize(true);
    reapplyHtmlPixelSize(false);
    updateLayout();
}

void UIWidget::setPaddingHorizontal(int padding)
{
    m_paddingLeft = m_paddingRight = padding;
    reapplyHtmlPixelSize(true);
    updateLayout();
}

void UIWidget::setPaddingVertical(int padding)
{
    m_paddingTop = m_paddingBottom = padding;
    reapplyHtmlPixelSize(false);
    updateLayout();
}
