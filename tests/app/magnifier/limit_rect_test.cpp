#include "app/magnifier/LimitRect.h"

#include <gtest/gtest.h>

using namespace KYV::shell;

namespace {

struct Case {
    RECT rect;
    RECT bounds;
    RECT expected;
};

TEST(LimitRect, SlidesInsideThenClips) {
    const Case kCases[] = {
        // The worked rectangles: slid right, slid left and up, too wide.
        {{-10, 5, 90, 55}, {0, 0, 200, 100}, {0, 5, 100, 55}},
        {{150, 80, 250, 130}, {0, 0, 200, 100}, {100, 50, 200, 100}},
        {{0, 0, 300, 50}, {0, 0, 200, 100}, {0, 0, 200, 50}},
        // Inside already; too tall and above; wider than bounds that do not start at 0.
        {{20, 30, 60, 70}, {0, 0, 200, 100}, {20, 30, 60, 70}},
        {{10, -20, 50, 200}, {0, 0, 200, 100}, {10, 0, 50, 100}},
        {{-500, 40, 500, 60}, {30, 10, 130, 110}, {30, 40, 130, 60}},
        // Nothing left: empty bounds or an empty rectangle.
        {{10, 10, 50, 50}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{10, 10, 10, 50}, {0, 0, 200, 100}, {0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        const RECT r = LimitRect(c.rect, c.bounds);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " gives "
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

}  // namespace
