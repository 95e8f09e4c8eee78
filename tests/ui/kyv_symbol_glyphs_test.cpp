// The symbols the system draws with its symbol fonts: the caption buttons of every framed window.
// Without those fonts the buttons read "0", "1" and "r".
#include <gtest/gtest.h>

#include "kyv_glyph_shape.h"
#include "kyv_window_capture.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::InkMap;

struct CaptionCase {
    const char* name;
    UINT state;
    bool (*shape)(const InkMap&);
};

void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }

class CaptionButtonGlyph : public testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionButtonGlyph, IsTheSymbolNotALetter) {
    const CaptionCase& c = GetParam();
    constexpr int kWidth = 36, kHeight = 32, kEdge = 4;  // the button's raised edge is left out
    CapturedImage image;
    image.section().create32(kWidth, kHeight);
    RECT button{0, 0, kWidth, kHeight};
    ASSERT_TRUE(DrawFrameControl(image.section().dc(), &button, DFC_CAPTION, c.state));
    GdiFlush();
    const InkMap glyph(image, RECT{kEdge, kEdge, kWidth - kEdge, kHeight - kEdge},
                       GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(c.shape(glyph)) << c.name << ":\n" << glyph.picture();
}

INSTANTIATE_TEST_SUITE_P(Buttons, CaptionButtonGlyph,
                         testing::Values(CaptionCase{"minimise", DFCS_CAPTIONMIN, &kyvtest::IsBar},
                                         CaptionCase{"maximise", DFCS_CAPTIONMAX, &kyvtest::IsBox},
                                         CaptionCase{"close", DFCS_CAPTIONCLOSE, &kyvtest::IsCross}),
                         [](const testing::TestParamInfo<CaptionCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
