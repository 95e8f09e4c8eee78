#pragma once
// A shown top-level toolkit window of a given client size at the screen's
// top-left corner, to host the child windows under test.

#include "ui/kyv_window.h"

namespace kyvtest {

class HostWindow : public KYV::Window {
public:
    HostWindow(int clientWidth, int clientHeight, const wchar_t* title = L"kyv test host") {
        create(title, clientWidth, clientHeight);
        resize(clientWidth, clientHeight);
        UpdateWindow(m_hWnd);
    }
};

}  // namespace kyvtest
