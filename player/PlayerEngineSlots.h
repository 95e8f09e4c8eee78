// How many output slots the player's decoding engine gets.
#pragma once

namespace KYV {

// Every frame that is not a key frame goes to its predecessor's worker, so each worker decodes a
// whole group of pictures in turn, and a worker is kept busy by slots that hold its whole group.
// The engine's own slots, twice the workers, hold that many groups (at least one), but no more
// than a clip of clipFrames has frames (one a worker at least, as the engine wants): frames in
// flight beyond those are frames the cache already holds a pass of, and the own slots of a short
// clip of large pictures would take more memory than its pictures. More slots are worth their
// memory only where they hold the groups of more workers than those: then the engine holds the
// longest group seen for as many workers as the allowance (bytes for slots beyond its own,
// frameBytes each; see EngineSlotAllowance) pays for, at most all of them. A stream of one long
// group, which one worker decodes alone, keeps the engine's own. Nor more groups than a clip of
// clipFrames holds (0: unknown, no bound): in a short looping clip each pass is a group, and a
// worker given a further pass only decodes frames the cache and the slots already hold a pass of,
// so those slots are memory that never buys a frame sooner. A frame size of 0 (unknown) sets no
// bound; never more than 65,535 (the engine counts slots in 16 bits).
unsigned short PlayerEngineSlots(int workers, int longestGroup, unsigned long long frameBytes,
                                 unsigned long long allowanceBytes, int clipFrames = 0);

}  // namespace KYV
