// The spares a cache holds, as the loader finds them; and the picture maker made to write one
// spare, its thread joined: once that returns, everything the maker did for that spare is done,
// the cache's room event set or left alone included.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "player/PictureMaker.h"
#include "player/VideoFramesCache.h"

namespace playertest {

// The spares the loader would find now: each taken as the loader takes one, then handed back in
// the same order, with the word whether the loader rests for one as it was, so the cache holds
// what it held. Caller holds the cache's mutex.
inline int SparesWaiting(KYV::VideoFramesCache& cache) {
    std::vector<std::unique_ptr<KYV::PreparedVideoSample>> taken;
    for (;;) {
        auto spare = std::make_unique<KYV::PreparedVideoSample>();
        if (!cache.TakeSpare(*spare)) break;
        taken.push_back(std::move(spare));
    }
    // Adding nothing reads the word and clears it; the spares handed back would clear it too.
    const bool awaited = cache.AddSpare(nullptr);
    for (auto& spare : taken) cache.AddSpare(std::move(spare));
    cache.SetSpareAwaited(awaited);
    return static_cast<int>(taken.size());
}

// The spares the cache holds go first (the maker writes one only for a cache without). False when
// the maker made none within limitMs, which only a failing test waits for; the maker is stopped
// either way.
inline bool MakeOneSpareThenStop(KYV::PictureMaker& maker, KYV::VideoFramesCache& cache,
                                 unsigned long limitMs = 30000) {
    {
        KYV::resource_lock lock(cache.Mutex());
        KYV::PreparedVideoSample taken;
        while (cache.TakeSpare(taken)) {
        }
    }
    {
        KYV::resource_lock lock(cache.Mutex());
        maker.WantPicture(true);
    }
    // Nobody takes spares meanwhile: the one made is the one the cache holds.
    const auto holdsOne = [&cache] {
        KYV::resource_lock lock(cache.Mutex());
        return SparesWaiting(cache) > 0;
    };
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    bool made = false;
    while (!(made = holdsOne()) && GetTickCount64() < deadline) Sleep(1);
    maker.Stop();
    return made;
}

}  // namespace playertest
