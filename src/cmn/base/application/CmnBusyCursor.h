#pragma once

// One process-wide wait cursor shared by nested long operations, suspended while modal windows run.
// GUI thread only.

// Changes the nesting count by delta (+1 when a long operation starts, -1 when it ends). A change that
// would take the count below zero is ignored, so that an unbalanced end cannot leave the cursor stuck.
void CmnAddBusyCursor(int delta);
// The nesting count; positive while a long operation runs.
int CmnBusyCursorCount();

// Shows the normal cursor while a modal window runs; an end without a begin is ignored.
void CmnBeginSuspendBusyCursor();
void CmnEndSuspendBusyCursor();

// Raises the busy cursor for its lifetime, so that every return path lowers it again.
class CCmnBusyCursorGuard
{
public:
    CCmnBusyCursorGuard() { CmnAddBusyCursor(1); }
    ~CCmnBusyCursorGuard() { CmnAddBusyCursor(-1); }
    CCmnBusyCursorGuard(const CCmnBusyCursorGuard&) = delete;
    CCmnBusyCursorGuard& operator=(const CCmnBusyCursorGuard&) = delete;
};
