#pragma once
// Replaces the key state that the toolkit's rows, grids and dialogs read for
// Shift and Control, for its lifetime: the keys listed as held are down, every
// other key is up. Tests then never press real keys, which would reach every
// program on the shared test desktop. One override at a time.

#include <windows.h>

#include <set>

#include "ui/kyv_key_state.h"

namespace kyvtest {

class KeyStateOverride {
public:
    KeyStateOverride() : m_previous(KYV::SetKeyStateFunction(&is_down)) { s_down.clear(); }
    ~KeyStateOverride() {
        KYV::SetKeyStateFunction(m_previous);
        s_down.clear();
    }
    KeyStateOverride(const KeyStateOverride&) = delete;
    KeyStateOverride& operator=(const KeyStateOverride&) = delete;

    void Hold(int virtualKey) { s_down.insert(virtualKey); }
    void Release(int virtualKey) { s_down.erase(virtualKey); }
    void ReleaseAll() { s_down.clear(); }

private:
    static bool is_down(int virtualKey) { return s_down.count(virtualKey) != 0; }

    inline static std::set<int> s_down;
    KYV::KeyStateFunction m_previous;
};

}  // namespace kyvtest
