#pragma once
// What the toolkit asks of the HTML engine standing above it, declared here
// and defined in src/html, so that src/ui names no HTML type: the members of
// UIWidget's "HTML node" section, the flex engine's style reads
// (flex::nodeStyles, isHtmlTextBox) and the layout batch's generation.
#include <cstdint>

// Bumped once at the end of every HTML layout batch; a length stamped with
// another value has not been resolved in the current batch.
int32_t htmlLayoutGeneration();
