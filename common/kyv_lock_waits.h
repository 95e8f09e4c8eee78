#pragma once
// The waits of the calling thread for resource_locks (common/kyv_thread.h) that another thread
// held: their count and their time in seconds, since the thread began. A lock found free costs no
// clock reading. The playback benchmark's trace of a late turn reads them.

namespace KYV {

struct LockWaits {
    long long count = 0;
    double seconds = 0.0;
};

LockWaits ThreadLockWaits();

}  // namespace KYV
