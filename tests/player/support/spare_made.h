// Has the picture maker write one spare and then joins its thread: once this returns, everything
// the maker did for that spare is done, the cache's room event set or left alone included.
#pragma once

#include <windows.h>

#include "player/PictureMaker.h"
#include "player/VideoFramesCache.h"

namespace playertest {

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
        return cache.Spares() > 0;
    };
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    bool made = false;
    while (!(made = holdsOne()) && GetTickCount64() < deadline) Sleep(1);
    maker.Stop();
    return made;
}

}  // namespace playertest
