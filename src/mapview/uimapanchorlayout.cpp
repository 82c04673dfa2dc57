/*
 * Pins child widgets to map positions by wrapping each request in a position anchor, storing it in
 * the widget's anchor group and running a layout pass. The helpers all reach addAnchor through
 * addPositionAnchor, so centring a widget lays out twice and filling a square four times.
 */
#include "mapview/uimapanchorlayout.h"

#include "mapview/uipositionanchor.h"

void UIMapAnchorLayout::addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                                          const Position& hookedPosition, Fw::AnchorEdge hookedEdge)
{
    if (anchoredWidget)
        addAnchor(anchoredWidget, std::make_shared<UIPositionAnchor>(anchoredEdge, hookedPosition, hookedEdge));
}

void UIMapAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor)
{
    if (!anchoredWidget || !anchor)
        return;
    // The base makes a widget's group with its first anchor; a hook to
    // "none" makes the group and adds nothing to it.
    if (!getAnchorGroup(anchoredWidget))
        UIAnchorLayout::addAnchor(anchoredWidget, anchor->getAnchoredEdge(), "none", anchor->getHookedEdge());
    getAnchorGroup(anchoredWidget)->addAnchor(anchor);
    update();
}

void UIMapAnchorLayout::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    addPositionAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedPosition, Fw::AnchorHorizontalCenter);
    addPositionAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedPosition, Fw::AnchorVerticalCenter);
}

void UIMapAnchorLayout::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    // Left and right together fix the width, top and bottom the height. The layout runs after each
    // call, so the first three passes still work with an incomplete set of these anchors.
    addPositionAnchor(anchoredWidget, Fw::AnchorLeft, hookedPosition, Fw::AnchorLeft);
    addPositionAnchor(anchoredWidget, Fw::AnchorRight, hookedPosition, Fw::AnchorRight);
    addPositionAnchor(anchoredWidget, Fw::AnchorTop, hookedPosition, Fw::AnchorTop);
    addPositionAnchor(anchoredWidget, Fw::AnchorBottom, hookedPosition, Fw::AnchorBottom);
}
