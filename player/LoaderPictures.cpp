// The loader's picture and the pictures changing hands (see the header).
#include "player/LoaderPictures.h"

namespace KYV {

bool LoaderPictures::Circulate(int width, int height) const {
    return cache.SlotWidth() == width && cache.SlotHeight() == height;
}

bool LoaderPictures::Fits(int width, int height) const {
    return frame.frame.exists() && frame.frame.width() == width && frame.frame.height() == height;
}

void LoaderPictures::LetGoOtherSize(int width, int height) {
    if (frame.frame.width() != width || frame.frame.height() != height) {
        frame.frame.destroy();  // of a layout before
        frame.unscaled_frame.destroy();
    }
}

bool LoaderPictures::MakeOwn(int width, int height) {
    try {
        frame.frame.create32(width, height);
    } catch (const char*) {
    }
    return frame.frame.exists();
}

void LoaderPictures::Publish(PreparedVideoSample& slot, bool circulate) {
    // Caller holds the cache mutex. Pictures of the slots' size change places instead of being
    // copied: the slot takes the loader's, the loader its (none, for a slot the ring grows into;
    // it then takes a retired frame's or a spare). Another size is copied into the slot's own.
    VideoFramesCache& ring = cache.Ring();
    const bool unscaled = ring.KeepsUnscaled();
    if (circulate) {
        slot.frame.swap(frame.frame);
        if (unscaled) slot.unscaled_frame.swap(frame.unscaled_frame);
        return;
    }
    if (!slot.frame.exists() && ring.TakeSpare(slot)) maker.WantPicture(true);
    slot.frame.create32(cache.SlotWidth(), cache.SlotHeight());  // kept when it has that size
    slot.frame << frame.frame;
    if (unscaled && frame.unscaled_frame.exists()) {
        slot.unscaled_frame.create32(frame.unscaled_frame.width(), frame.unscaled_frame.height());
        slot.unscaled_frame << frame.unscaled_frame;
    }
}

bool LoaderPictures::Take(bool askWhenNone) {
    cache.TakeRetiredPictures(frame);
    if (frame.frame.exists()) return true;
    VideoFramesCache& ring = cache.Ring();
    const bool spare = ring.TakeSpare(frame);
    if (!spare && !askWhenNone) return false;
    // The next spare is made now, while the loader decodes into this one, unless this one's frame
    // fills the cache: the frames after it take the pictures of the frames the clock retires. Said
    // at every take, also when no more is wanted: a spare the loader asked for while the one it
    // takes now was still being made is no longer wanted.
    maker.WantPicture(!spare || ring.Count() + 1 < cache.Room());
    return spare && frame.frame.exists();
}

PictureMaker::Layout LoaderPictures::Layout(int nativeWidth, int nativeHeight) const {
    PictureMaker::Layout layout;
    layout.width = cache.SlotWidth();
    layout.height = cache.SlotHeight();
    layout.unscaled = cache.Ring().KeepsUnscaled();
    layout.unscaled_width = nativeWidth;
    layout.unscaled_height = nativeHeight;
    return layout;
}

}  // namespace KYV
