// The growth of the decoding engine's slots, the frame loader's to decide: the groups of pictures
// fed to the engine are counted, and its slots grow to hold the longest group that a key frame
// ended for every worker, once the cache is first full and while the window plays, a slot at a
// time (all at once after the cache ran dry under the clock). The slots' memory comes out of the
// frame cache's budget (FrameCache::Lend); the picture maker writes them. The engine's decoding
// time goes to the loader's supply over the workers whose groups the slots hold.
//
// Threads: the loader counts, grows and notes while it runs; the UI thread says whether the window
// plays and asks for growth at once (relaxed atomics), and reads the rest with the loader stopped.
#pragma once

#include <atomic>
#include <cstddef>

#include "common/kyv_time.h"
#include "media/KYVDecoderEx.h"
#include "player/FrameCache.h"
#include "player/LoaderSupply.h"
#include "player/PictureMaker.h"

namespace KYV {

class EngineSlotGrowth {
public:
    // What the part takes from its window.
    class Window {
    public:
        virtual ~Window() = default;
        // The decoding engine, null while there is none.
        virtual KYVDecoderEx* Engine() const = 0;
        // The clip's frames and the engine's workers.
        virtual int ClipFrames() const = 0;
        virtual int Workers() const = 0;
        // The slots the engine has of its own, which the cache's budget does not pay for.
        virtual size_t OwnSlots() const = 0;
    };

    // The loader's rests after a full cache (see CacheFull): none, and until the clock retires a
    // frame.
    static constexpr unsigned long kGoOn = 0;
    static constexpr unsigned long kUntilWoken = 0xFFFFFFFFul;

    EngineSlotGrowth(FrameCache& cache, PictureMaker& maker, LoaderSupply& supply)
        : cache(cache), maker(maker), supply(supply) {}

    // A loader starts: a full cache found before it stopped says nothing of the cache it starts
    // on, and the slots decided on before are asked of the maker (started) when the engine lacks
    // them.
    void LoaderStarts(const Window& window);
    // A frame fed to the engine, a key frame or not.
    void CountFed(bool keyFrame);
    // Slots could be added for the longest group fed, and the window plays.
    bool MayGrow(const Window& window) const;
    // After a pass's feeding: a slot wanted (or all, asked for at once) is lent from the cache's
    // budget and asked of the maker once the cache holds no more than it may beside it.
    void Grow(const Window& window);
    // The loader found the cache full: how long it rests, kGoOn (the next pass adds a slot),
    // kUntilWoken, or milliseconds until a tenth of a second has passed since the last slot added.
    unsigned long CacheFull(const Window& window);
    // The loader published a frame.
    void Published() { slot_added_since_publish = false; }
    // The engine's decoding time of a frame (LoaderSupply::NoteDecoding), over the workers whose
    // groups the slots hold.
    void NoteDecoding(const Window& window, double decodeSeconds);
    // The engine's slots for the longest groups of longestGroup frames, within the cache's budget.
    unsigned short SlotsFor(const Window& window, KYVDecoderEx& engine, int longestGroup) const;
    // The bytes of the cache's budget that slots of the engine beyond its own take.
    unsigned long long LentBytes(const Window& window, KYVDecoderEx& engine, size_t slots) const;
    static unsigned long long FrameBytes(KYVDecoderEx& engine);

    // The UI thread's words: the window plays (paused, nothing retires the frames cached and
    // nothing needs feeding, so the slots do not grow); the cache ran dry under the clock, so the
    // loader may lack busy workers and the slots grow all at once.
    void SetPlaying(bool playing) { may_be_added.store(playing, std::memory_order_relaxed); }
    bool Playing() const { return may_be_added.load(std::memory_order_relaxed); }
    void GrowAllAtOnce() { grow_at_once.store(true, std::memory_order_relaxed); }
    bool GrowsAllAtOnce() const { return grow_at_once.load(std::memory_order_relaxed); }

    // The longest group a key frame ended (1 before), and the group the slots were decided for.
    int LongestGroupFed() const { return longest_group_fed; }
    int DecidedGroup() const { return slots_group; }
    // As a loader stands after deciding on slots for groups of group whose writing was cut short.
    void DecideFor(int group) { slots_group = group; }

private:
    FrameCache& cache;
    PictureMaker& maker;
    LoaderSupply& supply;
    // The count of the group being fed, the longest that a key frame ended, and the one the slots
    // hold.
    int fed_group_length = 0;
    int longest_group_fed = 1;
    // A key frame has ended a group, so longest_group_fed is a length seen.
    bool group_ended = false;
    int slots_group = 1;
    // A slot asked for by the loader, which found the cache full with none added since it last
    // published a frame or for a tenth of a second; all of them at once, asked for by the clock
    // when the cache ran dry while playing.
    bool slot_wanted = false;
    bool slot_added_since_publish = false;
    stopwatch since_slot_added;
    std::atomic<bool> grow_at_once{false};
    // Set by the UI thread, read by the loader.
    std::atomic<bool> may_be_added{false};
};

}  // namespace KYV
