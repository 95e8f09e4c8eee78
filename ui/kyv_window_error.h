#pragma once
// No exception may unwind through the system's frames between a message loop
// and a window procedure: on x64 Windows such an exception can be lost or end
// the process. Window procedures (and dialog procedures) therefore keep the
// first error of the UI thread here, and every message loop throws it again on
// its own stack right after dispatching.

#include <exception>

namespace KYV {

// Keeps error unless an earlier one is still waiting; later ones are dropped.
void KeepWindowError(std::exception_ptr error);
// Call inside a catch block: keeps the exception being handled.
void KeepCurrentWindowError();
bool HasWindowError();
// Throws the kept error (exception family, bare narrow or wide text, anything)
// and forgets it; does nothing when none is kept. Message loops call it right
// after DispatchMessageW, IsDialogMessageW or DialogBoxParamW.
void RethrowWindowError();
// Forgets the kept error without throwing it.
void DiscardWindowError();
// Hands the kept error over (null when none is kept) and forgets it: a caller that must tell
// its own error from an earlier one sets the earlier one aside and keeps it again afterwards.
std::exception_ptr TakeWindowError();

// Around a modal loop of the system (DialogBoxParamW): an error kept before the loop is set aside
// for the loop outside; after the loop, Finish throws what was kept while it ran, unless the
// dialog was confirmed: then that error stays kept for the loop outside, and the confirmed values
// are not lost to it. The error set aside is kept again however the scope ends.
class ModalLoopErrors {
public:
    ModalLoopErrors() : m_earlier(TakeWindowError()) {}
    ~ModalLoopErrors();
    ModalLoopErrors(const ModalLoopErrors&) = delete;
    ModalLoopErrors& operator=(const ModalLoopErrors&) = delete;

    void Finish(bool confirmed);

private:
    std::exception_ptr m_earlier;
};

// Runs call and keeps whatever it throws; returns false when it threw.
template <class Call>
bool CallKeepingWindowError(Call&& call) {
    try {
        call();
        return true;
    } catch (...) {
        KeepCurrentWindowError();
        return false;
    }
}

}  // namespace KYV
