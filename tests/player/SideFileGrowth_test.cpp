// Side files of many entries, read at two sizes four times apart as the opening of a video reads
// them: the readers' work and the processor time grow no faster than the file
// (tests/common/support/kyv_growth.h), for a file read whole and for one that fails at its end
// (whose entries read so far are then dropped).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/kyv_string.h"
#include "media/VideoSubtitle.h"
#include "player/SideFile.h"
#include "tests/common/support/kyv_growth.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace {

using KYV::SideFile;
using Origin = SideFile::Origin;

// count entries of one second each, a second apart; with overlapEnd the last one starts inside the
// one before it, so the file fails once every entry is read.
std::string side_file_text(size_t count, bool overlapEnd) {
    std::string text;
    char entry[160];
    const auto stamp = [](char* out, size_t ms) {
        std::snprintf(out, 16, "%02u:%02u:%02u,%03u", static_cast<unsigned>(ms / 3600000),
                      static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                      static_cast<unsigned>(ms % 1000));
    };
    for (size_t i = 0; i < count; ++i) {
        const size_t start = 2000 * i - (overlapEnd && i + 1 == count && i > 0 ? 1500 : 0);
        char from[16], to[16];
        stamp(from, start);
        stamp(to, start + 1000);
        std::snprintf(entry, sizeof entry, "%u\r\n%s --> %s\r\nentry %u of the file\r\n\r\n",
                      static_cast<unsigned>(i + 1), from, to, static_cast<unsigned>(i + 1));
        text += entry;
    }
    return text;
}

}  // namespace

TEST(SideFileGrowth, GrowsLinearlyReadWholeOrFailingAtItsEnd) {
    for (const bool overlapEnd : {false, true}) {
        SCOPED_TRACE(overlapEnd ? "failing at its end" : "read whole");
        kyvtest::TempFolder folder;
        const auto make = [&](size_t n) {
            const std::wstring path =
                folder.write(L"clip_" + std::to_wstring(n) + L".srt", side_file_text(n, overlapEnd));
            return std::function<void()>([path, n, overlapEnd] {
                KYV::Subtitles list;
                SideFile file;
                file.Load(path, list);
                EXPECT_EQ(file.origin(), overlapEnd ? Origin::kFailed : Origin::kRead) << file.error().c_str();
                EXPECT_EQ(list.Count(), overlapEnd ? 0 : static_cast<int>(n));
            });
        };
        const kyvtest::Growth growth = kyvtest::MeasureGrowth(make, 4000, 16000);
        EXPECT_LE(growth.WorkRatio(), kyvtest::kLinearBound) << growth;
        EXPECT_LE(growth.TimeRatio(), kyvtest::kLinearBound) << growth;
    }
}
