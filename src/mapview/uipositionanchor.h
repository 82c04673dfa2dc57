#pragma once
// An anchor that hooks a child's edge to the screen rectangle of one map
// square in the minimap that holds the child, instead of to another widget.
#include <memory>

#include "base/core/position.h"
#include "ui/uianchor.h"

class UIPositionAnchor : public UIAnchor
{
public:
    UIPositionAnchor(Fw::AnchorEdge anchoredEdge, const Position& hookedPosition, Fw::AnchorEdge hookedEdge)
        : UIAnchor(anchoredEdge, {}, hookedEdge), m_hookedPosition(hookedPosition) {}

    // The parent: children are placed relative to their minimap.
    UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) override;
    // The hooked edge of the square's rectangle in the minimap, not shifted
    // by the virtual offset; 0 for a square off the minimap's floor, and for
    // a widget that is no (longer a) minimap.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) override;

    const Position& getHookedPosition() const { return m_hookedPosition; }

private:
    Position m_hookedPosition;
};
using UIPositionAnchorPtr = std::shared_ptr<UIPositionAnchor>;
