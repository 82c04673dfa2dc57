#include "mapview/uipositionanchor.h"

#include "mapview/uiminimap.h"

UIWidgetPtr UIPositionAnchor::getHookedWidget(const UIWidgetPtr&, const UIWidgetPtr& parentWidget)
{
    return parentWidget;
}

int UIPositionAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr&)
{
    // The object's own weak reference rather than the pointer handed in: a
    // widget being torn down has no owner left, and a layout pass must not
    // throw for it.
    const auto minimap =
        hookedWidget ? std::dynamic_pointer_cast<UIMinimap>(hookedWidget->weak_from_this().lock()) : nullptr;
    if (!minimap || minimap->isDestroyed())
        return 0;
    const Rect rect = minimap->getTileRect(m_hookedPosition);
    if (rect.isEmpty())
        return 0;
    switch (getHookedEdge()) {
    case Fw::AnchorTop: return rect.top();
    case Fw::AnchorBottom: return rect.bottom();
    case Fw::AnchorLeft: return rect.left();
    case Fw::AnchorRight: return rect.right();
    case Fw::AnchorVerticalCenter: return rect.top() + (rect.bottom() - rect.top()) / 2;
    case Fw::AnchorHorizontalCenter: return rect.left() + (rect.right() - rect.left()) / 2;
    default: return 0;
    }
}
