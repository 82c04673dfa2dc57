// Child lookups by id, index, point, state and style name, the HTML tree
// queries and the HTML flow neighbours.
#include <cmath>
#include <limits>

#include "ui/uiwidget.h"

UIWidgetPtr UIWidget::getChildById(const std::string& id) const
{
    const auto it = m_childrenById.find(id);
    return it == m_childrenById.end() ? nullptr : it->second;
}

UIWidgetPtr UIWidget::recursiveGetChildById(const std::string& id) const
{
    if (UIWidgetPtr child = getChildById(id))
        return child;
    for (const auto& child : m_children)
        if (UIWidgetPtr found = child->recursiveGetChildById(id))
            return found;
    return nullptr;
}

UIWidgetPtr UIWidget::backwardsGetWidgetById(const std::string& id) const
{
    for (const UIWidget* w = this; w; w = w->m_parent.get())
        if (UIWidgetPtr child = w->getChildById(id))
            return child;
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByIndex(int index) const
{
    const int64_t count = static_cast<int64_t>(m_children.size());
    const int64_t pos = index > 0 ? int64_t(index) - 1 : count + index;
    if (index == 0 || pos < 0 || pos >= count)
        return nullptr;
    return m_children[static_cast<size_t>(pos)];
}

UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& relativeChild) const
{
    // A stranger's index says nothing about this list.
    if (!relativeChild || relativeChild->m_parent.get() != this || relativeChild->m_childIndex < 1)
        return nullptr;
    return getChildByIndex(relativeChild->m_childIndex + 1);
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& relativeChild) const
{
    if (!relativeChild || relativeChild->m_parent.get() != this || relativeChild->m_childIndex <= 1)
        return nullptr;
    return getChildByIndex(relativeChild->m_childIndex - 1);
}

UIWidgetPtr UIWidget::getNextWidget() const
{
    if (!m_parent || m_childIndex < 1)
        return nullptr;
    return m_parent->getChildByIndex(m_childIndex + 1);
}

UIWidgetPtr UIWidget::getPrevWidget() const
{
    if (!m_parent || m_childIndex <= 1)
        return nullptr;
    return m_parent->getChildByIndex(m_childIndex - 1);
}

UIWidgetPtr UIWidget::getChildByPos(const Point& childPos) const
{
    if (!getPaddingRect().contains(childPos))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->isExplicitlyVisible() && (*it)->m_rect.contains(childPos))
            return *it;
    return nullptr;
}

UIWidgetPtr UIWidget::getNearestChild(const Point& point) const
{
    UIWidgetPtr nearest;
    float best = std::numeric_limits<float>::max();
    for (const auto& child : m_children) {
        if (!child->isExplicitlyVisible())
            continue;
        const Point center = child->getCenter();
        const float dx = static_cast<float>(center.x - point.x);
        const float dy = static_cast<float>(center.y - point.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (!nearest || distance < best) {
            nearest = child;
            best = distance;
        }
    }
    return nearest;
}

UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& childPos, bool wantsPhantom) const
{
    if (m_children.empty()) // most widgets of a tree are leaves
        return nullptr;
    if (isClipping() && !getPaddingRect().contains(childPos))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        // A leaf is decided by its rectangle alone, read before its flags:
        // most widgets of a tree are leaves, and most lie off the point.
        if (child->m_children.empty()) {
            if (child->m_rect.contains(childPos) && child->isExplicitlyVisible() && (wantsPhantom || !child->isPhantom()))
                return child;
            continue;
        }
        if (!child->isExplicitlyVisible())
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByPos(childPos, wantsPhantom))
            return found;
        if (child->m_rect.contains(childPos) && (wantsPhantom || !child->isPhantom()))
            return child;
    }
    return nullptr;
}

void UIWidget::collectChildrenByPos(const Point& pos, bool useMargin, UIWidgetList& out) const
{
    if (isClipping() && !getPaddingRect().contains(pos))
        return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible())
            continue;
        child->collectChildrenByPos(pos, useMargin, out);
        if ((useMargin ? child->getMarginRect() : child->m_rect).contains(pos))
            out.push_back(child);
    }
}

UIWidgetList UIWidget::recursiveGetChildrenByPos(const Point& childPos) const
{
    UIWidgetList out;
    collectChildrenByPos(childPos, false, out);
    return out;
}

UIWidgetList UIWidget::recursiveGetChildrenByMarginPos(const Point& childPos) const
{
    UIWidgetList out;
    collectChildrenByPos(childPos, true, out);
    return out;
}

UIWidgetPtr UIWidget::getChildByState(int32_t state) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->hasState(state))
            return *it;
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByState(int32_t state, bool wantsPhantom) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByState(state, wantsPhantom))
            return found;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

UIWidgetList UIWidget::recursiveGetChildrenByState(int32_t state) const
{
    UIWidgetList out;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        const UIWidgetList inner = child->recursiveGetChildrenByState(state);
        out.insert(out.end(), inner.begin(), inner.end());
        out.push_back(child);
    }
    return out;
}

UIWidgetPtr UIWidget::getChildByStyleName(const std::string& styleName) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->getStyleName() == styleName)
            return *it;
    return nullptr;
}

UIWidgetList UIWidget::recursiveGetChildrenByStyleName(const std::string& styleName) const
{
    UIWidgetList out;
    for (const auto& child : m_children) {
        if (child->getStyleName() == styleName)
            out.push_back(child);
        const UIWidgetList inner = child->recursiveGetChildrenByStyleName(styleName);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

UIWidgetList UIWidget::recursiveGetChildren() const
{
    UIWidgetList out;
    for (const auto& child : m_children) {
        const UIWidgetList inner = child->recursiveGetChildren();
        out.insert(out.end(), inner.begin(), inner.end());
        out.push_back(child);
    }
    return out;
}

// ---- HTML tree queries ----

UIWidgetPtr UIWidget::insert(int32_t index, const std::string& html)
{
    if (!isOnHtml())
        return nullptr;
    m_insertIndex = index;
    return append(html);
}

UIWidgetPtr UIWidget::prepend(const std::string& html) { return insert(1, html); }

// The children go whether or not the widget is on HTML; append then gives
// null off HTML.
UIWidgetPtr UIWidget::html(const std::string& html)
{
    destroyChildren();
    return append(html);
}

size_t UIWidget::remove(const std::string& selector)
{
    const UIWidgetList widgets = querySelectorAll(selector);
    for (const auto& widget : widgets)
        widget->destroy();
    return widgets.size();
}

// ---- HTML flow ----

bool UIWidget::isBlockLevel(DisplayType display)
{
    return display == DisplayType::Block || display == DisplayType::Flex || display == DisplayType::Grid ||
           display == DisplayType::ListItem;
}

namespace {

bool isInlineLevel(DisplayType display)
{
    return display == DisplayType::Inline || display == DisplayType::InlineBlock ||
           display == DisplayType::InlineFlex || display == DisplayType::InlineGrid;
}

FloatType floatSide(FloatType f)
{
    if (f == FloatType::Left || f == FloatType::InlineStart)
        return FloatType::Left;
    if (f == FloatType::Right || f == FloatType::InlineEnd)
        return FloatType::Right;
    return FloatType::None;
}

int marginBoxWidth(const UIWidget& w)
{
    return w.getMarginLeft() + w.getPaddingLeft() + w.getRect().width() + w.getPaddingRight() + w.getMarginRight();
}

int marginBoxHeight(const UIWidget& w)
{
    return w.getMarginTop() + w.getPaddingTop() + w.getRect().height() + w.getPaddingBottom() + w.getMarginBottom();
}

} // namespace

FlowNeighbors UIWidget::findFlowNeighbors(const UIWidgetPtr& widget, FloatType requestedSide)
{
    FlowNeighbors out;
    if (!widget || widget->m_css.position == PositionType::Absolute || !widget->m_parent)
        return out;
    const FloatType wanted = floatSide(requestedSide);
    bool hasLineTop = false;
    int lineTop = 0;
    int tallestHeight = -1;
    int32_t pos = -1;
    for (const auto& child : widget->m_parent->m_children) {
        ++pos;
        if (child == widget)
            break;
        if (child->m_css.display == DisplayType::None || !child->m_flow || child->m_css.position == PositionType::Absolute)
            continue;
        const FloatType side = floatSide(child->m_css.floatType);
        if (side == FloatType::Left) {
            out.lastLeftFloat = child;
            out.lastLeftFloatIndex = pos;
        } else if (side == FloatType::Right) {
            out.lastRightFloat = child;
            out.lastRightFloatIndex = pos;
        } else {
            out.prevNonFloat = child;
            out.prevNonFloatIndex = pos;
        }
        if (side == wanted)
            out.prevRequestedSide = child;
        if (side != FloatType::None)
            continue;
        if (!isInlineLevel(child->m_css.display)) {
            out.lineWidth = 0;
            out.tallestInLine.reset();
            tallestHeight = -1;
            hasLineTop = false;
            continue;
        }
        if (!hasLineTop) {
            hasLineTop = true;
            lineTop = child->m_rect.top();
        } else if (child->m_rect.top() > lineTop) {
            out.lineWidth = 0;
            out.tallestInLine.reset();
            tallestHeight = -1;
            lineTop = child->m_rect.top();
        }
        out.lineWidth += marginBoxWidth(*child);
        const int height = marginBoxHeight(*child);
        if (height > tallestHeight) {
            tallestHeight = height;
            out.tallestInLine = child;
        }
    }
    out.hasLeftFloat = out.lastLeftFloat != nullptr;
    out.hasRightFloat = out.lastRightFloat != nullptr;
    return out;
}
