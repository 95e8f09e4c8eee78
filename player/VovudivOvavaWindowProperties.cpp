// The properties texts of a video: the content's, then the stream's frames, rates and durations,
// the side files and the sub-clip.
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

}  // namespace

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
