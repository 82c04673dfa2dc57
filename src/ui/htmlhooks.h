#pragma once
// What the toolkit asks of the HTML engine standing above it, declared here
// and defined in src/html, so that src/ui names no HTML type: the members of
// UIWidget's "HTML node" section, the flex engine's style reads
// (flex::nodeStyles, isHtmlTextBox), the layout batch's generation and
// whether a refresh under way covers a widget.
#include <cstdint>

class UIWidget;

// Bumped once at the end of every HTML layout batch; a length stamped with
// another value has not been resolved in the current batch.
int32_t htmlLayoutGeneration();

// Whether the flex refresh the batch is running lays the widget out: it is
// in the flex tree of the outermost container being refreshed.
bool htmlRefreshCovers(const UIWidget& widget);
