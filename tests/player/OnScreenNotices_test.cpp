// The on-screen notices through their face, on a time source of the test's own: the lines a draw
// puts where, which messages a draw leaves out once their time is over, and where a replacing text
// goes. The texts of the kinds and the rules between kinds are the window's tests
// (TemporaryMessages_test.cpp), through the window that shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/dibsection.h"
#include "common/kyv_error.h"
#include "player/OnScreenNotices.h"

using namespace KYV;

namespace {

class TestTime : public IPlayerTimeSource {
public:
    double Now() const override { return now; }
    double now = 100.0;
};

// A picture with a font of size pixels, drawn into by the notices.
class Picture {
public:
    static constexpr int kWidth = 320, kHeight = 240;
    explicit Picture(int size) { dib.create32(kWidth, kHeight, L"Arial", size, false); }
    // The rows holding pixels of the notices' green.
    std::vector<int> GreenRows() const {
        GdiFlush();
        std::vector<int> rows;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = dib.pixel_addr() + y * dib.rowbytes() + x * 4;
                if (p[0] == 0 && p[1] == 255 && p[2] == 0) {
                    rows.push_back(y);
                    break;
                }
            }
        return rows;
    }
    int LeftmostGreen() const {
        GdiFlush();
        int left = kWidth;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < left; ++x) {
                const uint8_t* p = dib.pixel_addr() + y * dib.rowbytes() + x * 4;
                if (p[0] == 0 && p[1] == 255 && p[2] == 0) left = x;
            }
        return left;
    }
    textual_dibsection dib;
};

class OnScreenNoticesTest : public testing::Test {
protected:
    void SetUp() override { notices.SetTimeSource(&time); }
    std::vector<string> Texts() const {
        std::vector<string> texts;
        for (const TemporaryMessage& m : notices.Messages()) texts.push_back(m.text);
        return texts;
    }
    TestTime time;
    OnScreenNotices notices;
};

}  // namespace

TEST_F(OnScreenNoticesTest, EachShowingMessageIsALineFromTheLowerLeftOfTheVisibleArea) {
    constexpr int kSize = 16;
    const int line = 20;  // 16 * 1.25
    struct Case {
        RECT visible;
        int top;  // of the first line
    };
    // 150 above the visible area's bottom, 10 inside its left; never closer than 10 to the top.
    for (const Case& c : {Case{{40, 0, 300, 230}, 80}, Case{{0, 20, 300, 100}, 10}}) {
        SCOPED_TRACE(c.top);
        notices.Clear();
        // Capitals alone, so that each line's green starts at its letters' top.
        notices.ShowText(L"HHHH", 5);
        notices.ShowMessage(TemporaryMessage::kZoom50, true, 0, 1.0);  // no time: no line
        notices.ShowText(L"HH", 5);
        notices.ShowText(L"HHH", 5);
        Picture picture(kSize);
        notices.Draw(picture.dib.dc(), c.visible, kSize);
        // The green rows in runs, one a line: each run starts a line's height after the one before.
        const std::vector<int> rows = picture.GreenRows();
        std::vector<int> starts;
        for (size_t i = 0; i < rows.size(); ++i)
            if (i == 0 || rows[i] > rows[i - 1] + 1) starts.push_back(rows[i]);
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_GE(starts[0], c.top);
        EXPECT_LT(starts[0], c.top + kSize);
        EXPECT_EQ(starts[1] - starts[0], line);
        EXPECT_EQ(starts[2] - starts[1], line);
        EXPECT_GE(picture.LeftmostGreen(), c.visible.left + 10);
        EXPECT_LT(picture.LeftmostGreen(), c.visible.left + 10 + kSize);
    }
}

TEST_F(OnScreenNoticesTest, AMessageIsDrawnForItsSecondsOnTheTimeSourceAndTheLinesClose) {
    constexpr int kSize = 16;
    const RECT visible{0, 0, 320, 230};
    notices.ShowText(L"HHHH", 2);
    notices.ShowText(L"HHHH HH", 5);
    notices.ShowMessage(TemporaryMessage::kZoom50, true, 0, 1.0);  // no time: never drawn
    Picture both(kSize);
    notices.Draw(both.dib.dc(), visible, kSize);
    ASSERT_FALSE(both.GreenRows().empty());
    EXPECT_LT(both.GreenRows().back(), 80 + 40);

    time.now += 3;  // the first is over: the second moves up into its line
    Picture second(kSize);
    notices.Draw(second.dib.dc(), visible, kSize);
    ASSERT_FALSE(second.GreenRows().empty());
    EXPECT_LT(second.GreenRows().back(), 80 + 20);

    time.now += 2.5;
    Picture none(kSize);
    notices.Draw(none.dib.dc(), visible, kSize);
    EXPECT_TRUE(none.GreenRows().empty());
    EXPECT_EQ(notices.Messages().size(), 3u) << "expired messages stay, to be reused";
}

TEST_F(OnScreenNoticesTest, AReplacingTextTakesTheEarlierLineWhileThatShows) {
    struct Case {
        const char* name;
        double earlierAge;           // seconds the earlier text has shown, of 5
        bool replacingShowsAlready;  // the new text has a line of its own
        std::vector<string> texts;   // the list afterwards
        double duration;             // of the replacing text's line
    };
    const Case cases[] = {
        {"earlier showing", 1, false, {L"frames 3 to 5 lost", L"other"}, 7},
        {"earlier over", 6, false, {L"frames 3 to 5 lost", L"other"}, 7},
        {"replacing text showing", 1, true, {L"other", L"frames 3 to 5 lost"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.Clear();
        notices.ShowText(L"frame 3 lost", 5);
        notices.ShowText(L"other", 30);
        if (c.replacingShowsAlready) notices.ShowText(L"frames 3 to 5 lost", 5);
        time.now += c.earlierAge;
        notices.ReplaceText(L"frame 3 lost", L"frames 3 to 5 lost", 7);
        EXPECT_EQ(Texts(), c.texts);
        const auto replaced =
            *std::find_if(notices.Messages().begin(), notices.Messages().end(),
                          [](const TemporaryMessage& m) { return m.text == L"frames 3 to 5 lost"; });
        EXPECT_EQ(replaced.duration, c.duration);
        EXPECT_EQ(replaced.age.elapsed(), 0.0) << "its time starts now";
        EXPECT_EQ(replaced.kind, TemporaryMessage::kText);
    }
}

TEST_F(OnScreenNoticesTest, AKindOutsideTheListIsRefused) {
    EXPECT_THROW(notices.ShowMessage(TemporaryMessage::kText, true, 5, 1.0), exception);
    EXPECT_THROW(notices.ShowMessage(static_cast<TemporaryMessage::Kind>(7), true, 5, 1.0), exception);
    EXPECT_TRUE(notices.Messages().empty());
}
