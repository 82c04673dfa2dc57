#pragma once
// What the HTML flow knows of the siblings before a widget: the last
// non-floating, left-floating and right-floating siblings, and the open line.
#include <cstdint>

#include "ui/declarations.h"

struct FlowNeighbors
{
    UIWidgetPtr prevNonFloat;
    UIWidgetPtr lastLeftFloat;
    UIWidgetPtr lastRightFloat;
    UIWidgetPtr prevRequestedSide; // last in-flow sibling on the requested float side
    int32_t prevNonFloatIndex = -1; // positions count every child of the parent from 0
    int32_t lastLeftFloatIndex = -1;
    int32_t lastRightFloatIndex = -1;
    bool hasLeftFloat = false;
    bool hasRightFloat = false;
    int32_t lineWidth = 0;
    UIWidgetPtr tallestInLine;
};
