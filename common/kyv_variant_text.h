#pragma once
// Number conversions shared by the variant classes.

#include "common/kyv_string.h"

namespace KYV {

// Real to integer, truncated toward zero; out of range saturates and NaN gives 0.
long long truncate_to_int64(double value);
int truncate_to_int(double value);

// A number text (as KYV::is_num accepts it) as a 64-bit integer: whole numbers exactly,
// others rounded half up. False when it is no number or the result does not fit.
bool number_text_to_int64(const string& text, long long& out);
// A number text read by _wtof; false when it is no number.
bool number_text_to_real(const string& text, double& out);
// Whether a number text is above 0 as a flag reads it; false when it is no number.
bool number_text_is_positive(const string& text, bool& positive);

}  // namespace KYV
