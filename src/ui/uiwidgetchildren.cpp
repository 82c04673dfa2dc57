// The tree: adding, inserting, removing and reordering children, the id map,
// locking, the layout slot, the widget side of anchors and destruction.
#include <algorithm>
#include <unordered_set>

#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "lua/luacallfield.h"
#include "ui/uianchorlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// Walks from this widget up through the parent links to the root, so the result is true when the
// argument is this widget or sits above it. A null argument matches nothing and gives false.
// addChild, insertChild and setParent ask this before linking, because a cycle in the parent links
// would make this loop and the one in getRootParent run forever.
bool UIWidget::isAncestorOrSelf(const UIWidget* widget) const
{
    for (const UIWidget* w = this; w; w = w->m_parent.get())
        if (w == widget)
            return true;
    return false;
}

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// Where child sits in list (whose owner it names as parent): its stored index
// while that is current, else a scan (a reorder or a teardown in progress).
size_t positionOf(const UIWidgetList& list, const UIWidget* child, int32_t storedIndex)
{
    // Stored indexes count from 1 and list positions from 0, so index 3 is checked against
    // list[2]. The pointer comparison is what proves the index current; a stale one falls through
    // to the scan.
    if (storedIndex >= 1 && size_t(storedIndex) <= list.size() && list[size_t(storedIndex) - 1].get() == child)
        return size_t(storedIndex) - 1;
    // -1 is only ever stored on a widget taken off its list.
    if (storedIndex == -1)
        return npos;
    for (size_t pos = 0; pos < list.size(); ++pos)
        if (list[pos].get() == child)
            return pos;
    return npos;
}

} // namespace

// Rewrites the stored indexes for the half-open range of positions from..to. With four children,
// from 2 and to 9, the end is cut to 4 and the children at positions 2 and 3 get indexes 3 and 4.
// Call it after the list itself has changed, with a range that covers each shifted child.
void UIWidget::renumberChildren(size_t from, size_t to)
{
    to = std::min(to, m_children.size());
    forgetScheduledChildrenFrom(from); // other children may sit there now
    for (size_t i = from; i < to; ++i)
        m_children[i]->m_childIndex = static_cast<int32_t>(i + 1);
}

void UIWidget::eraseIdEntry(const UIWidgetPtr& child)
{
    // The entry may name a later child of the same id: leave it alone then.
    const auto it = m_childrenById.find(child->getId());
    if (it == m_childrenById.end() || it->second != child)
        return;
    // Ids may repeat among siblings while the map holds one child for each id. The search from the
    // back hands the entry to the last remaining sibling with that id; with none left, the entry
    // goes.
    for (auto r = m_children.rbegin(); r != m_children.rend(); ++r) {
        if (*r != child && (*r)->getId() == child->getId()) {
            it->second = *r;
            return;
        }
    }
    m_childrenById.erase(it);
}

void UIWidget::addChild(const UIWidgetPtr& childRef)
{
    // Held here: the caller's reference may point into the old parent's list,
    // which lets the child go below.
    const UIWidgetPtr child = childRef;
    if (!child) {
        g_logger.traceWarning("attempt to add a null child into a UIWidget");
        return;
    }
    if (child->isDestroyed()) {
        g_logger.traceWarning("attempt to add a destroyed child into a UIWidget");
        return;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to add a child again into a UIWidget");
        return;
    }
    if (isAncestorOrSelf(child.get())) {
        g_logger.traceWarning("attempt to add a widget into itself or its own subtree");
        return;
    }

    // The old parent lets it go first, so the child is never in two lists.
    if (child->m_parent)
        child->setParent(nullptr);
    if (child->m_parent) // a hook of the old parent placed it elsewhere
        return;
    const UIWidgetPtr oldLastChild = m_children.empty() ? nullptr : m_children.back();
    m_children.push_back(child);
    // With a duplicate id, the newest child takes over the map entry; eraseIdEntry gives it back
    // to a sibling later.
    m_childrenById[child->getId()] = child;
    child->m_childIndex = static_cast<int32_t>(m_children.size());
    // The list entry and the stored index must be in place before this call. setParent asks
    // hasChild and calls addChild again if the child isn't found, so the order is what ends the
    // mutual recursion.
    child->setParent(selfCast());

    // A widget without a layout gets an anchor layout with its first child, so the slot is filled
    // from here on.
    if (!m_layout)
        m_layout = std::make_shared<UIAnchorLayout>(selfCast());
    m_layout->addWidget(child);

    if (isOnHtml() && child->isOnHtml()) {
        appendChildNode(child);
        refreshHtmlAutoSize(false);
    }

    child->updateStates();
    // The child becomes a field of this widget under its id only if its id is a custom one and the
    // name is still free: an existing field isn't overwritten.
    if (child->hasProp(WidgetProp::customIdFlag) && !hasChildField(child->getId()))
        setChildField(child->getId(), child);
    // Appending shifts nobody, so among the siblings only the former last child needs its position
    // states worked out again.
    if (oldLastChild) {
        oldLastChild->updateState(Fw::MiddleState);
        oldLastChild->updateState(Fw::LastState);
    }
    g_ui.onWidgetShown(child);
}

void UIWidget::insertChild(int32_t index, const UIWidgetPtr& childRef)
{
    const UIWidgetPtr child = childRef; // as in addChild
    if (!child) {
        g_logger.traceWarning("attempt to insert a null child into a UIWidget");
        return;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to insert a child again into a UIWidget");
        return;
    }
    if (isAncestorOrSelf(child.get())) {
        g_logger.traceWarning("attempt to insert a widget into itself or its own subtree");
        return;
    }

    if (child->m_parent)
        child->setParent(nullptr);
    if (child->m_parent)
        return;
    const int64_t count = static_cast<int64_t>(m_children.size());
    // Positive indexes count from 1 at the front, zero and negative ones from the end, and the
    // clamp catches the rest. With four children, 1 gives position 0, 0 gives 4 (append), -1 gives
    // 3 (before the last child), 9 gives 4 and -9 gives 0.
    int64_t pos = index > 0 ? int64_t(index) - 1 : int64_t(index) + count;
    pos = std::clamp<int64_t>(pos, 0, count);

    m_children.insert(m_children.begin() + pos, child);
    m_childrenById[child->getId()] = child;
    // Everything from the insertion point on has moved by one. This also gives the new child its
    // index before setParent looks it up, as in addChild.
    renumberChildren(static_cast<size_t>(pos), m_children.size());
    child->setParent(selfCast());
    if (!m_layout)
        m_layout = std::make_shared<UIAnchorLayout>(selfCast());
    m_layout->addWidget(child);

    if (isOnHtml() && child->isOnHtml()) {
        insertChildNode(child, static_cast<size_t>(pos));
        refreshHtmlAutoSize(true);
    }

    child->updateStates();
    updateChildrenIndexStates();
    g_ui.onWidgetShown(child);
}

void UIWidget::removeChild(const UIWidgetPtr& child)
{
    if (!hasChild(child)) {
        g_logger.traceError("attempt to remove an unknown child from a UIWidget");
        return;
    }

    // Remembered now because the next step clears the focus, and the end of the method needs to
    // know whether a successor has to be found.
    const bool wasFocused = m_focusedChild == child;
    if (wasFocused)
        focusChild(nullptr, Fw::ActiveFocusReason);
    // Unlocking has to come before the erase, since unlockChild refuses a widget that is no longer
    // a child. It also enables the siblings again or passes the lock to the one locked before.
    if (isChildLocked(child))
        unlockChild(child);

    // The focus and unlock handlers may have moved the child.
    if (!hasChild(child))
        return;
    // The check just above guarantees a real position here, not npos.
    const size_t pos = positionOf(m_children, child.get(), child->m_childIndex);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(pos));
    eraseIdEntry(child);
    renumberChildren(pos, m_children.size());
    // With -1 stored, positionOf answers npos at once. The setParent call that follows therefore
    // finds no child to remove and only drops the parent link, instead of coming back into
    // removeChild.
    child->m_childIndex = -1;
    child->setParent(nullptr);
    if (m_layout)
        m_layout->removeWidget(child);

    if (isOnHtml() && child->isOnHtml()) {
        removeChildNode(child);
        refreshHtmlAutoSize(true);
    }
    if (child->hasProp(WidgetProp::customIdFlag) && hasChildField(child->getId()))
        clearChildField(child->getId());

    child->updateStates();
    updateChildrenIndexStates();
    // Focus moves on only if the removed child had it, the policy allows it and no handler has
    // focused another child in the meantime.
    if (m_autoFocusPolicy != Fw::AutoFocusNone && wasFocused && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);
    g_ui.onWidgetHidden(child);
}

void UIWidget::removeChildByIndex(int32_t index)
{
    if (const UIWidgetPtr child = getChildByIndex(index))
        removeChild(child);
}

// Linking can start here or in addChild: each calls the other, and hasChild stops the exchange
// once the list and the parent pointer agree. A null parent just detaches the widget.
void UIWidget::setParent(const UIWidgetPtr& parent)
{
    if (parent == m_parent)
        return;
    if (parent && parent->isAncestorOrSelf(this)) {
        g_logger.traceWarning("attempt to add a widget into itself or its own subtree");
        return;
    }
    // Keeps the widget alive while the old parent drops its reference, which may be the last one.
    const UIWidgetPtr self = selfCast();
    if (m_parent && m_parent->hasChild(self))
        m_parent->removeChild(self);
    m_parent.reset();
    if (parent) {
        // addChild sees this early link, clears it through setParent(nullptr) and sets it again
        // once the widget is in the list.
        m_parent = parent;
        if (!parent->hasChild(self))
            parent->addChild(self);
    }
}

// A widget without a parent is its own root, so the result isn't null.
UIWidgetPtr UIWidget::getRootParent()
{
    UIWidget* w = this;
    while (w->m_parent)
        w = w->m_parent.get();
    return w->selfCast();
}

// Both sides have to agree: the child names this widget as parent and the list holds it. The
// pointer test comes first and rejects null and foreign widgets without a scan.
bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    return child && child->m_parent.get() == this && positionOf(m_children, child.get(), child->m_childIndex) != npos;
}

// Gives the stored index, counted from 1, without checking it against the list; null or another
// widget's child gives -1.
int UIWidget::getChildIndex(const UIWidgetPtr& child) const
{
    return child && child->m_parent.get() == this ? child->m_childIndex : -1;
}

// ---- order ----

void UIWidget::lowerChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!m_children.empty() && m_children.front() == child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    const auto it = m_children.begin() + static_cast<std::ptrdiff_t>(positionOf(m_children, child.get(), child->m_childIndex));
    m_children.erase(it);
    m_children.insert(m_children.begin(), child);
    // Lowering C in A, B, C gives C, A, B, so numbering starts from the front again.
    renumberChildren(0, m_children.size());
    updateChildrenIndexStates();
    syncHtmlOrder(true);
}

void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    const auto it = m_children.begin() + static_cast<std::ptrdiff_t>(positionOf(m_children, child.get(), child->m_childIndex));
    // Taken before the erase, which invalidates the iterator. Raising B in A, B, C, D gives A, C,
    // D, B: position 1 is the first to change, and A keeps its index.
    const size_t pos = static_cast<size_t>(it - m_children.begin());
    m_children.erase(it);
    m_children.push_back(child);
    renumberChildren(pos, m_children.size());
    updateChildrenIndexStates();
    syncHtmlOrder(true);
}

void UIWidget::moveChildToIndex(const UIWidgetPtr& child, int32_t index)
{
    if (isDestroyed() || !child)
        return;
    if (index == child->m_childIndex)
        return;
    // Only 1 up to the number of children is accepted; unlike insertChild, nothing is clamped or
    // counted from the end.
    if (index < 1 || index > static_cast<int32_t>(m_children.size())) {
        g_logger.traceError("moving {} to index {} on {}", child->getId(), index, m_id);
        return;
    }
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    const auto it = m_children.begin() + static_cast<std::ptrdiff_t>(positionOf(m_children, child.get(), child->m_childIndex));
    const size_t oldPos = static_cast<size_t>(it - m_children.begin());
    const size_t newPos = static_cast<size_t>(index - 1);
    m_children.erase(it);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(newPos), child);
    // Only the span between the two positions has shifted. Moving A to index 3 in A, B, C, D gives
    // B, C, A, D: positions 0 to 2 are renumbered and D is left alone.
    renumberChildren(std::min(oldPos, newPos), std::max(oldPos, newPos) + 1);
    updateChildrenIndexStates();
    updateLayout();
    syncHtmlOrder(true);
}

void UIWidget::reorderChildren(const std::vector<UIWidgetPtr>& children)
{
    // Anything but a permutation of the children would lose or duplicate one.
    bool valid = children.size() == m_children.size();
    if (valid) {
        std::unordered_set<const UIWidget*> seen;
        // Equal sizes alone prove little: A, A, B has the right length for three children but
        // fails at the second A. Equal length, no repeats and this widget as parent together leave
        // no room for a missing child.
        for (const auto& child : children)
            if (!child || child->m_parent.get() != this || !seen.insert(child.get()).second) {
                valid = false;
                break;
            }
    }
    if (!valid) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    // The list is replaced in one step without removeChild or addChild, so parent links, focus,
    // locks and the id map aren't touched.
    m_children.assign(children.begin(), children.end());
    forgetScheduledChildrenFrom(0);
    syncHtmlOrder(false);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::lower()
{
    if (!isDestroyed() && m_parent)
        m_parent->lowerChild(selfCast());
}

void UIWidget::raise()
{
    if (!isDestroyed() && m_parent)
        m_parent->raiseChild(selfCast());
}

// ---- locking ----

void UIWidget::setLockedEnabled(const UIWidgetPtr& lockedChild)
{
    // Works on a copy, so the loop stays valid if enabling or disabling a child changes the list.
    // A null argument enables all children.
    const UIWidgetList children = m_children;
    for (const auto& child : children)
        child->setEnabled(!lockedChild || child == lockedChild);
}

void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    // Locking a child again takes out its old entry first, so it appears once and moves to the
    // front.
    if (isChildLocked(child))
        unlockChild(child);
    setLockedEnabled(child);
    // The list works as a stack with the newest lock in front. Lock A, then B: only B is enabled.
    // Unlock B and A is in charge again; unlock A and all children are enabled.
    m_lockedChildren.insert(m_lockedChildren.begin(), child);
    if (child->isFocusable())
        focusChild(child, Fw::ActiveFocusReason);
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    const auto it = std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child);
    // Unlocking a child that holds no lock leaves the enabled states and the focus as they are.
    if (it == m_lockedChildren.end())
        return;
    m_lockedChildren.erase(it);
    const UIWidgetPtr locked = m_lockedChildren.empty() ? nullptr : m_lockedChildren.front();
    setLockedEnabled(locked);
    if (locked && locked->isFocusable())
        focusChild(locked, Fw::ActiveFocusReason);
}

void UIWidget::lock()
{
    if (!isDestroyed() && m_parent)
        m_parent->lockChild(selfCast());
}

void UIWidget::unlock()
{
    if (!isDestroyed() && m_parent)
        m_parent->unlockChild(selfCast());
}

// True for a child anywhere in the stack, including one whose lock is currently covered by a newer
// one.
bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    return std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child) != m_lockedChildren.end();
}

// ---- layout slot ----

void UIWidget::setLayout(const UILayoutPtr& layout)
{
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");
    // Installing the current layout again would detach it.
    if (layout == m_layout)
        return;
    // Updates of both layouts are held back while the children change over, so neither works on a
    // half-moved set.
    if (m_layout)
        m_layout->disableUpdates();
    layout->setParent(selfCast());
    layout->disableUpdates();
    for (const auto& child : UIWidgetList(m_children)) {
        if (m_layout)
            m_layout->removeWidget(child);
        layout->addWidget(child);
    }
    if (m_layout) {
        m_layout->enableUpdates();
        m_layout->setParent(nullptr);
        m_layout->update();
    }
    layout->enableUpdates();
    m_layout = layout;
}

// ---- anchors ----

UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    if (!m_parent || !m_parent->m_layout || !m_parent->m_layout->isUIAnchorLayout())
        return nullptr;
    // The static cast relies on the isUIAnchorLayout test above.
    return std::static_pointer_cast<UIAnchorLayout>(m_parent->m_layout);
}

void UIWidget::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->addAnchor(selfCast(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        g_logger.traceError("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
}

// Expressed as an anchor to "none", so it shares addAnchor's destroyed check and its error when
// the parent has no anchor layout.
void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge)
{
    addAnchor(anchoredEdge, "none", Fw::AnchorNone);
}

void UIWidget::centerIn(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->centerIn(selfCast(), hookedWidgetId);
    else
        g_logger.traceError("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
}

void UIWidget::fill(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->fill(selfCast(), hookedWidgetId);
    else
        g_logger.traceError("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
}

void UIWidget::breakAnchors()
{
    if (isDestroyed())
        return;
    // A parent without an anchor layout means there is nothing to break, so this is silent where
    // addAnchor logs an error.
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->removeAnchors(selfCast());
}

std::vector<Fw::AnchorEdge> UIWidget::getAnchors()
{
    std::vector<Fw::AnchorEdge> edges;
    for (const auto& anchor : getAnchorsInParent())
        edges.push_back(anchor->getAnchoredEdge());
    return edges;
}

// Returns the edge on the hooked side, not the widget's own edge; AnchorNone means that this edge
// has no anchor.
Fw::AnchorEdge UIWidget::getAnchorType(Fw::AnchorEdge anchoredEdge)
{
    for (const auto& anchor : getAnchorsInParent())
        if (anchor->getAnchoredEdge() == anchoredEdge)
            return anchor->getHookedEdge();
    return Fw::AnchorNone;
}

bool UIWidget::isAnchoredInParent() const
{
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    return layout && layout->hasAnchors(std::const_pointer_cast<UIWidget>(sharedFromThis<UIWidget>()));
}

// An empty result covers three cases: no anchor layout in the parent, no group for this widget, or
// a group without anchors. Callers can loop over it without a check.
std::vector<UIAnchorPtr> UIWidget::getAnchorsInParent() const
{
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    if (!layout)
        return {};
    const UIAnchorGroupPtr group = layout->getAnchorGroup(std::const_pointer_cast<UIWidget>(sharedFromThis<UIWidget>()));
    return group ? group->getAnchors() : std::vector<UIAnchorPtr>{};
}

void UIWidget::clearAnchorsInParent()
{
    if (isDestroyed())
        return;
    // Empties the widget's group directly, while breakAnchors leaves the removal to the layout.
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(selfCast()))
            group->clearAnchors();
}

// ---- destruction ----

void UIWidget::destroy()
{
    if (isDestroyed())
        g_logger.warning("Attempt to destroy widget '{}' ({}) two times", m_id, m_source);
    // The parent's list may hold the last reference, so this one keeps the object alive until the
    // method ends.
    const UIWidgetPtr self = selfCast();
    // Set before the removal, so handlers that run during it already see a destroyed widget and
    // addChild refuses to take it in again.
    setFlag(WidgetProp::destroyedFlag, true);
    if (m_parent)
        m_parent->removeChild(self);
    finishDestroy();
}

// Tears down this widget and then its subtree, without going through removeChild. destroy has
// taken the top widget off its parent; those below are reached by the recursion.
void UIWidget::finishDestroy()
{
    const UIWidgetPtr self = selfCast();
    setFlag(WidgetProp::destroyedFlag, true);
    setFlag(WidgetProp::visibleFlag | WidgetProp::enabledFlag, false);
    m_focusedChild.reset();
    if (m_layout) {
        m_layout->setParent(nullptr);
        m_layout.reset();
    }
    m_parent.reset();
    m_lockedChildren.clear();
    m_childrenById.clear();
    // The children move to a local list, which keeps them alive for the loop below while this
    // widget already shows none.
    const UIWidgetList children = std::move(m_children);
    m_children.clear();
    forgetScheduledChildrenFrom(0);
    detachChildNodes(children);
    for (const auto& child : children)
        child->finishDestroy();

    // Moved out first, so a callback that adds or removes callbacks can't disturb the loop. The
    // children have finished by now, so their callbacks run before those of this widget.
    auto callbacks = std::move(m_onDestroyCallbacks);
    m_onDestroyCallbacks.clear();
    for (auto& [name, callback] : callbacks)
        if (callback)
            callback();

    // The fields table is released only after onDestroy, so the handler can still use the widget's
    // fields. Without a Lua state both steps are skipped.
    if (g_lua.hasState()) {
        callLuaField("onDestroy");
        releaseLuaFieldsTable();
    }
    g_ui.onWidgetDestroy(self);
    releaseHtmlNode();
    releaseText();
}

void UIWidget::destroyChildren()
{
    // The same layout is paused here and resumed at the end, even if a handler replaces m_layout
    // in between.
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    m_focusedChild.reset();
    m_lockedChildren.clear();
    // Cleared in one go, as no child stays; this spares a call of eraseIdEntry for each.
    m_childrenById.clear();
    detachChildNodes(m_children);
    forgetScheduledChildrenFrom(0);
    while (!m_children.empty()) {
        // The front is read afresh each round, so the loop copes with handlers that change the
        // list.
        const UIWidgetPtr child = m_children.front();
        m_children.erase(m_children.begin());
        // What setParent(nullptr) does for a widget off the list. Its stored
        // index stays until it is destroyed (its hooks may read it), and that
        // stale index would send setParent's lookup scanning the whole list.
        if (child->m_parent.get() == this)
            child->m_parent.reset();
        else
            child->setParent(nullptr);
        if (layout)
            layout->removeWidget(child);
        // The parent link is gone by now, so destroy doesn't call back into removeChild of this
        // widget.
        child->destroy();
        child->m_childIndex = -1;
        if (child->hasProp(WidgetProp::customIdFlag) && hasChildField(child->getId()))
            clearChildField(child->getId());
    }
    if (layout)
        layout->enableUpdates();
}

void UIWidget::removeChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    // Clearing focus and locks first keeps removeChild from passing them on to a sibling that is
    // about to be removed as well. The children are only detached, not destroyed.
    m_focusedChild.reset();
    m_lockedChildren.clear();
    while (!m_children.empty())
        removeChild(UIWidgetPtr(m_children.front())); // a copy: the erase shifts the list under a reference
    if (layout)
        layout->enableUpdates();
}

void UIWidget::addOnDestroyCallback(const std::string& name, std::function<void()> callback)
{
    // A second callback under the same name replaces the first.
    m_onDestroyCallbacks[name] = std::move(callback);
}

void UIWidget::removeOnDestroyCallback(const std::string& name)
{
    // Once the widget is destroyed the call does nothing; finishDestroy takes over the whole map.
    if (!isDestroyed())
        m_onDestroyCallbacks.erase(name);
}
