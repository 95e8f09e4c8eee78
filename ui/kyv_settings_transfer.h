#pragma once
// One routine both loads and saves a group of settings: the operation chooses.

#include "common/kyv_error.h"
#include "common/kyv_string.h"
#include "ui/kyv_registry.h"

namespace KYV {

// Operation 0 reads the value, 1 writes it; any other throws preferences_exception with an
// empty message, reading and writing nothing. For RECT, string, bool, int and unsigned long.
template <class T>
void GetOrSetValue(T& value, ApplicationSettings& settings, ApplicationSettings::Operation operation,
                   const string& subKey, const string& valueName) {
    if (operation == ApplicationSettings::Read)
        settings.GetValue(value, subKey, valueName);
    else if (operation == ApplicationSettings::Write)
        settings.SetValue(value, subKey, valueName);
    else
        KYV_THROW(preferences_exception, L"");
}

}  // namespace KYV
