// Files whose structure is repeated or aimed at one place, read at two sizes four times apart:
// the readers' work count and the processor time of the reading grow no faster than the file
// (tests/common/support/kyv_growth.h), whatever loop the work lands in.
#include <gtest/gtest.h>

#include <string>

#include "devkit/media/AmplifyingShapes.h"
#include "media/DngInfo.h"
#include "support/ImageFiles.h"
#include "tests/common/support/kyv_growth.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;

namespace {

struct DngShape {
    const char* name;
    size_t offsets;  // of the smaller file: the larger has four times as many
    size_t tags;     // per offset
    size_t fixedTags;
};

void PrintTo(const DngShape& shape, std::ostream* os) { *os << shape.name; }

class DngAimedSubIfds : public testing::TestWithParam<DngShape> {};

}  // namespace

// Offsets that all name one directory of private tags: the directory is read once, and one of far
// more entries than a picture's is not read at all.
TEST_P(DngAimedSubIfds, GrowLinearly) {
    const DngShape shape = GetParam();
    kyvtest::TempFolder folder;
    const auto make = [&](size_t n) {
        const std::wstring path = folder.path(L"aimed_" + std::to_wstring(n) + L".dng");
        EXPECT_TRUE(mediatest::WriteFile(
            path, devkit::DngSubIfdsAimedAtOnePlace(n, shape.fixedTags + shape.tags * n)));
        return std::function<void()>([path] {
            DngInfo info;
            string why;
            EXPECT_FALSE(TryReadDngInfo(path, info, why));
            EXPECT_NE(why.find(L"no main raw image"), string::npos) << why.c_str();
        });
    };
    const kyvtest::Growth growth = kyvtest::MeasureGrowth(make, shape.offsets, 4 * shape.offsets);
    EXPECT_LE(growth.WorkRatio(), kyvtest::kLinearBound) << growth;
    EXPECT_LE(growth.TimeRatio(), kyvtest::kLinearBound) << growth;
}

INSTANTIATE_TEST_SUITE_P(, DngAimedSubIfds,
                         testing::Values(DngShape{"OffsetsAndTags", 128, 4, 0},
                                         DngShape{"Offsets", 4096, 0, 512}),
                         [](const testing::TestParamInfo<DngShape>& info) { return info.param.name; });
