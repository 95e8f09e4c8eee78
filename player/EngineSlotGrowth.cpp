// The growth of the decoding engine's slots (see the header).
#include "player/EngineSlotGrowth.h"

#include <algorithm>
#include <cmath>

#include "common/kyv_error.h"
#include "common/kyv_thread.h"
#include "player/PlayerEngineSlots.h"

namespace KYV {

namespace {

// A cache full this long with no frame published since a slot was added gets the next slot.
constexpr double kSlotPauseSeconds = 0.1;

}  // namespace

void EngineSlotGrowth::LoaderStarts(const Window& window) {
    // A full cache found before the loader stopped says nothing of the cache it starts on.
    slot_wanted = false;
    // The slots decided on before: a maker stopped with the loader leaves a growth it was writing
    // unjoined, and the new one writes it again. Asked only when missing: every seek and step starts
    // the loader again, and a maker with nothing to add would still wake the loader for it.
    KYVDecoderEx* decoder = window.Engine();
    if (decoder != nullptr) {
        const size_t decided = SlotsFor(window, *decoder, slots_group);
        if (decoder->GetNumberOfSlots() < decided) maker.WantSlots(*decoder, decided);
    }
}

void EngineSlotGrowth::CountFed(bool keyFrame) {
    // Only a group that a key frame ended counts: the frames after a key frame that has no
    // successor (a stream of one group) go to one worker however many slots wait for them.
    if (keyFrame) {
        if (fed_group_length > 0) {
            longest_group_fed = std::max(longest_group_fed, fed_group_length);
            group_ended = true;
        }
        fed_group_length = 1;
    } else {
        ++fed_group_length;
    }
}

bool EngineSlotGrowth::MayGrow(const Window& window) const {
    return window.Engine() != nullptr && longest_group_fed > slots_group &&
           may_be_added.load(std::memory_order_relaxed);
}

unsigned long EngineSlotGrowth::CacheFull(const Window& window) {
    // A cache that stays full (paused, or a clock that does not draw) does not hold the
    // slots back for long: the next slot is wanted once a frame was published since the last
    // one was added, or a tenth of a second has passed.
    if (slot_added_since_publish) {
        const double left = kSlotPauseSeconds - since_slot_added.elapsed();
        if (left > 0.0 && MayGrow(window)) return static_cast<unsigned long>(std::ceil(left * 1000.0));
    }
    if (!slot_wanted && MayGrow(window)) {
        slot_wanted = true;
        return kGoOn;  // the next pass adds it
    }
    // Nothing to do until the clock retires a frame (a slot wanted is added once the cache
    // holds no more than it may beside it).
    return kUntilWoken;
}

void EngineSlotGrowth::NoteDecoding(const Window& window, double decodeSeconds) {
    // Each worker decodes the frames of a group one after another, and the slots hold the whole
    // groups of so many workers at once: that many frames come per decoding time. Until a key
    // frame has ended a group, one worker is all that is known to be fed.
    if (decodeSeconds <= 0.0) return;
    long long fed = 1;
    KYVDecoderEx* decoder = window.Engine();
    if (group_ended && decoder != nullptr)
        fed = std::clamp<long long>(static_cast<long long>(decoder->GetNumberOfSlots()) / longest_group_fed,
                                    1, std::max(window.Workers(), 1));
    supply.NoteDecoding(decodeSeconds, fed);
}

unsigned long long EngineSlotGrowth::FrameBytes(KYVDecoderEx& engine) {
    Init_decode_info_typeEX info;
    unsigned long long frameBytes = 0;
    engine.BuildInitDecodeInfo(info, frameBytes);
    return frameBytes;
}

unsigned long long EngineSlotGrowth::LentBytes(const Window& window, KYVDecoderEx& engine,
                                               size_t slots) const {
    const size_t own = window.OwnSlots();
    return slots > own ? static_cast<unsigned long long>(slots - own) * FrameBytes(engine) : 0;
}

unsigned short EngineSlotGrowth::SlotsFor(const Window& window, KYVDecoderEx& engine,
                                          int longestGroup) const {
    const unsigned long long allowance = cache.EngineAllowance(window.ClipFrames());
    return PlayerEngineSlots(window.Workers(), longestGroup, FrameBytes(engine), allowance,
                             window.ClipFrames());
}

void EngineSlotGrowth::Grow(const Window& window) {
    // Each new slot's frame buffer is memory written for the first time when a worker first
    // decodes into it, which some machines make slow (see write_drawing_pictures): with 4 workers
    // and groups of 8, 24 slots of a 1920 x 1088 clip are 200 MB, seconds of page faults on a
    // loaded one, during which the frame in a new slot holds up the frames after it. While the
    // cache first fills the clock waits on every such page, and decoding with twice the workers'
    // slots is far faster than that filling anyway; while it plays, a burst of new slots could
    // drain the cache. So a slot is added each time the loader finds the cache full, at most one
    // per frame published (or per tenth of a second while nothing is): its pages cost lead the
    // clock has to spare. A cache run dry while the clock played grows them all at once: more
    // busy workers may be what the loader lacks.
    //
    // The slots' memory comes out of the cache's budget: the cache first gives up the frames
    // that the new slots take, and the slots are added once it holds no more than that. While
    // paused, never: nothing retires the frames cached, and nothing needs feeding.
    const bool atOnce = grow_at_once.load(std::memory_order_relaxed);
    KYVDecoderEx* decoder = window.Engine();
    // No memory for more: the engine decodes on with the slots it has.
    if (maker.SlotsFailed()) slots_group = std::max(slots_group, longest_group_fed);
    if (longest_group_fed <= slots_group || decoder == nullptr) {
        if (atOnce) grow_at_once.store(false, std::memory_order_relaxed);
        return;
    }
    if (!MayGrow(window)) return;  // paused
    if (!atOnce && !slot_wanted) return;
    try {
        const size_t have = decoder->GetNumberOfSlots();
        const size_t target = SlotsFor(window, *decoder, longest_group_fed);
        if (target > have) {
            const size_t next = atOnce ? target : have + 1;
            cache.Lend(window.ClipFrames(), LentBytes(window, *decoder, next));
            {
                resource_lock lock(cache.Ring().Mutex());
                if (!cache.TrimPictures()) return;  // the cache still holds more than it may
            }
            // The maker writes them and they join; the passes meanwhile go on with the slots there.
            maker.WantSlots(*decoder, next);
            slot_added_since_publish = true;
            since_slot_added.reset();
            if (next < target) {
                slot_wanted = false;
                return;
            }
        }
        // Enough for the longest group fed: no growth until a longer one comes.
        slots_group = longest_group_fed;
    } catch (const exception&) {
        // No memory for more: the engine decodes on with the slots it has.
        slots_group = longest_group_fed;
    }
    slot_wanted = false;
    grow_at_once.store(false, std::memory_order_relaxed);
}

}  // namespace KYV
