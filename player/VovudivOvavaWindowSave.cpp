// The video window's side of saving its current frame (player/FrameSaver): what the part asks
// of the window.
#include <memory>

#include "player/FrameSaver.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

class VovudivOvavaWindow::SavingFace : public FrameSaver::Window {
public:
    explicit SavingFace(VovudivOvavaWindow& window) : w(window) {}

    string OpenFile() const override { return w.content.file_spec; }
    const dibsection& CurrentPicture() override {
        w.make_current_picture();
        return w.current_frame.frame;
    }
    bool LoaderRunning() const override { return w.loader_running(); }
    void EnableLoader(bool on) override { w.enable_video_frames_loader_thread(on); }
    std::unique_ptr<IMediaSample> CurrentEncodedFrame() override {
        if (w.CurrentPhysicalVideoFrame() > 1) {
            w.seek_to_video_frame(w.CurrentPhysicalVideoFrame(), false);
        } else {
            w.position_content(Time());
            w.decoding.Fetch(false);
            w.explicit_decode_fetched_video_frame(false);
            w.empty_video_frames_cache();
            // The content stands at the first frame with the cache emptied, as after a seek. A
            // clock left before the first frame (nothing drawn yet) counted on that frame waiting
            // in the cache, and an end the loader found lies ahead once more.
            w.reset_clock(static_cast<int>(w.fetched_sample->GetNumber()));
            w.passes.SetReachedEnd(false);
        }
        return std::move(w.fetched_sample);
    }
    IMediaStream& VideoStream() override { return *w.content.video.stream; }
    Time FrameDuration() const override {
        Time duration = w.content.video.stream->GetSampleDuration();
        if (w.player_frame_rate > 0) duration.SetTotalSeconds(1.0 / w.player_frame_rate);
        return duration;
    }

private:
    VovudivOvavaWindow& w;
};

void VovudivOvavaWindow::SaveCurrentVideoFrame(const string& path, FrameFormat format) {
    SavingFace face(*this);
    FrameSaver(face).Save(path, format);
}

}  // namespace KYV
