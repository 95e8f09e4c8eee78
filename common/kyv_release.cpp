#include "common/kyv_release.h"

namespace KYV {

// Only 64-bit release builds are made.
const wchar_t g_szReleaseMode[] = L"release 64-bit";

}  // namespace KYV
