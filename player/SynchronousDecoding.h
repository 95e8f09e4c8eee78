// The synchronous fetch and decode that seeks, steps, layouts and saving use on the UI thread while
// the frame loader is stopped: the content's next sample into the sample read ahead (which the
// loader reads on from), and its decoding by the engine, flushed first, into a target picture, or
// kept in the engine when the window may draw it from there (a layout's first frame). Reading and
// decoding are told to the chains (FrameChains), the per-frame records and the loader's passes
// (the frame kept, the group counted). What it takes from the window is its face.
//
// Threads: the UI thread's, with the loader stopped; the cache's mutex is taken where a picture the
// shell may draw changes.
#pragma once

#include <memory>

#include "media/KYVDecoderEx.h"
#include "player/FrameChains.h"
#include "player/FrameRecords.h"
#include "player/LoaderPasses.h"
#include "player/PreparedVideoSample.h"
#include "player/VideoFramesCache.h"

namespace KYV {

class SynchronousDecoding {
public:
    // What the part takes from its window.
    class Window {
    public:
        virtual ~Window() = default;
        virtual KYVDecoderEx& Engine() const = 0;
        // The content's next encoded sample, null at the stream's end; and the content positioned
        // at the clip's start again.
        virtual IMediaSample* NextVideoFrame() = 0;
        virtual void PositionAtStart() = 0;
        // A target whose pixels are still kept in the engine is written with them before the
        // engine decodes again (the cache's mutex held).
        virtual void WriteKept(PreparedVideoSample& target) = 0;
        // Whether the frame decoded into target may stay in the engine, its picture written later.
        virtual bool MayKeep(const PreparedVideoSample& target) const = 0;
        // The engine's copy of a decoded frame into target (tests may slow it).
        virtual void Copy(IMediaSample& decoded, PreparedVideoSample& target) = 0;
    };

    // fetched: the sample read ahead, which the loader's passes share.
    SynchronousDecoding(Window& window, VideoFramesCache& ring, LoaderPasses& passes, FrameChains& chains,
                        FrameRecords& records, std::unique_ptr<IMediaSample>& fetched)
        : window(window), ring(ring), passes(passes), chains(chains), records(records), fetched(fetched) {}

    // The next sample into the sample read ahead. At the stream's end, with wrap, the content goes
    // back to the clip's start and reads its first; throws unexpected_eof_exception otherwise (and
    // when the stream is empty after wrapping).
    void Fetch(bool wrap);
    // Decodes the sample read ahead into target, which has its picture at the output size (release:
    // and lets the sample go). Throws exception "no fetched video frame to decode" without one, and
    // what the engine throws (frame_decoding_exception for a frame it cannot decode).
    void Decode(bool release, PreparedVideoSample& target);
    // Decode, but a frame that cannot be shown gives false: one that cannot be decoded leaves target
    // with the last picture decoded. The chains learn it.
    bool DecodeOrPass(bool release, PreparedVideoSample& target);

private:
    // The engine's callbacks (a: the window's face, b: the target): the copy, and for a frame kept
    // in the engine its number alone.
    static void copy(void* window, void* decoded, void* target);
    static void note_number(void* window, void* decoded, void* target);

    Window& window;
    VideoFramesCache& ring;
    LoaderPasses& passes;
    FrameChains& chains;
    FrameRecords& records;
    std::unique_ptr<IMediaSample>& fetched;
};

}  // namespace KYV
