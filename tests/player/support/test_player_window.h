// A concrete player window for the tests of the abstract base: every pure operation answers
// plainly, the paint handler shows a picture the test chose, and the base's protected members and
// operations are reachable.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "player/DovivozEravereWindow.h"

namespace playertest {

class TestPlayerWindow : public KYV::DovivozEravereWindow {
public:
    // Base members and operations the tests look at.
    using DovivozEravereWindow::bottom_cropping;
    using DovivozEravereWindow::content;
    using DovivozEravereWindow::copy;
    using DovivozEravereWindow::copy_subrect;
    using DovivozEravereWindow::decoder;
    using DovivozEravereWindow::decoding_threads;
    using DovivozEravereWindow::drawn_controls;
    using DovivozEravereWindow::error_buffer;
    using DovivozEravereWindow::error_buffer_capacity;
    using DovivozEravereWindow::error_messages;
    using DovivozEravereWindow::error_occurred;
    using DovivozEravereWindow::input_idle;
    using DovivozEravereWindow::minimized;
    using DovivozEravereWindow::publish_content_statistics;
    using DovivozEravereWindow::resize_pixel_surface;
    using DovivozEravereWindow::statistics;
    using DovivozEravereWindow::virtual_screen;
    using DovivozEravereWindow::visible_rect;

    // Pure operations of the base.
    bool needs_idle_events() const override { return false; }
    void resized(int width, int height) override { sizes.push_back({width, height}); }
    void handle_paint_event(HDC dc) override {
        ++paints;
        if (picture.exists())
            BitBlt(dc, 0, 0, picture.width(), picture.height(), picture.dc(), 0, 0, SRCCOPY);
    }
    bool handle_mouse_event(int code) override {
        offered.push_back(code);
        return KYV::collection_contains(taken, code);
    }
    bool IsPaused() const override { return paused; }
    void Pause() override { ++pauses; }
    void Play() override { ++plays; }
    void SeekHighLevel(double) override {}
    void SeekToVideoFrameHighLevel(int) override {}
    int CurrentLogicalVideoFrame() const override { return logical_frame; }
    double PlayerVideoFrameRate() const override { return player_rate; }
    void SetPlayerVideoFrameRate(double rate) override { player_rate = rate; }
    void SetCurrentZoomScale(double) override {}
    bool IsRefillingVideoFrameCache() const override { return false; }
    int NumberOfVideoFramesCached() const override { return 0; }
    double TimeLastVideoFrameWasPlayed() const override { return 0; }
    double TimePreviousVideoFrameWasPlayed() const override { return 0; }
    void SaveCurrentVideoFrame(const KYV::string&, KYV::FrameFormat) override {}
    bool CanSaveVideoFrame() const override { return false; }
    int NumberOfVideoFramesLeft() const override { return 0; }
    bool HasVideoFramesLeftToDraw() const override { return false; }
    int MaxNumberOfVideoFramesCacheable() const override { return 0; }
    int MaxNumberOfVideoFramesCacheable(int slots) const override { return slots - 1; }
    void SetVideoFrameCacheSize(int) override {}
    bool StatisticsVisible() const override { return false; }
    void ShowStatistics(bool) override {}
    double StatisticsFontSize() const override { return 16; }
    void SetStatisticsFontSize(double) override {}
    void SetStatisticsFont(const KYV::string&, double, bool) override {}
    void Properties(KYV::string&, KYV::string&) override {}
    bool UnscaledFramesAvailable() const override { return false; }
    bool GetLastDrawnFrame(KYV::dibsection&) override { return false; }
    bool GetLastDrawnUnscaledFrame(KYV::dibsection&) override { return false; }
    const KYV::PreparedVideoSample* GetCurrentPendingFrame(KYV::dibsection**) override { return nullptr; }
    void DrawFrame(HDC, const KYV::PreparedVideoSample*, const KYV::dibsection&) override {}

    // The child window alone, without opening a file (a popup when there is no parent).
    void CreateBare(HWND parent, int width, int height) {
        KYV::RegisterWindowClass(kWindowClassName, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr);
        CreateWin32Window(0, kWindowClassName, L"bare player", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, 0,
                          0, width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    // Plays a stream the test made (kept by the test) over a clip of the given number of frames.
    void UseStream(KYV::VELOMAVideoMediaStream& stream, int frames = 1) {
        content.video.stream = &stream;
        content.video.codec_private_data = stream.GetVELOMACodecPrivateData();
        content.video.zoom_scales.clear();
        for (const auto& level : stream.GetScalingFeatures().GetScalingLevels())
            content.video.zoom_scales.push_back(level.AsDouble());
        content.first_sample = 1;
        content.last_sample = frames;
    }

    // Hands the first n samples of the clip to the engine and takes the decoded frames back, each
    // through the copy callback into target; decodedBytes receives the last decoded frame's pixels.
    void DecodeInto(KYV::dibsection& target, int n, std::vector<unsigned char>* decodedBytes = nullptr) {
        content.SetVideoStreamPosition(KYV::Time());
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<KYV::IMediaSample> encoded(content.video.reader->GetNextSample());
            if (!encoded) throw std::runtime_error("no sample to decode");
            auto* owned =
                new KYV::BaseMediaSample(dynamic_cast<KYV::BaseMediaSample&>(*encoded), KYV::kCopyModeCopied);
            if (!decoder->SetNextSample(*owned)) {
                delete owned;
                throw std::runtime_error("the engine took no sample");
            }
            CopyCall call{this, decodedBytes};
            std::unique_ptr<KYV::IMediaSample> done(decoder->GetNextSample(&call, &target, &CopyCallback));
        }
    }

    std::vector<std::pair<int, int>> sizes;  // every resized call
    int paints = 0;
    KYV::dibsection picture;   // shown by the paint handler
    std::vector<int> offered;  // mouse codes offered to handle_mouse_event
    std::vector<int> taken;    // codes handle_mouse_event consumes
    bool paused = true;
    int pauses = 0;
    int plays = 0;
    int logical_frame = 0;
    double player_rate = 25.0;

private:
    struct CopyCall {
        TestPlayerWindow* window;
        std::vector<unsigned char>* bytes;
    };
    static void CopyCallback(void* a, void* decoded, void* b) {
        auto* call = static_cast<CopyCall*>(a);
        KYV::IMediaSample& sample = *static_cast<KYV::BaseMediaSample*>(decoded);
        if (call->bytes) call->bytes->assign(sample.GetData(), sample.GetData() + sample.GetDataSize());
        call->window->copy(sample, *static_cast<KYV::dibsection*>(b));
    }
};

}  // namespace playertest
