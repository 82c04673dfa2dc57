#pragma once
// The minimap's anchor layout: anchors to sibling widgets as usual, and
// anchors that pin a child's edges to map positions.
#include <memory>

#include "base/core/position.h"
#include "ui/uianchorlayout.h"

class UIMapAnchorLayout : public UIAnchorLayout
{
public:
    explicit UIMapAnchorLayout(UIWidgetPtr parentWidget) : UIAnchorLayout(std::move(parentWidget)) {}
    ~UIMapAnchorLayout() override = default;

    using UIAnchorLayout::addAnchor;
    // Adds an anchor object to the widget's group (made when missing),
    // replacing the one on the same edge, and lays out.
    void addAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor);

    // Hooks the widget's edge to an edge of the position's square and lays
    // out at once; nothing for a null widget.
    void addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                           const Position& hookedPosition, Fw::AnchorEdge hookedEdge);
    // Both centres on the square's centre.
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);
    // The four edges on the square's edges.
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);
};
using UIMapAnchorLayoutPtr = std::shared_ptr<UIMapAnchorLayout>;
