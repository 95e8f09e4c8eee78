#include "ui/kyv_windows_com.h"

#include <objbase.h>

#include "common/kyv_error.h"

namespace KYV {

WindowsCom::WindowsCom() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE: already initialised on this thread, which still needs its own uninitialise.
    if (result != S_OK && result != S_FALSE)
        KYV_THROW(lib_not_initialized_exception, L"can't initialize COM subsystem");
    m_initialized = true;
}

WindowsCom::~WindowsCom() {
    if (m_initialized) CoUninitialize();
}

}  // namespace KYV
