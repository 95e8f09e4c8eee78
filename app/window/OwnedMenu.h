#pragma once
// A popup menu kept until the next one replaces it or its owner goes: a modeless popup may still
// be on the screen (and deliver its choice) after the call that showed it has returned.

#include <windows.h>

namespace KYV::shell {

class OwnedMenu {
public:
    OwnedMenu() = default;
    OwnedMenu(const OwnedMenu&) = delete;
    OwnedMenu& operator=(const OwnedMenu&) = delete;
    ~OwnedMenu() { reset(nullptr); }

    HMENU get() const { return m_menu; }
    void reset(HMENU menu) {
        if (m_menu) DestroyMenu(m_menu);
        m_menu = menu;
    }

private:
    HMENU m_menu = nullptr;
};

}  // namespace KYV::shell
