#pragma once

// Lowers the calling thread's scheduling weight by adding to its nice value (at most to the lowest), so that
// the GUI thread wins the processor from it on a busy machine; on Linux a nice value belongs to one thread.
// False when the system refused.
bool CmnLowerCurrentThreadPriority(int niceIncrement);
