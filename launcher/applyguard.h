// The stretch of an update run in which live files change: from the first
// backup to the recorded state. Every signal whose default action ends the
// process is held for its length, so the folder is never left with two
// generations; at any other moment they keep the action the launcher was
// started with (by default: end at once).
#pragma once

// Sets applyInProgress; an ending signal from here on is only noted. Signals
// that are ignored or have a handler of their own keep it.
// Calling it again while an apply is open does nothing.
void beginApply();

// Clears applyInProgress and gives the held signals their previous action back.
// When one came meanwhile, ends the process by it (the apply is finished or
// rolled back by then). Does nothing more when no apply is open.
void endApply();

// Ends the apply on every way out of a scope, exceptions included, so that a
// noted signal is never swallowed.
struct ApplyScope
{
    ApplyScope() = default;
    ApplyScope(const ApplyScope&) = delete;
    ApplyScope& operator=(const ApplyScope&) = delete;
    ~ApplyScope() { endApply(); }
};
