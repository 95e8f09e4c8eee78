// A played clip with subtitle and narration side files for the display and narration tests: the
// fractal clip, its side files written before it opens, the harness that plays it and the
// reference decode of its frames.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "player/DovivozEravere.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/recording_speech.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/media/support/SubtitleTestSupport.h"

namespace playertest {

// (text, start ms, end ms) of the items of one side file.
using SideItems = std::vector<kyvtest::Entry>;

inline void WriteSideFile(const std::wstring& video, const wchar_t* extension, const SideItems& items) {
    KYV::Subtitles list;
    for (const auto& [text, start, end] : items) list.Add(kyvtest::item(text, start, end));
    list.SaveSRT(KYV::SideFilePath(video, extension));
}

struct SubtitleClipOptions {
    unsigned int frames = 40;  // at 25 fps
    unsigned int width = 320;
    unsigned int height = 96;
    bool loop = false;
    double start_seconds = 0;                          // clip start within the file
    double rate = 0;                                   // player rate; 0 the native 25 fps
    SideItems subtitles{};                             // none: no "srt" file
    SideItems narration{};                             // none: no "narration" file
    bool speech = true;                                // the window gets the recording speech system
    KYV::ITextToSpeechSystem* other_speech = nullptr;  // given instead when set
    bool take_in_side_lists = true;                    // Open waits until the lists are in
};

class SubtitleClip {
public:
    // The window cancels speech as it closes, when the harness no longer reaches it.
    ~SubtitleClip() {
        speech.frame = nullptr;
        h.Close();
    }

    void Open(const SubtitleClipOptions& o) {
        options = o;
        video = WriteClip(folder.path(), L"subs", o.frames, 5, o.width, o.height, 1);
        if (!o.subtitles.empty()) WriteSideFile(video.path, L"srt", o.subtitles);
        if (!o.narration.empty()) WriteSideFile(video.path, L"narration", o.narration);
        KYV::DovivozEravereWindowCreationParameters p = OpenParameters(video.path);
        p.loop = o.loop;
        p.frame_rate = o.rate;
        p.start_time.SetTotalSeconds(o.start_seconds);
        p.speech_system = o.other_speech != nullptr ? o.other_speech : o.speech ? &speech : nullptr;
        h.Open(p);
        if (o.take_in_side_lists && !h.TakeInSideLists()) throw std::runtime_error("the side files were not taken in");
        h.step = 1.0 / (o.rate > 0 ? o.rate : 25.0);
        TestVideoWindow* window = &h.Window();
        speech.frame = [window] { return window->CurrentPhysicalVideoFrame(); };
        unsigned long long bytes = 0;
        reference = ReferenceFrames(*h.Window().decoder, Samples(video), bytes);
        first_frame = static_cast<int>(o.start_seconds * 25 + 0.5);
        // A clip starts at a key frame (one every fifth frame): the tests ask for such starts.
        if (h.Window().content.start_time.TotalNanoseconds() !=
            static_cast<uint64_t>(first_frame) * 40000000u)
            throw std::runtime_error("the clip does not start at the frame asked for");
    }
    TestVideoWindow& W() { return h.Window(); }
    // The reference picture of a clip frame (zero-based).
    const std::vector<uint8_t>& Reference(int clipFrame) const {
        return reference[static_cast<size_t>(clipFrame + first_frame)];
    }
    // The bounds of the drawn pixels that differ from the frame's reference; empty when none.
    RECT Changed(const DrawnFrame& d) const {
        const std::vector<uint8_t>& r = Reference(d.frame_number);
        RECT box{LONG(options.width), LONG(options.height), -1, -1};
        for (int y = 0; y < int(options.height); ++y)
            for (int x = 0; x < int(options.width); ++x) {
                const size_t i = (size_t(y) * options.width + x) * 4;
                if (d.pixels[i] == r[i] && d.pixels[i + 1] == r[i + 1] && d.pixels[i + 2] == r[i + 2])
                    continue;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        if (box.right < 0) return RECT{0, 0, 0, 0};
        return box;
    }
    // Pixels of the region of a drawn frame for which the test holds (the test gets the drawn
    // colour and the reference colour).
    template <class Test>
    int Count(const DrawnFrame& d, const RECT& region, Test test) const {
        const std::vector<uint8_t>& r = Reference(d.frame_number);
        int n = 0;
        for (int y = std::max<LONG>(0, region.top); y < std::min<LONG>(options.height, region.bottom); ++y)
            for (int x = std::max<LONG>(0, region.left); x < std::min<LONG>(options.width, region.right);
                 ++x) {
                const size_t i = (size_t(y) * options.width + x) * 4;
                n += test(RGB(d.pixels[i + 2], d.pixels[i + 1], d.pixels[i]), RGB(r[i + 2], r[i + 1], r[i]))
                         ? 1
                         : 0;
            }
        return n;
    }
    // Draws the frame on screen again, as the shell does on a redraw of a paused window.
    void Redraw() {
        const size_t before = h.drawn.size();
        InvalidateRect(W(), nullptr, FALSE);
        h.RunUntil([&] { return h.drawn.size() > before; }, 1000, 10000);
    }

    kyvtest::TempFolder folder;
    SubtitleClipOptions options;
    FractalVideo video;
    RecordingSpeech speech;  // outlives the window, which cancels speech as it closes
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;  // the whole file's frames
    int first_frame = 0;                          // the file frame of the clip's first frame
};

}  // namespace playertest
