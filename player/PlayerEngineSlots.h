// How many output slots the player's decoding engine gets.
#pragma once

namespace KYV {

// Every frame that is not a key frame goes to its predecessor's worker, so each worker decodes a
// whole group of pictures in turn: to keep all of them busy the engine holds workers x the
// longest group seen, at least twice the workers. The slots' decoded frames (frameBytes each)
// stay within the frame cache's budget unless twice the workers alone exceed it; never more
// than 65,535 (the engine counts slots in 16 bits).
unsigned short PlayerEngineSlots(int workers, int longestGroup, unsigned long long frameBytes,
                                 unsigned long long budgetBytes);

}  // namespace KYV
