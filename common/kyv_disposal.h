// Freeing what is too large to free on the thread that lets it go: a list of hundreds of thousands
// of entries takes tens of milliseconds to free on a quiet machine and many times that on a busy
// one, and the thread that drops it is often one that must answer (the window, on a close, an exit
// or a new open) or one that is being waited for (a reading told to stop). It is handed to the
// disposal thread instead, which frees it a step at a time.
//
// One thread for the process, started by the first hand-over. At the program's end (its static
// objects' destruction) it finishes the step under way and stops: what is still waiting is never
// freed, as the process's memory goes with it, so an ending program does not wait for it either.
#pragma once

#include <cstddef>
#include <functional>

namespace KYV {

// Runs step on the disposal thread, again and again until it returns true; each call frees a part
// of about a millisecond's work or less. Hand-overs run in their order.
void DisposeInSteps(std::function<bool()> step);

// The hand-overs not yet freed to their end (the one under way among them).
size_t PendingDisposals();

// Waits until every hand-over made before the call is freed (tests and benchmarks).
void WaitForDisposals();

}  // namespace KYV
