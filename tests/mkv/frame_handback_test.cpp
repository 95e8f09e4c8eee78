// Frame buffers handed back to the demuxer from a receiver's thread while the reading thread
// takes buffers for later frames.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

// The main thread pulls the frames and queues each with its pull index; the receiver checks the
// bytes against that index and gives the buffer back, so releases can overlap later pulls.
TEST(FrameHandBack, FromAnotherThreadWhileTheReaderTakesBuffers) {
    const int count = 4000;
    Bytes blocks = Uint(0xE7, 0);
    for (int i = 0; i < count; ++i) {
        // Lengths cycle through 64 to 70 bytes and the pattern argument wraps at 256: frame 300
        // has 70 bytes and argument 44.
        const Bytes block =
            SimpleBlock(1, static_cast<short>(i), true, PatternBytes(64 + i % 7, static_cast<unsigned char>(i)));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    const Bytes file = File({Master(kTracksId, {Track(1, 1)}), Element(kClusterId, blocks)});
    MKV::ZUNK_VELOMA_KYV_MKV_Container demuxer(new KYV::MemoryByteStream(file));

    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<int, MKV::MkvBlockDataVector*>> handed;
    bool done = false;
    int wrong = 0;
    std::thread receiver([&] {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock);
            ready.wait(hold, [&] { return done || !handed.empty(); });
            // Empty after the wait means done is set, so frames still queued at the end are
            // checked first.
            if (handed.empty()) return;
            auto [index, data] = handed.front();
            handed.pop_front();
            // Unlocked before the release, so the test's own mutex does not serialize
            // ReleaseSample with GetNextSample.
            hold.unlock();
            const Bytes want = PatternBytes(64 + index % 7, static_cast<unsigned char>(index));
            if (Bytes(data->data(), data->data() + data->size()) != want) ++wrong;
            demuxer.ReleaseSample(data);
        }
    });
    int pulled = 0;
    for (;; ++pulled) {
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long time = 0, duration = 0;
        bool key = false;
        // True means the end; breaking here skips the increment, so pulled counts delivered frames
        // only.
        if (demuxer.GetNextSample(1, &data, time, duration, key)) break;
        std::lock_guard<std::mutex> hold(lock);
        handed.emplace_back(pulled, data);
        ready.notify_one();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the lock, or the receiver could miss the wake-up between its check and its
        // sleep.
        done = true;
        ready.notify_one();
    }
    // The join makes the plain int wrong readable here without the lock.
    receiver.join();
    EXPECT_EQ(pulled, count);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
