#pragma once
// The flexbox engine of widgets built from HTML whose display is flex or
// inline-flex. It is no UILayout: it places the container's children from
// their CSS values and, when the container's size follows its content, the
// container itself.
#include <vector>

#include "ui/declarations.h"

// One item of a run, in floating point until rectangles are set. Main and
// cross follow the container's axis; the widget pointer is for identity only.
struct FlexItemRecord
{
    UIWidget* widget = nullptr;
    int childIndex = 0;
    int order = 0;
    float grow = 0.0f;
    float shrink = 1.0f;
    uint8_t basisUnit = 0; // auto 0, pixels 1, percent 2, content 3
    float basis = 0.0f;
    uint8_t alignSelf = 0;
    float baseSize = 0.0f;
    float targetSize = 0.0f;
    float minMain = 0.0f, maxMain = 0.0f; // max 0: unlimited
    float crossSize = 0.0f;
    float minCross = 0.0f, maxCross = 0.0f;
    float marginMainStart = 0.0f, marginMainEnd = 0.0f, marginCrossStart = 0.0f, marginCrossEnd = 0.0f;
    bool autoMainStart = false, autoMainEnd = false;
    float contentMain = 0.0f;
    float mainPos = 0.0f;
    float crossPos = 0.0f;
    float finalCross = 0.0f;
    bool crossAuto = true;
    bool rectChanged = false;
    bool frozen = false;
};

void layoutFlex(const UIWidgetPtr& container);

// The flex tree of a container: the container and, through the items of
// every flex container in it, the widgets whose size its layout sets. A
// widget's refresh is its outermost container's, and a refresh a run asks for
// within the tree of the layout under way is that layout itself.
UIWidgetPtr outermostFlexContainer(const UIWidgetPtr& widget);
bool isInFlexTreeOf(const UIWidget& widget, const UIWidget& container);

// Whether a widget built from HTML is laid out as text: its node is text or
// its "inherit-text" style is "true". Read from the flex engine's style cache
// (by the node's style revision) where it holds the node: size tasks ask it
// on every request.
bool isHtmlTextBox(const UIWidget& w);

// The item records of the last finished run on this thread (tests read them).
const std::vector<FlexItemRecord>& lastFlexItemRecords();
// Called with the container of every run that lays out its items, on this
// thread (tests count passes with it); null stops it.
using FlexRunObserver = void (*)(const UIWidget& container);
void setFlexRunObserver(FlexRunObserver observer);
// A request that finds a container as an earlier run of the same pass found
// it gets that run's result back; off, every request is laid out afresh
// (tests compare the two).
void setFlexRunReuse(bool enabled);
