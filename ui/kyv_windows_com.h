#pragma once
// Scoped initialisation of COM.

namespace KYV {

// COM for the calling thread in the multithreaded apartment, for the object's lifetime.
// Throws lib_not_initialized_exception "can't initialize COM subsystem".
class WindowsCom {
public:
    WindowsCom();
    WindowsCom(const WindowsCom&) = delete;
    WindowsCom& operator=(const WindowsCom&) = delete;
    virtual ~WindowsCom();

private:
    bool m_initialized = false;
};

}  // namespace KYV
