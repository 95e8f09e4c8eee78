/*
 * Spins threads from construction to destruction, each multiplying and adding until the destructor
 * sets the flag they share.
 */
#include "cpu_load.h"

#include <windows.h>

namespace playbench {

CpuLoad::CpuLoad(unsigned int threads) {
    if (threads == 0) {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        threads = info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
    }
    for (unsigned int i = 0; i < threads; ++i)
        spinners.emplace_back([this] {
            // Arithmetic the compiler cannot drop, looking at the flag now and then.
            volatile unsigned long long sink = 0;
            // Relaxed order is enough: the flag guards no other data.
            while (!stop.load(std::memory_order_relaxed))
                for (int k = 0; k < 4096; ++k) sink = sink * 6364136223846793005ULL + 1442695040888963407ULL;
        });
}

CpuLoad::~CpuLoad() {
    stop.store(true, std::memory_order_relaxed);
    // Each thread reads stop through this, and destroying a joinable std::thread terminates the
    // program.
    for (std::thread& t : spinners) t.join();
}

}  // namespace playbench
