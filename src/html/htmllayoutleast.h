#pragma once
// The least HTML layout update of a widget: pixel and percent lengths
// against the parent's content box, automatic sizes of a box without text
// from its children, and flex containers through the flex engine.
#include "ui/declarations.h"

void updateHtmlLayoutLeast(UIWidget& widget);
