#pragma once
// Build identity that the program shows (the About box).

namespace KYV {

// The build type.
extern const wchar_t g_szReleaseMode[];

}  // namespace KYV
