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
