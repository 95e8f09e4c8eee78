#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

void ReportInvalidValue(int line) {
    // A range failure never fails a read: the error is built, traced and caught right here.
    try {
        KYV::throw_traced(
            KYV::matroska_invalid_value_exception(L"Invalid value", L"Unknown file", line, "CheckRange"));
    } catch (const KYV::matroska_invalid_value_exception&) {
    }
}

}  // namespace MKV
