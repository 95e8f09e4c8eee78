// The command tables and the argument quoting.
#include "app/window/AppCommandTables.h"

#include <algorithm>

#include "app/prefs/MemorySizing.h"
#include "app/resources/resource.h"

namespace KYV::shell {

const std::array<FrameRateCommand, 14> g_frameRateCmds = {{
    {ID_FRAMERATE_1, 1},
    {ID_FRAMERATE_12, 12},
    {ID_FRAMERATE_24, 24},
    {ID_FRAMERATE_25, 25},
    {ID_FRAMERATE_30, 30},
    {ID_FRAMERATE_48, 48},
    {ID_FRAMERATE_50, 50},
    {ID_FRAMERATE_60, 60},
    {ID_FRAMERATE_70, 70},
    {ID_FRAMERATE_75, 75},
    {ID_FRAMERATE_90, 90},
    {ID_FRAMERATE_96, 96},
    {ID_FRAMERATE_100, 100},
    {ID_FRAMERATE_120, 120},
}};

// The last row's 0 is not a size but a request to ask the machine, which
// FrameCacheCommandMegabytes resolves at each call.
const std::array<FrameCacheSizeCommand, 6> g_frameCacheSizes = {{
    {ID_CACHE_TINY, 256},
    {ID_CACHE_SMALL, 512},
    {ID_CACHE_MEDIUM, 768},
    {ID_CACHE_LARGE, 1024},
    {ID_CACHE_MAXIMUM, 1330},
    {ID_CACHE_ULTRA, 0},
}};

uint64_t FrameCacheCommandMegabytes(const FrameCacheSizeCommand& row) {
    return row.megabytes != 0 ? row.megabytes : DetectMaxBufferSizeMB();
}

// The order matters: the menu bar takes the first nine rows, so 48 and 72 must stay last.
const std::array<StatsFontSizeCommand, 11> g_statsFontSizes = {{
    {ID_STATS_FONT_9, 9},
    {ID_STATS_FONT_10, 10},
    {ID_STATS_FONT_11, 11},
    {ID_STATS_FONT_12, 12},
    {ID_STATS_FONT_14, 14},
    {ID_STATS_FONT_16, 16},
    {ID_STATS_FONT_18, 18},
    {ID_STATS_FONT_24, 24},
    {ID_STATS_FONT_36, 36},
    {ID_STATS_FONT_48, 48},
    {ID_STATS_FONT_72, 72},
}};

// Backslashes are counted, not copied, until the next character shows whether they must be
// doubled. An empty path gives two quotes, still one argument.
KYV::string QuoteCommandLineArgument(const KYV::string& path) {
    KYV::string quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : path) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Doubled backslashes stand for themselves and the extra one escapes the quote: one
            // backslash before a quote becomes three.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += c;
        backslashes = 0;
    }
    // The closing quote follows: the backslashes before it are doubled too.
    quoted.append(backslashes * 2, L'\\');
    // A path ending in a backslash, such as C:\, becomes "C:\\"; with a single one the parser
    // would take this quote as part of the argument.
    quoted += L'"';
    return quoted;
}

}  // namespace KYV::shell
