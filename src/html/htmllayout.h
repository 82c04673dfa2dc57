#pragma once
// The deferred HTML layout: widgets flagged by UIWidget::scheduleHtmlTask wait
// in one process-wide list; a batch posted on g_dispatcher runs their size
// tasks, then their placements, in passes. Logic thread only.
#include <cstddef>

#include "ui/htmlhooks.h" // htmlLayoutGeneration
// Widgets waiting for a task, and whether a batch is posted.
size_t htmlPendingCount();
bool isHtmlBatchScheduled();
// One batch: what the posted event runs. A batch that leaves work behind
// posts the next one.
void runHtmlLayoutBatch();
// Drops every waiting widget (shutdown, before the widgets go).
void clearHtmlLayoutQueue();
