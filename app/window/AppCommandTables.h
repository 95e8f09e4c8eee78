#pragma once
// The command tables that the dispatcher, the menus and the context menu share, and the quoting
// of a path handed to an outside program as one argument.

#include <array>
#include <cstdint>

#include "common/kyv_string.h"

namespace KYV::shell {

struct FrameRateCommand {
    int id;
    double framesPerSecond;
};

struct FrameCacheSizeCommand {
    int id;
    uint64_t megabytes;  // 0: the most this machine offers (DetectMaxBufferSizeMB)
};

struct StatsFontSizeCommand {
    int id;
    double points;
};

// The playback frame rates of the Options menu and the context menu, in menu order.
extern const std::array<FrameRateCommand, 14> g_frameRateCmds;
// The frame-cache sizes of the Options menu, in menu order; the menu's labels name the same sizes.
extern const std::array<FrameCacheSizeCommand, 6> g_frameCacheSizes;
// The size in MiB that a frame-cache command stands for on this machine.
uint64_t FrameCacheCommandMegabytes(const FrameCacheSizeCommand& row);
// The statistics font sizes: the menu bar lists the first nine, the context menu all eleven.
extern const std::array<StatsFontSizeCommand, 11> g_statsFontSizes;
inline constexpr int kMenuBarStatsFontSizes = 9;
// The path as exactly one argument of a command line: always in double quotes, a quote inside
// escaped with a backslash, and the backslashes before a quote (the closing one included) doubled,
// so the program's argument parser gives back the path unchanged whatever it holds.
KYV::string QuoteCommandLineArgument(const KYV::string& path);

}  // namespace KYV::shell
