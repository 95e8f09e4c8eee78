// A load of the machine's size for the benchmarks that open beside one: a busy thread per processor
// at normal priority, spinning until the load goes.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace playbench {

class CpuLoad {
public:
    // threads 0: one per processor.
    explicit CpuLoad(unsigned int threads = 0);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    unsigned int Threads() const { return static_cast<unsigned int>(spinners.size()); }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
};

}  // namespace playbench
