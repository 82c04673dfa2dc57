// The size-reset sets of the flex engine: per thread and nesting depth, the
// widgets whose descendants' automatic sizes are measured again.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

// Collects, for each thread and nesting depth, the topmost widgets whose subtrees need measuring
// again, and marks their lengths on flush. resetAdd keeps the list free of entries nested in one
// another, so no subtree is marked twice; resetFlush empties the set and walks down from each
// entry. The list holds the references, while members mirrors it for quick lookup, so both must
// change together.
struct ResetSet
{
    std::vector<UIWidgetPtr> list;
    std::unordered_set<const UIWidget*> members;
};

thread_local std::array<ResetSet, kMaxDepth + 1> t_sets;

bool isDescendantOf(const UIWidget* w, const UIWidget* ancestor)
{
    for (const UIWidget* p = w->getParent().get(); p; p = p->getParent().get())
        if (p == ancestor)
            return true;
    return false;
}

void markRemeasure(CssLength& length)
{
    if (length.unit == SizeUnit::Auto || length.unit == SizeUnit::FitContent || length.unit == SizeUnit::Percent)
        length.changed = true;
}

// The widget's own lengths stay untouched; marking starts at its children and skips hidden
// subtrees whole.
void markDescendants(const UIWidget& widget)
{
    for (const auto& child : widget.children()) {
        if (!child || child->isDestroyed() || child->getDisplay() == DisplayType::None)
            continue;
        markRemeasure(child->cssBox().width);
        markRemeasure(child->cssBox().height);
        markDescendants(*child);
    }
}

} // namespace

void resetAdd(int depth, const UIWidgetPtr& widget)
{
    if (!widget || widget->isDestroyed() || depth < 1 || depth > kMaxDepth)
        return;
    ResetSet& set = t_sets[size_t(depth)];
    if (set.members.contains(widget.get()))
        return;
    // A listed ancestor already covers this widget.
    for (const UIWidget* p = widget->getParent().get(); p; p = p->getParent().get())
        if (set.members.contains(p))
            return;
    // The new widget covers any listed descendants, so they go, along with destroyed entries.
    std::erase_if(set.list, [&](const UIWidgetPtr& entry) {
        if (!entry->isDestroyed() && !isDescendantOf(entry.get(), widget.get()))
            return false;
        // Must precede the removal from the list, which may drop the last reference.
        set.members.erase(entry.get());
        return true;
    });
    set.list.push_back(widget);
    set.members.insert(widget.get());
}

void resetFlush(int depth)
{
    if (depth < 1 || depth > kMaxDepth)
        return;
    ResetSet& set = t_sets[size_t(depth)];
    // Taken out first: marking runs no callbacks, but the set must be empty after.
    std::vector<UIWidgetPtr> list = std::move(set.list);
    // A moved-from vector has unspecified contents, hence the explicit clear.
    set.list.clear();
    set.members.clear();
    for (const UIWidgetPtr& entry : list)
        if (!entry->isDestroyed())
            markDescendants(*entry);
}

} // namespace flex
