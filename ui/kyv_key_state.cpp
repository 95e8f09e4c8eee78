/*
 * Answers whether a key is down through one process-wide atomic function pointer, which is never
 * null because a null replacement stores the default.
 */
#include "ui/kyv_key_state.h"

#include <atomic>

#include "common/kyv_drawing.h"

namespace KYV {

namespace {
bool system_key_state(int virtualKey) { return IsKeyDown(virtualKey); }

std::atomic<KeyStateFunction> g_keyState{&system_key_state};
}  // namespace

bool IsToolkitKeyDown(int virtualKey) { return g_keyState.load()(virtualKey); }

KeyStateFunction SetKeyStateFunction(KeyStateFunction function) {
    return g_keyState.exchange(function ? function : &system_key_state);
}

}  // namespace KYV
