#pragma once
// Taking dropped files, and the files of one WM_DROPFILES message, given back to the system with
// the object, also when the handling of the drop throws.

#include <windows.h>

#include <shellapi.h>

#include "common/kyv_string.h"

namespace KYV {

// The window takes dropped files (WM_DROPFILES): its extended style, which is all that
// DragAcceptFiles sets, without loading the shell's library when a window is made.
void AcceptDroppedFiles(HWND window);

class DropScope {
public:
    explicit DropScope(HDROP drop) : m_drop(drop) {}
    ~DropScope() { DragFinish(m_drop); }
    DropScope(const DropScope&) = delete;
    DropScope& operator=(const DropScope&) = delete;

    unsigned int count() const;
    // The path of the file at index, however long; empty when there is none.
    string path(unsigned int index) const;
    string first_path() const { return path(0); }

private:
    HDROP m_drop;
};

}  // namespace KYV
