// A few threads that help with work that can be shared out (the load cases
// after the elimination, the drawing of a large scheme): made when first
// wanted, kept for the life of the program, asleep while there is nothing
// to share. Starting a thread costs about as much as solving a load case of
// 100 nodes, so the threads of one call serve the next ones too.
#pragma once

#include <functional>

// Runs task(0) on the calling thread and task(1) .. task(helpers) on as
// many helper threads as can be had (fewer when the system gives no more),
// and returns once every one of them has returned. An exception of a task
// is thrown on here, after all have returned. Returns the number of helper
// threads that took part. Tasks share nothing through this call but what
// they are given; the calling thread is the only one that reports.
int shareWork(int helpers, const std::function<void(int)>& task);
