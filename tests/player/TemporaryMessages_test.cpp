// Temporary messages of the video window: the text of each kind, one message per kind in request
// order, the window zoom kinds replacing each other, free texts each on a line, expiry on the window's
// clock, and where the lines are drawn (pixels), with a screenshot for people.
#include <gtest/gtest.h>

#include "support/audio_test_support.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using playertest::PlaybackHarness;
using Kind = TemporaryMessage::Kind;

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);

class TemporaryMessages : public testing::Test {
protected:
    // Opens the clip with no side sound, so that no notice of its absence joins the messages, and
    // lets it fill its cache; the window.
    playertest::TestVideoWindow& Open(unsigned int width = 320, unsigned int height = 192) {
        audio.has_stream = false;
        playertest::SharedHost().resize(static_cast<int>(width) + 40, static_cast<int>(height) + 40);
        video = playertest::WriteClip(folder.path(), L"messages", 6, 3, width, height, 1);
        auto& w = h.OpenFile(video.path);
        EXPECT_TRUE(h.RunUntil([&] { return !w.IsRefillingVideoFrameCache(); }));
        return w;
    }
    std::vector<std::pair<Kind, std::wstring>> Messages() {
        std::vector<std::pair<Kind, std::wstring>> list;
        for (const TemporaryMessage& m : h.Window().notices.Messages()) list.emplace_back(m.kind, m.text);
        return list;
    }
    // The pending frame drawn with its overlays into a picture of the client area; reference gets
    // the frame alone.
    void Draw(dibsection& drawn, dibsection& reference) {
        auto& w = h.Window();
        dibsection* picture = nullptr;
        const PreparedVideoSample* sample = w.GetCurrentPendingFrame(&picture);
        ASSERT_NE(sample, nullptr);
        ASSERT_NE(picture, nullptr);
        drawn.create32(w.width(), w.height());
        reference.create32(w.width(), w.height());
        BitBlt(reference.dc(), 0, 0, picture->width(), picture->height(), picture->dc(), 0, 0, SRCCOPY);
        w.DrawFrame(drawn.dc(), sample, *picture);
        GdiFlush();
    }
    static COLORREF Pixel(const dibsection& d, int x, int y) {
        const uint8_t* p = d.pixel_addr() + d.rowbytes() * y + 4 * x;
        return RGB(p[2], p[1], p[0]);
    }
    // Pixels of the rows [top, bottom) that differ from the reference, and those of the message colour.
    static int Differing(const dibsection& a, const dibsection& b, int top, int bottom) {
        int n = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, a.height()); ++y)
            for (int x = 0; x < a.width(); ++x) n += Pixel(a, x, y) != Pixel(b, x, y);
        return n;
    }
    static int Green(const dibsection& a, int top, int bottom) {
        int n = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, a.height()); ++y)
            for (int x = 0; x < a.width(); ++x) n += Pixel(a, x, y) == kGreen;
        return n;
    }
    int LineHeight() {
        string face;
        int size = 0;
        bool bold = false;
        h.Window().dib().get_font(face, size, bold);
        return static_cast<int>(std::lround(size * 1.25));
    }
    int FirstLine() { return std::max(10, static_cast<int>(h.Window().visible_rect.bottom) - 150); }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    playertest::FakeSideAudio audio;
    playertest::FakeSideAudioScope scope{audio};
    PlaybackHarness h;
};

}  // namespace

TEST_F(TemporaryMessages, EachKindHasItsText) {
    auto& w = Open();
    const struct {
        Kind kind;
        bool on;
        const wchar_t* text;
    } cases[] = {
        {TemporaryMessage::kZerovurZoom, false, L"Zerovur zoom 100%"},
        {TemporaryMessage::kSubtitles, true, L"Subtitles ON"},
        {TemporaryMessage::kSubtitles, false, L"Subtitles OFF"},
        {TemporaryMessage::kLocalNarration, true, L"Local narration ON"},
        {TemporaryMessage::kLocalNarration, false, L"Local narration OFF"},
        {TemporaryMessage::kZoom50, true, L"50% zoom"},
        {TemporaryMessage::kZoom100, true, L"100% zoom"},
        {TemporaryMessage::kZoom200, true, L"200% zoom"},
    };
    for (const auto& c : cases) {
        w.notices.Clear();
        w.ShowTemporaryMessage(c.kind, c.on, 5);
        ASSERT_EQ(w.notices.Messages().size(), 1u);
        EXPECT_EQ(w.notices.Messages()[0].text, c.text);
        EXPECT_EQ(w.notices.Messages()[0].on, c.on);
        EXPECT_EQ(w.notices.Messages()[0].duration, 5.0);
    }
}

TEST_F(TemporaryMessages, OnePerKindInTheOrderOfTheirFirstRequest) {
    auto& w = Open();
    w.ShowTemporaryMessage(TemporaryMessage::kSubtitles, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kLocalNarration, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kZerovurZoom, true, 5);
    h.time.Advance(4);
    w.ShowTemporaryMessage(TemporaryMessage::kSubtitles, false, 5);
    EXPECT_EQ(Messages(), (std::vector<std::pair<Kind, std::wstring>>{
                              {TemporaryMessage::kSubtitles, L"Subtitles OFF"},
                              {TemporaryMessage::kLocalNarration, L"Local narration ON"},
                              {TemporaryMessage::kZerovurZoom, L"Zerovur zoom 100%"}}));
    // Re-requested: the full new duration from the second request.
    h.time.Advance(2);
    EXPECT_LE(w.notices.Messages()[0].age.elapsed(), w.notices.Messages()[0].duration);
    EXPECT_GT(w.notices.Messages()[1].age.elapsed(), w.notices.Messages()[1].duration);
}

TEST_F(TemporaryMessages, TheWindowZoomKindsReplaceEachOther) {
    auto& w = Open();
    w.ShowTemporaryMessage(TemporaryMessage::kSubtitles, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kZoom50, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kZoom100, true, 5);
    EXPECT_EQ(Messages(),
              (std::vector<std::pair<Kind, std::wstring>>{{TemporaryMessage::kSubtitles, L"Subtitles ON"},
                                                          {TemporaryMessage::kZoom100, L"100% zoom"}}));
    h.time.Advance(3);
    w.ShowTemporaryMessage(TemporaryMessage::kZoom100, true, 5);
    h.time.Advance(3);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_LE(w.notices.Messages()[1].age.elapsed(), 5.0) << "shown for the new duration";
    // A zoom kind before others: replaced in place of the first, erased by index afterwards.
    w.notices.Clear();
    w.ShowTemporaryMessage(TemporaryMessage::kZoom200, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kSubtitles, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kLocalNarration, true, 5);
    w.ShowTemporaryMessage(TemporaryMessage::kZoom50, true, 5);
    EXPECT_EQ(Messages(), (std::vector<std::pair<Kind, std::wstring>>{
                              {TemporaryMessage::kSubtitles, L"Subtitles ON"},
                              {TemporaryMessage::kLocalNarration, L"Local narration ON"},
                              {TemporaryMessage::kZoom50, L"50% zoom"}}));
}

// Free texts are the window's own notices, which may come together: each keeps a line of its own
// until it expires, a text asked for again while it shows starts its time again, and an expired
// one's place is taken by the next text.
TEST_F(TemporaryMessages, FreeTextsOfKindSixEachKeepALine) {
    auto& w = Open();
    using List = std::vector<std::pair<Kind, std::wstring>>;
    w.ShowTemporaryMessage(TemporaryMessage::kZoom200, true, 5);
    w.ShowTemporaryText(L"first notice", 2);
    w.ShowTemporaryText(L"second notice", 5);
    w.ShowTemporaryText(L"third notice", 5);
    EXPECT_EQ(Messages(), (List{{TemporaryMessage::kZoom200, L"200% zoom"},
                                {TemporaryMessage::kText, L"first notice"},
                                {TemporaryMessage::kText, L"second notice"},
                                {TemporaryMessage::kText, L"third notice"}}));
    EXPECT_EQ(w.notices.Messages()[1].duration, 2.0);
    EXPECT_EQ(w.notices.Messages()[2].duration, 5.0);

    // Each is drawn on its own line.
    const int first = FirstLine(), line = LineHeight();
    dibsection drawn, reference;
    Draw(drawn, reference);
    for (int i = 0; i < 4; ++i) EXPECT_GT(Green(drawn, first + i * line, first + (i + 1) * line), 20) << i;

    h.time.Advance(1.5);
    w.ShowTemporaryText(L"second notice", 5);  // again while it shows: its time starts again
    EXPECT_EQ(w.notices.Messages().size(), 4u);
    h.time.Advance(1);  // the first has expired, the second was renewed 1 s ago
    w.ShowTemporaryText(L"fourth notice", 5);
    EXPECT_EQ(Messages(), (List{{TemporaryMessage::kZoom200, L"200% zoom"},
                                {TemporaryMessage::kText, L"fourth notice"},
                                {TemporaryMessage::kText, L"second notice"},
                                {TemporaryMessage::kText, L"third notice"}}));
    h.time.Advance(3);  // 5.5 s after the third, 4 s after the second's renewal
    std::vector<std::wstring> showing;
    for (const TemporaryMessage& m : w.notices.Messages())
        if (m.kind == TemporaryMessage::kText && m.age.elapsed() <= m.duration) showing.push_back(m.text);
    EXPECT_EQ(showing, (std::vector<std::wstring>{L"fourth notice", L"second notice"}));
}

TEST_F(TemporaryMessages, AnUnknownKindThrowsAndChangesNothing) {
    auto& w = Open();
    w.ShowTemporaryMessage(TemporaryMessage::kZoom50, true, 5);
    for (int kind : {-1, 6, 7}) {
        try {
            w.ShowTemporaryMessage(static_cast<Kind>(kind), true, 5);
            ADD_FAILURE() << "kind " << kind << " accepted";
        } catch (const exception& e) {
            EXPECT_NE(e.describe().find(L"unknown temporary message type"), string::npos);
        }
    }
    EXPECT_EQ(Messages(),
              (std::vector<std::pair<Kind, std::wstring>>{{TemporaryMessage::kZoom50, L"50% zoom"}}));
}

TEST_F(TemporaryMessages, LinesSitAtTheLowerLeftAndExpiredOnesTakeNone) {
    auto& w = Open();
    const int first = FirstLine(), line = LineHeight();
    ASSERT_EQ(first, static_cast<int>(w.visible_rect.bottom) - 150);
    w.ShowTemporaryMessage(TemporaryMessage::kSubtitles, true, 2);
    w.ShowTemporaryText(VovudivOvavaWindow::kNoAudioNotice, 5);
    dibsection drawn, reference;
    Draw(drawn, reference);
    EXPECT_EQ(Differing(drawn, reference, 0, first - 1), 0);
    EXPECT_GT(Green(drawn, first, first + line), 20);
    EXPECT_GT(Green(drawn, first + line, first + 2 * line), 20);
    EXPECT_EQ(Differing(drawn, reference, first + 2 * line + 2, drawn.height()), 0);
    // Text starts 10 pixels in from the visible rectangle's left.
    int left = drawn.width();
    for (int y = first; y < first + 2 * line; ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (Pixel(drawn, x, y) == kGreen) left = std::min(left, x);
    EXPECT_GE(left, w.visible_rect.left + 10);
    EXPECT_LE(left, w.visible_rect.left + 14);

    // The first expires: the notice moves up to the first line.
    h.time.Advance(3);
    Draw(drawn, reference);
    EXPECT_GT(Green(drawn, first, first + line), 20);
    EXPECT_EQ(Differing(drawn, reference, first + line + 2, drawn.height()), 0);
    // Both expired: nothing drawn.
    h.time.Advance(3);
    Draw(drawn, reference);
    EXPECT_EQ(Differing(drawn, reference, 0, drawn.height()), 0);
}

TEST_F(TemporaryMessages, AMessageOfNoDurationIsNeverDrawn) {
    auto& w = Open();
    w.ShowTemporaryMessage(TemporaryMessage::kZoom100, true, 0);
    w.ShowTemporaryText(L"negative", -1);
    dibsection drawn, reference;
    Draw(drawn, reference);
    EXPECT_EQ(Differing(drawn, reference, 0, drawn.height()), 0);
}

TEST_F(TemporaryMessages, InALowWindowTheFirstLineSitsTenPixelsDown) {
    auto& w = Open(128, 64);
    ASSERT_LT(w.visible_rect.bottom - w.visible_rect.top, 160);
    w.ShowTemporaryMessage(TemporaryMessage::kZoom50, true, 5);
    dibsection drawn, reference;
    Draw(drawn, reference);
    EXPECT_EQ(Differing(drawn, reference, 0, 9), 0);
    EXPECT_GT(Green(drawn, 10, 10 + LineHeight()), 10);
}

TEST_F(TemporaryMessages, ScreenshotOfAPlayingWindowWithMessages) {
    auto& w = Open(480, 272);
    w.ShowTemporaryMessage(TemporaryMessage::kZoom200, true, 60);
    w.ShowTemporaryText(VovudivOvavaWindow::kNoAudioNotice, 60);
    w.Play();
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    w.Pause();
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(w, image);
    EXPECT_GT(image.count_of(RECT{0, FirstLine(), 480, FirstLine() + 2 * LineHeight()}, kGreen), 40);
    EXPECT_TRUE(kyvtest::SaveScreenshot(w, L"player_temporary_message"));
}
