// The player window for a still image: content whose fractal video stream holds a single frame (a
// ZOM file, or a video of one frame). No loader, frame cache, clock or overlays: the one frame is
// decoded on the UI thread whenever the size or the zoom changes, kept in the back buffer and
// painted from there. The rest of the player interface answers as for a paused one-frame video.
//
// Threads: the frame is read, and decoded for the first layout, with the rest of the opening (on
// its reading thread when the shell opens the file); everything else runs on the UI thread, the
// decoding engine's workers decoding the frame while the UI thread waits for it.
#pragma once

#include <memory>

#include "media/MediaSample.h"
#include "player/DovivozEravereWindow.h"

namespace KYV {

class RorevirOduveWindow : public DovivozEravereWindow {
public:
    RorevirOduveWindow();
    ~RorevirOduveWindow() override;

    bool needs_idle_events() const override { return false; }
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Resizes the back buffer and the prepared frame, then decodes the frame again at that size.
    void resized(int width, int height) override;
    // Red on an error; otherwise the back buffer at (0, 0), with nothing over it.
    void handle_paint_event(HDC dc) override;
    // No on-screen controls: every mouse notification goes to the shell.
    bool handle_mouse_event(int) override { return false; }
    // Opens the file and reads its one frame (read_opened_clip, unless OpenContent or
    // TakeOpenedContent did). Throws data_exception "no content found" when there is none.
    void Create(const DovivozEravereWindowCreationParameters& parameters) override;

    bool IsPaused() const override { return true; }
    void Pause() override {}
    void Play() override {}
    void SeekHighLevel(double) override {}
    void SeekToVideoFrameHighLevel(int) override {}
    int CurrentLogicalVideoFrame() const override { return 1; }
    double PlayerVideoFrameRate() const override { return 1.0; }
    void SetPlayerVideoFrameRate(double) override {}
    // Builds an engine for the new zoom before the old one goes (on failure the old engine and zoom
    // stay and the error passes on), then resizes the window, which decodes again.
    void SetCurrentZoomScale(double scale) override;

    bool IsRefillingVideoFrameCache() const override { return false; }
    int NumberOfVideoFramesCached() const override { return 1; }
    double TimeLastVideoFrameWasPlayed() const override { return 0.0; }
    double TimePreviousVideoFrameWasPlayed() const override { return 0.0; }
    // BMP: the back buffer. ZOM: a copy of the open file, refused onto the open file itself.
    void SaveCurrentVideoFrame(const string& path, FrameFormat format) override;
    bool CanSaveVideoFrame() const override { return true; }
    int NumberOfVideoFramesLeft() const override { return 0; }
    bool HasVideoFramesLeftToDraw() const override { return false; }
    int MaxNumberOfVideoFramesCacheable() const override { return 1; }
    int MaxNumberOfVideoFramesCacheable(int) const override { return 1; }
    void SetVideoFrameCacheSize(int) override {}

    bool StatisticsVisible() const override { return false; }
    void ShowStatistics(bool) override {}
    double StatisticsFontSize() const override { return 16.0; }
    void SetStatisticsFontSize(double) override {}
    void SetStatisticsFont(const string&, double, bool) override {}

    // The content texts of the base only.
    void Properties(string& labels, string& values) override;
    bool UnscaledFramesAvailable() const override { return unscaled_frame.exists(); }
    bool GetLastDrawnFrame(dibsection& to) override;
    bool GetLastDrawnUnscaledFrame(dibsection& to) override;
    // The image never announces a due frame: the shell's frame drawing does not run for it.
    const PreparedVideoSample* GetCurrentPendingFrame(dibsection**) override { return nullptr; }
    void DrawFrame(HDC, const PreparedVideoSample*, const dibsection&) override {}

protected:
    // The one frame read, kept encoded, and decoded at the output size for the first layout: on
    // the opening's reading thread.
    void read_opened_clip(const DovivozEravereWindowCreationParameters& parameters) override;
    // The engine's callback: window, decoded sample, prepared frame.
    static void copy(void* window, void* decoded, void* target);
    void copy_decoded(IMediaSample& decoded, PreparedVideoSample& target);
    // Hands a copy of the encoded frame to the engine and waits for the picture; a decode that is
    // a reading's work (reading, armed on this thread) is charged to it and ends at its stop.
    void decode_frame(ReaderWorkBudget* reading = nullptr);

    std::unique_ptr<BaseMediaSample> encoded_frame;  // null until Create finds it
    PreparedVideoSample prepared_frame;              // the decoded frame at the window's size
    dibsection unscaled_frame;                       // at the native size, when the output is smaller
    bool decoded_ahead = false;  // prepared_frame holds the opening's decode, not yet in the back buffer
};

}  // namespace KYV
