#include "player/PlayerStatistics.h"

#include <cmath>
#include <limits>

namespace KYV {

namespace {

struct OfferedStatistic {
    int id;
    const wchar_t* name;
    const wchar_t* description;
};

const OfferedStatistic kOffered[] = {
    {0, L"Filename", L"Media file's filename."},
    {1, L"Max. decoding threads", L"Maximum number of threads the video decoder can use."},
    {2, L"Frame", L"Number of current video frame (starting at 1)."},
    {3, L"Timecode",
     L"The exact time (relative to the file's start) that the current video frame is supposed to be shown."},
    {4, L"Elapsed time", L"Time elapsed since the media file was opened."},
    {5, L"Frame rate", L"Requested video frame rate."},
    {6, L"Frames cached", L"Number of prerendered video frames in cache."},
    {7, L"Frame cache usage", L"Percentage of prerendered video frame cache filled."},
    {8, L"Frame cache duration", L"How much time is represented by the cached prerendered video frames."},
    {9, L"Frame size", L"Data size (in KiB) of the current video frame."},
    {10, L"Frame budget",
     L"The amount of time spent fully loading the current video frame as a percentage of the amount of time "
     L"the frame is displayed. E.g. a 24 fps movie has only 41.67 ms to process a frame."},
    {11, L"Frame decode time", L"Time taken to decompress the current video frame."},
    {12, L"Block size", L"The range of video block sizes used, in pixels."},
    {13, L"Frame type", L"The current video frame's type: I-frame, P-frame, or (S)tatic carry-forward."},
    {14, L"GOP",
     L"The number of frames in the most recently detected group of pictures (i.e., an I-frame immediately "
     L"followed by a sequential set of P-frames)."},
    {15, L"I/O bandwidth",
     L"The amount of raw data per second being processed for the video stream, based on how much time is "
     L"being spent doing the processing."},
    {16, L"Bit rate",
     L"The amount of raw data per second being read solely from the media file's video stream."},
    {17, L"File bandwidth",
     L"The media file's size divided by the the file's playback duration. If multiple streams are present, "
     L"this value is higher than the video stream bandwidth."},
    {18, L"Frame copy time",
     L"Time taken to convert the current frame's decoded pixels to actual displayable pixels."},
    {19, L"Statistics update time",
     L"Time taken to update statistics. This is normally below one millisecond."},
    {20, L"Audio stream timecode",
     L"The audio stream's timecode for the current displayed video frame (should match or be very close to "
     L"video timecode)."},
    {21, L"Frame lag", L"Number of video frames that are lagging behind the video stream's playback clock."},
    {22, L"Buffered vs. physical read rate",
     L"How much performance the buffered file reader provides over the physical file reader (over 100% is "
     L"good)."},
    {23, L"Threaded decoding performance",
     L"How much better multithreaded decoding is versus single-threaded decoding."},
    {24, L"Active decoding threads", L"Number of threads actually involved in video frame decoding."},
    {25, L"Frame budget (smoothed over 72 frames)",
     L"The amount of time spent fully loading the current video frame as a percentage of the amount of time "
     L"the frame is displayed (smoothed)."},
    {26, L"Frames", L"Total number of frames in media clip."},
    {27, L"Duration", L"Total time duration of media clip."},
    {28, L"Percent played", L"Percentage of media clip played."},
    {29, L"Time remaining", L"Time remaining in media clip."},
    {30, L"Video compression ratio",
     L"How much bigger an uncompressed video frame is than the current compressed frame."},
    {31, L"Video compression percentage",
     L"What percentage of an uncompressed video frame the current compressed frame takes."},
    {32, L"Video compression ratio (zoomed)",
     L"How much bigger an uncompressed zoomed video frame is than the current compressed frame."},
    {33, L"Video compression percentage (zoomed)",
     L"What percentage of an uncompressed zoomed video frame the current compressed frame takes."},
    {34, L"Read-ahead buffer size", L"Size of the low-level file read-ahead buffer."},
    {35, L"Statistics render time",
     L"Time taken to draw statistics. This can be too large if outlined text protection and/or a large font "
     L"size is used."},
    {36, L"Frame update time", L"How long it takes to fully draw a video frame including any overlays."},
    {37, L"Frame budgeted time",
     L"How much time each video frame is displayed for (i.e., the inverse of the frame rate)"},
    {38, L"Frame blit time",
     L"How much time the previous video frame took to blit to the compositing buffer and then to the screen"},
    {39, L"Video stream compression ratio", L"How much bigger the uncompressed video stream would be."},
    {40, L"Video stream compression percentage",
     L"What percentage of the uncompressed video stream the compressed stream takes."},
    {41, L"Video stream compression ratio (zoomed)",
     L"How much bigger an uncompressed zoomed video stream would be."},
    {42, L"Video stream compression percentage (zoomed)",
     L"What percentage of an uncompressed zoomed video stream the compressed stream takes."},
    {43, L"Frame total time",
     L"How much time the video frame took to read, decode, and post production like zoom and tracking"},
    {1000, L"Physical read rate", L"How much data per second can be directly read from the file."},
    {2000, L"Buffered read rate", L"How much data per second can be read when file buffering is enabled."},
};

const OfferedStatistic* find_offered(int id) {
    for (const OfferedStatistic& s : kOffered)
        if (s.id == id) return &s;
    return nullptr;
}

// x truncated toward zero into an int; values beyond the range saturate.
int truncated(double x) {
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

}  // namespace

void EnumerateZuzidivUdizevStatistics(std::vector<StatisticDescription>& descriptions) {
    descriptions.clear();
    const int count = g_zuzidivUdizevStatDescs.GetStatCount();
    descriptions.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int id = g_zuzidivUdizevStatDescs.GetStatIdForIndex(i);
        const OfferedStatistic* offered = find_offered(id);
        descriptions[static_cast<size_t>(i)] =
            offered ? StatisticDescription(id, offered->name, offered->description)
                    : StatisticDescription(id, L"", L"");
    }
}

const wchar_t* GopCountFormat::GetName() const { return L"GOP count"; }

string& GopCountFormat::Format(double value, string& out) const {
    if (value > 0) return out.format(L"%d", truncated(value));
    // Nothing measured yet (and NaN, which is no count either).
    out = L"Calculating...";
    if (value < 0) out += string().format(L" [%d]", truncated(-value));
    return out;
}

const wchar_t* HighPrecisionFormat::GetName() const { return L"High precision"; }

string& HighPrecisionFormat::Format(double value, string& out) const { return out.format(L"%.6f", value); }

}  // namespace KYV
