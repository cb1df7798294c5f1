// Work shared out to threads kept for the purpose: a drawing of a large
// scheme reads its list and writes its pixels in parts side by side.
#pragma once

#include <functional>

// Runs job(k) for k = 0 .. count - 1 at once, k = 0 on the calling thread
// and the others on threads started at the first call that asks for them
// and asleep between calls (the calling thread takes those no thread could
// be started for); returns when every job is done. The threads take no
// signal. One call at a time; a job must not call it.
void runSideBySide(unsigned count, const std::function<void(unsigned)>& job);

// The threads worth asking for: the machine's, at most 16.
unsigned sideBySideThreads();
