// Saving the video window's current frame, as a 24-bit BMP picture of what is shown without
// overlays or as a one-frame ZOM file holding the frame's encoded data unchanged, and the
// properties texts of a video.
#include <functional>
#include <memory>

#include "common/kyv_filelib.h"
#include "common/kyv_memory_bytestream.h"
#include "common/kyv_whole_file.h"
#include "media/BorrowedByteStream.h"
#include "media/MKVContainerWriter.h"
#include "player/FrameFiles.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

string format_frame_rate(double rate) {
    string text;
    if (rate >= 1.0)
        text.format(L"%.2f fps", rate);
    else
        text.format(L"%.2f fps (%.3f seconds per frame)", rate, 1.0 / rate);
    return text;
}

const wchar_t* yes_no(bool value) { return value ? L"Yes" : L"No"; }

// Starts the loader again on the way out when it was running, also after a failure: a refused
// save leaves the window playing or paused as it was, with the content positioned at the frame
// shown, as after a seek.
class LoaderPause {
public:
    LoaderPause(bool running, std::function<void(bool)> enable)
        : m_running(running), m_enable(std::move(enable)) {
        m_enable(false);
    }
    ~LoaderPause() {
        if (m_running) m_enable(true);
    }
    LoaderPause(const LoaderPause&) = delete;
    LoaderPause& operator=(const LoaderPause&) = delete;

private:
    bool m_running;
    std::function<void(bool)> m_enable;
};

// A file's bytes made in memory; the file's records (a Matroska segment's file name) name the file.
class FileImage : public MemoryByteStream {
public:
    explicit FileImage(string path) : m_path(std::move(path)) {}
    string GetFilename() override { return m_path; }

private:
    string m_path;
};

}  // namespace

void VovudivOvavaWindow::SaveCurrentVideoFrame(const string& path, FrameFormat format) {
    // Written at the path given, as it stands: the save dialog decided it with its extension, and
    // the person was asked about that very file. A name in quotes may give a BMP any extension,
    // the open video's among them: the open video is never the one replaced.
    if (format == kFrameFormatBMP) {
        refuse_open_file(path, content.file_spec);
        make_current_picture();
        save_picture_as_bmp(current_frame.frame, path);
        return;
    }
    save_current_frame_as_zom(path);
}

void VovudivOvavaWindow::fetch_current_raw_frame() {
    if (CurrentPhysicalVideoFrame() > 1) {
        seek_to_video_frame(CurrentPhysicalVideoFrame(), false);
        return;
    }
    position_content(Time());
    explicit_get_next_raw_video_frame(false);
    explicit_decode_fetched_video_frame(false);
    empty_video_frames_cache();
    // The content stands at the first frame with the cache emptied, as after a seek. A clock left
    // before the first frame (nothing drawn yet) counted on that frame waiting in the cache, and an
    // end the loader found lies ahead once more.
    reset_clock(static_cast<int>(fetched_sample->GetNumber()));
    loader_reached_end = false;
}

void VovudivOvavaWindow::save_current_frame_as_zom(const string& path) {
    // The open video must not be replaced, whatever name reaches it.
    refuse_open_file(path, content.file_spec);
    LoaderPause pause(loader_running(), [this](bool on) { enable_video_frames_loader_thread(on); });
    fetch_current_raw_frame();
    std::unique_ptr<IMediaSample> raw(std::move(fetched_sample));
    if (!raw) KYV_THROW(exception, L"no video frame to save");
    if (!raw->IsKeyFrame()) KYV_THROW(media_sample_not_key_frame, L"video");

    Time frameDuration = content.video.stream->GetSampleDuration();
    if (player_frame_rate > 0) frameDuration.SetTotalSeconds(1.0 / player_frame_rate);
    // The one-frame file is made in memory and written in one piece, whole or not at all.
    FileImage image(path);
    {
        MKVContainerWriter writer(new BorrowedByteStream(image), frameDuration);
        IMediaStream& track = writer.AddStream(*content.video.stream);
        {
            // The per-stream writer is the caller's, and goes before its container.
            std::unique_ptr<IMediaStreamWriter> streamWriter(writer.GetMediaStreamWriter(track));
            BaseMediaSample sample(Time(), frameDuration, 1, true, raw->GetDataSize(), raw->GetData(),
                                   kCopyModeBorrowed);
            streamWriter->SetNextSample(sample);
        }
        raw.reset();
        writer.Close();
    }
    write_whole_file(path,
                     [&](FileByteStream& file) { file.Write(image.data().data(), image.data().size()); });
}

void VovudivOvavaWindow::Properties(string& labels, string& values) {
    string base;
    content_properties(labels, base);
    labels +=
        L"\nNo. of frames:\nNative frame rate:\nPlaying at:\nNative duration:\nDuration:\n\nHas audio:\n"
        L"Has subtitles:\nHas narration:";
    const VELOMAVideoMediaStream& stream = *content.video.stream;
    const unsigned long long samples = stream.GetNumberOfSamples();
    // The side audio has a stream once the audio back end holds one beside the video.
    take_side_audio();
    const bool audio = content.audio != nullptr && content.audio->HasStream();
    values.format(L"%s\n%d\n%s\n%s\n%s\n%s\n\n%s\n%s\n%s", base.c_str(), static_cast<int>(samples),
                  format_frame_rate(NativeVideoFrameRate()).c_str(),
                  format_frame_rate(player_frame_rate).c_str(),
                  format_hms_time(stream.GetDuration().TotalMilliseconds(), true).c_str(),
                  format_hms_time(static_cast<double>(samples) / player_frame_rate * 1000.0, true).c_str(),
                  yes_no(audio), yes_no(HasSubtitles()), yes_no(HasNarration()));
    if (content.GetVideoStreamDuration() < stream.GetDuration()) {
        labels += L"\n\nSubclip start:\nSubclip end:\nSubclip duration:\nSubclip frame count:";
        string clip;
        clip.format(L"\n\n%s\n%s\n%s\n%d", StringFromTime(content.start_time, false, true).c_str(),
                    StringFromTime(content.end_time, false, true).c_str(),
                    StringFromTime(content.GetVideoStreamDuration(), false, true).c_str(),
                    NumberOfVideoFrames());
        values += clip;
    }
}

}  // namespace KYV
