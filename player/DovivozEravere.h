// What a player window plays: the open file and its container reader, the fractal video stream with
// its reader, the clip range within the stream with its frames numbered from 1, the looping rule,
// and the subtitles, narration and sound beside the video.
//
// Positions given to the content are relative to the clip start. No lock: the frame loader pulls
// frames while it runs, the UI thread only while the loader is stopped.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaContainer.h"
#include "media/VideoMediaStream.h"
#include "player/ContentStreams.h"
#include "player/FrameAccount.h"
#include "player/SideAudio.h"

namespace KYV {

struct SideLists;

class VovudivOvavaContent : public ContentStream {
public:
    // Blocks must be smaller than this for zooming.
    static constexpr int kMaxBlockSize = 16;

    // Minimum, maximum, minimum, minimum block width of the codec private data.
    void VideoBlockSizes(int& a, int& b, int& c, int& d) const;
    // More than one zoom scale and every block size below kMaxBlockSize.
    bool CanZoom() const;

    VELOMAVideoMediaStream* stream = nullptr;              // owned by the container
    IMediaStreamReader* reader = nullptr;                  // owned by the container reader
    VelomaCodecPrivateData* codec_private_data = nullptr;  // owned by the stream
    std::vector<double> zoom_scales;                       // in the stream's order
    double native_frame_rate = 0.0;
};

// Test seam, the only one of the clip's end: called on the loader while it ends a clip whose
// stream ended early, after ended_early and early_end_text are published and before the clip's
// length is lowered. Returns the previous seam. The player never sets it; a test holds the loader
// there to run the UI thread's turns in between, which otherwise only a busy machine does.
using ClipEndSeam = void (*)();
ClipEndSeam SetClipEndSeam(ClipEndSeam seam);

class DovivozEravere {
public:
    DovivozEravere() = default;
    DovivozEravere(const DovivozEravere&) = delete;
    DovivozEravere& operator=(const DovivozEravere&) = delete;

    // Sets up the clip: an end of zero plays to the end of the stream. The side files are not read
    // here (the window reads them on a thread of its own); lists already taken in are positioned. The clip starts at the
    // sample the reader delivers for start, or, when that frame precedes the stream's first key
    // frame, at that key frame. When the first frame the reader meets lies beyond the frame due
    // at start, damage took the frames before it: the clip starts at the frame due all the same,
    // the frames before the one met are lost, and those met before the first key frame cannot be
    // decoded (they depend on what was lost). Throws unexpected_eof_exception "start time past end
    // of media file" when the reader has no sample at the start.
    void Init(const Time& start, const Time& end, bool loopClip);
    // A new sample owned by the caller, numbered within the clip from 1; null when the clip has no
    // more frames. Frames before the clip's first key frame that are not key frames are passed
    // over. A looping clip whose reader has nothing even right after the wrap throws
    // unexpected_eof_exception instead of wrapping for ever. A stream that ends before the clip's
    // last frame (a count too high, a file cut short) ends the clip at the last frame delivered:
    // last_sample becomes that frame and ended_early is set. A reader that fails after a frame was
    // delivered has met damage or the cut of a short file. Reading goes on where the reader goes on
    // after damage; the account learns every frame delivered as whole, and the frames a reader
    // passes over (its numbers jump, or the first frame after positioning lies beyond the frame
    // positioned at) as lost; the clip keeps its length. With nothing after the failure the stream
    // ends there: a failing read that ran out of the file's bytes was a cut, and its error text
    // goes to early_end_text; otherwise the frames from the one after the last delivered to the
    // clip's end are lost. So are they when the reader ends without a failure but passed over
    // damage after the last frame it delivered (a Matroska file's last blocks damaged). A frame
    // whose time goes back to one delivered is damage where it stands. A stream that ends early
    // without damage or a failure (cut at a boundary, a count too high) puts its own text in
    // early_end_text: its early end is told too.
    IMediaSample* GetNextVideoFrame();
    // The next sample comes from the frame due at clipTime on (where the reader lands). Outside an
    // opening the positioning has a work budget of its own (a frame's, and as much for each byte
    // of the file as an opening allows): past it, reader_work_exceeded, and the reader's place is
    // unknown until the next positioning.
    void SetVideoStreamPosition(const Time& clipTime);
    // The frame of the clip (from 1) due at clipTime, as positioning counts it.
    int FrameDueAt(const Time& clipTime) const;
    // Subtitles, narration and side audio.
    void SeekAuxiliaryStreams(const Time& clipTime);
    // The subtitles and the narration alone.
    void SeekSideLists(const Time& clipTime);
    // Reads the "srt" and "narration" files beside the video on this thread (ReadSideFiles) and
    // takes them in (TakeSideLists).
    void LoadAuxiliaryStreams();
    // The lists read from the side files replace the items of the two lists, without a copy, and
    // their records become subtitles.file and narration.file; how the lists are shown and whether
    // they are enabled stay. A side file that failed to load has an empty list; its error text goes
    // to side_file_errors. The lists are left unpositioned (SeekSideLists).
    void TakeSideLists(SideLists& lists);

    // The clip's length; once the stream ended early, the frames it holds.
    Time GetVideoStreamDuration() const;
    unsigned int GetNumberOfVideoFrames() const;
    int CurrentGopCount() const { return gop_count; }
    int GopCount() const { return last_gop_count; }

    int first_sample = 0;  // sample number of the clip's first frame
    // Sample number of the clip's first key frame: the frames before it that are not key frames
    // depend on frames the clip lacks.
    int first_key_sample = 0;
    // Whether the clip's first frame read starts a chain of frames that can be decoded: not when
    // damage took the frames before it and no key frame came after (a clip whose only key frame
    // was lost), whose frames then decode from pictures they were not made from.
    bool start_decodable = true;
    // Sample number of the clip's last frame; the loader lowers it to the last frame the stream
    // really holds when it finds the end early, while the UI thread reads the clip's length.
    std::atomic<int> last_sample{0};
    int current_sample = 0;  // sample number delivered last; 0 right after a seek
    // The loader writes these three while the UI thread shows them.
    std::atomic<int> gop_count{0};       // frames since the last key frame, that key frame included
    std::atomic<int> last_gop_count{0};  // length of the last complete group of pictures
    bool key_frame_seen = false;
    std::atomic<bool> wrapped{false};  // the clip restarted at least once; never cleared
    // Set by the loader when the stream ended before the clip's last frame as first counted, before
    // it lowers last_sample: a clip's length seen lowered comes with the flag seen set.
    // early_end_text is written once, before the flag is set, and read only after it is seen set.
    std::atomic<bool> ended_early{false};
    string early_end_text;
    // What is known of each frame of the clip (numbered within the clip): the reader notes here,
    // the window's loader and decoding note the frames that cannot be decoded.
    FrameAccount account;
    bool loop = false;
    string file_spec;  // trimmed path of the open file
    string file_name;  // its last path element
    unsigned long long file_size = 0;
    KYVByteStreamType byte_stream_type = kByteStreamUnknown;
    IMediaContainerReader* container = nullptr;  // deleted by the owning window
    Time start_time;                             // stream time of the clip's first frame
    Time end_time;
    ISideAudio* audio = nullptr;  // made and deleted by the video window
    VovudivOvavaContent video;
    SubtitleContent subtitles;
    NarrationContent narration;
    // Texts of side files that failed to load, for a notice to the user.
    std::vector<string> side_file_errors;

private:
    // The sample a clip starts at when the reader landed on one that is not a key frame; read: the
    // numbers of the samples before it read whole, in order.
    std::unique_ptr<IMediaSample> first_decodable_sample(std::unique_ptr<IMediaSample> landed,
                                                         std::vector<unsigned long long>& read);
    // The reader's next sample, damage on the way passed over; null at its end.
    std::unique_ptr<IMediaSample> next_sample_past_damage();
    // The sample number of the frame due at a time of the stream.
    unsigned long long sample_due_at(const Time& streamTime) const;
    // The reader's next sample, null at its end. After a delivered frame a failure is passed over
    // when the reader goes on after it, and is the end otherwise.
    IMediaSample* read_video_sample();
    // The reader's next sample within a budget: the opening's when one is under way on this
    // thread, else one of its own for this frame.
    IMediaSample* budgeted_sample();
    // What follows a failed read (called while its exception is handled): the next frame the
    // reader finds whole after damage, or null at the end that the failure makes.
    IMediaSample* after_failed_read();
    // Notes the stream's samples first to last (numbers of the stream) in the account.
    void note(unsigned long long first, unsigned long long last, FrameAccount::State state,
              bool keepWhole = false);
    // The stream ended right after current_sample: the clip ends there.
    void end_clip_early();
    bool early_end_told = false;  // loader only: early_end_text has been written
    // The sample number of the frame the last positioning was for, until a sample is delivered.
    unsigned long long positioned_sample = 0;
    // The last sample passed over since the last positioning (one before the clip's first key
    // frame); 0 when none was.
    int passed_over = 0;
    // Since the last frame delivered (or the last positioning): damage that holds no frame the
    // reader could hand out (a failure with nothing whole after it, a frame whose time goes back).
    // A stream that ends after it lost its last frames; one that ends without it is cut short.
    bool damage_before_end = false;
};

// The path with its extension (the text after the last dot of the last path element) replaced by
// extension, or a dot and extension appended when it has none. Any length.
string SideFilePath(const string& path, const wchar_t* extension);

}  // namespace KYV
