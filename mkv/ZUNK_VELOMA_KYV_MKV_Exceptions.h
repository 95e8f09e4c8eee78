#pragma once
// The exceptions of the Matroska library. Each puts its category in front of the message after
// its base has put its own, so a message reads from the most specific category outwards.

#include "common/kyv_error.h"

namespace KYV {

KYV_EXCEPTION_CLASS(matroska_invalid_data_exception, data_exception, "Invalid data");
KYV_EXCEPTION_CLASS(matroska_invalid_file_exception, io_exception, "Invalid file format");
KYV_EXCEPTION_CLASS(matroska_invalid_uint_exception, data_exception,
                    "Invalid uint value has been read, the file is corrupt");
KYV_EXCEPTION_CLASS(matroska_invalid_vint_exception, data_exception,
                    "Invalid vint value has been read, the file is corrupt");
KYV_EXCEPTION_CLASS(matroska_invalid_value_exception, data_exception, "Invalid value");
KYV_EXCEPTION_CLASS(matroska_invalid_element_exception, data_exception, "Element invalid in context");

// An element read failed and the recovery did not resolve it ("Read error element").
KYV_EXCEPTION_CLASS(matroska_element_read_exception, data_exception, "Invalid file format");
// A numeric element's payload is longer than its type allows; its message carries
// "Invalid file format" twice.
KYV_EXCEPTION_CLASS(matroska_element_element_length_too_long, matroska_element_read_exception,
                    "Invalid file format");

}  // namespace KYV
