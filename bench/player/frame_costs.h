// What the playback benchmarks' figures are set beside, measured in the same run on the same
// machine: what memory written for the first time costs (on some machines, virtual ones and small
// laptops, far more than the writing itself), and what one frame's decode, copy and blit cost on
// memory written before. From them come the limits of an opening: its first frame and its motion.
#pragma once

#include <initializer_list>
#include <string>

namespace playbench {

struct FreshMemory {
    double ms_per_mb = 0.0;  // the first writing of a MiB, less a second writing of it
    double first_ms = 0.0;   // the first writing of the whole block
    double again_ms = 0.0;   // the second
    double mb = 0.0;         // the block's MiB
};

// Writes a block of memory new to the process page by page, then again; the median of three blocks.
FreshMemory MeasureFreshMemory();

struct FrameWork {
    double decode_copy_ms = 0.0;  // a frame read, decoded by one worker and copied into its picture
    double blit_ms = 0.0;         // the picture put on screen through the back buffer
    double picture_mb = 0.0;      // one picture at the output size (4 bytes a pixel), MiB
    std::string error;            // why the figures could not be measured; empty when they were
    double total_ms() const { return decode_copy_ms + blit_ms; }
};

// One frame's work on the clip at path, opened paused with one decoding thread: the mean over a
// group of frames decoded one by one after a group that wrote every buffer on the way.
FrameWork MeasureFrameWork(const std::wstring& path);

// The limits of an opening of a clip of rate frames a second.
struct OpeningLimits {
    double fresh_mb;        // the fresh memory the first frame may write: two pictures
    double first_frame_ms;  // twice one frame's work and the fresh memory of the first frame
    int cushion_frames;     // the frames the clock's start waits for beyond what the supply needs
    double motion_ms;       // twice the cushion's frames' work, each with its picture
};
OpeningLimits LimitsOf(const FreshMemory& fresh, const FrameWork& work, double rate);

// A figure a benchmark gives beside its limit. A figure past its limit is the benchmark's error,
// never a row of figures: Exceeded names every one, with figure and limit ("motion_ms 5977 past its
// limit 1000"), and is empty when each is within its limit.
struct Limited {
    const char* name;
    double figure;
    double limit;
};
std::string Exceeded(std::initializer_list<Limited> figures);

}  // namespace playbench
