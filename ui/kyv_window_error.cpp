#include "ui/kyv_window_error.h"

namespace KYV {

namespace {
// One slot per thread: every thread runs its own windows and its own loop.
thread_local std::exception_ptr t_windowError;
}  // namespace

void KeepWindowError(std::exception_ptr error) {
    if (!t_windowError) t_windowError = error;
}

void KeepCurrentWindowError() { KeepWindowError(std::current_exception()); }

bool HasWindowError() { return static_cast<bool>(t_windowError); }

void RethrowWindowError() {
    if (!t_windowError) return;
    std::exception_ptr error = t_windowError;
    t_windowError = nullptr;
    std::rethrow_exception(error);
}

void DiscardWindowError() { t_windowError = nullptr; }

ModalLoopErrors::~ModalLoopErrors() {
    // The earlier error came first: it is the one the loop outside throws first.
    const std::exception_ptr during = TakeWindowError();
    KeepWindowError(m_earlier);
    KeepWindowError(during);
}

void ModalLoopErrors::Finish(bool confirmed) {
    const std::exception_ptr during = TakeWindowError();
    KeepWindowError(m_earlier);
    m_earlier = nullptr;
    if (during && !confirmed) std::rethrow_exception(during);
    KeepWindowError(during);
}

std::exception_ptr TakeWindowError() {
    std::exception_ptr error = t_windowError;
    t_windowError = nullptr;
    return error;
}

}  // namespace KYV
