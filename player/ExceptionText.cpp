/*
 * Turns whatever was thrown into text by rethrowing it and matching its type.
 */
#include "player/ExceptionText.h"

#include "common/kyv_error.h"

namespace KYV {

string CurrentExceptionText() {
    try {
        // With no exception being handled, this calls std::terminate.
        throw;
    } catch (const exception& e) {
        return e.describe();
    } catch (const wchar_t* text) {
        return string(text);
    } catch (const char* text) {
        return string(text);
    } catch (...) {
        return string(L"unknown error occurred");
    }
}

}  // namespace KYV
