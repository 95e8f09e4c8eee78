// What a player window is given when its maker names nothing else (tests, benchmarks), and where
// the shell's preferences of the same things start. No includes, so that the preferences' rows
// can take a default from here without the player's headers.
#pragma once

namespace KYV {

// The decoding threads of a player told no other number; the shell's preference starts there too.
inline constexpr int kDefaultDecodingThreads = 4;
// The read-ahead buffer of a player told no other size: small, since the shell always passes its
// own preference (64 MiB unless the person chose another).
inline constexpr int kDefaultReadAheadMB = 6;
// The frame cache of a player told no other budget, in MiB. The shell's preference starts from the
// machine instead (FrameCacheSizeForMemoryMB, player/FrameCacheBudget.h).
inline constexpr unsigned int kDefaultFrameCacheSizeMB = 768;

}  // namespace KYV
