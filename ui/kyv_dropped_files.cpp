#include "ui/kyv_dropped_files.h"

#include <vector>

#include "ui/kyv_window_utils.h"

namespace KYV {

void AcceptDroppedFiles(HWND window) { AddStyleEx(window, WS_EX_ACCEPTFILES); }

unsigned int DropScope::count() const { return DragQueryFileW(m_drop, 0xFFFFFFFF, nullptr, 0); }

string DropScope::path(unsigned int index) const {
    if (index >= count()) return string();
    // Paths may be far longer than MAX_PATH: the length is asked first.
    const UINT length = DragQueryFileW(m_drop, index, nullptr, 0);
    if (length == 0) return string();
    std::vector<wchar_t> buffer(size_t(length) + 1, L'\0');
    const UINT copied = DragQueryFileW(m_drop, index, buffer.data(), length + 1);
    return string(std::wstring(buffer.data(), copied));
}

}  // namespace KYV
