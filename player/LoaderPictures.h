// The loader's picture and the pictures changing hands: the frame loader decodes each frame into a
// picture of its own, which goes into the cache's slot at the head when the frame is published. A
// picture of the slots' size changes places with the slot's (the pictures circulate between the
// loader, the slots and the spares), and the loader's next one is a retired frame's or a spare the
// picture maker wrote; another size (a player window not of the frame's size) is copied into the
// slot's own. The part is told the output frame's size as values.
//
// Threads: the loader's, with the cache's mutex held where a function says so; the UI thread reads
// the picture only with the loader stopped (and the tests under the mutex).
#pragma once

#include "player/FrameCache.h"
#include "player/PictureMaker.h"
#include "player/PreparedVideoSample.h"

namespace KYV {

class LoaderPictures {
public:
    LoaderPictures(FrameCache& cache, PictureMaker& maker) : cache(cache), maker(maker) {}

    // The loader's picture for the next frame, with its native-size copy.
    PreparedVideoSample& Frame() { return frame; }
    const PreparedVideoSample& Frame() const { return frame; }

    // Output frames of width x height are of the slots' size, so that the pictures go round
    // between the loader, the slots and the spares.
    bool Circulate(int width, int height) const;
    // The loader's picture is there and of width x height.
    bool Fits(int width, int height) const;
    // A picture of another size than width x height (of a layout before) is let go.
    void LetGoOtherSize(int width, int height);
    // The loader makes its own picture of width x height (when the maker cannot have one, or the
    // slots are of another size); false when there is no memory for it.
    bool MakeOwn(int width, int height);
    // Publishing: the loader's pictures go into the slot, exchanged when they circulate, else
    // copied (cache mutex held).
    void Publish(PreparedVideoSample& slot, bool circulate);
    // The loader's picture for the next frame when it has none of the layout's size (cache mutex
    // held): a retired frame's, else a spare (the maker then makes the next); false when neither is
    // there yet. Without askWhenNone, finding none asks the maker for nothing.
    bool Take(bool askWhenNone = true);
    // The pictures the maker makes: those of the layout, with native copies of the size given
    // while the cache keeps them.
    PictureMaker::Layout Layout(int nativeWidth, int nativeHeight) const;

private:
    FrameCache& cache;
    PictureMaker& maker;
    PreparedVideoSample frame;
};

}  // namespace KYV
