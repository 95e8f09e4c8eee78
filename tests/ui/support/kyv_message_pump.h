#pragma once
// Message loops for window tests. Like every loop of the program they throw the
// error that a window procedure kept (KYV::RethrowWindowError) right after the
// dispatch that caused it.

#include <windows.h>

#include <functional>

namespace kyvtest {

// Dispatches every message that is already waiting; returns the number dispatched.
int PumpMessages();
// Dispatches messages, waiting for new ones, until done() holds; false when it did not hold
// within timeoutMs. The time limit only guards a failing test: nothing waits for time to pass.
bool PumpUntil(const std::function<bool()>& done, unsigned long timeoutMs = 10000);

}  // namespace kyvtest
