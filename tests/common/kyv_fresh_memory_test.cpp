#include "common/kyv_fresh_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using KYV::kFreshMemoryPart;
using KYV::WriteFreshMemory;

// Every byte up to the end is written, whatever the length against the part; a stop asked before
// the n-th part leaves that part and all after it as they were.
TEST(FreshMemory, WritesPartAfterPartUntilTold) {
    const struct {
        const char* what;
        size_t bytes;
        int stopAtAsk;  // the ask (from 1) that says stop; 0: none does
        size_t written;
    } cases[] = {
        {"no stop given, less than a part", 100, 0, 100},
        {"never told, three parts and a half", 3 * kFreshMemoryPart + kFreshMemoryPart / 2, 0,
         3 * kFreshMemoryPart + kFreshMemoryPart / 2},
        {"told at once", 3 * kFreshMemoryPart, 1, 0},
        {"told before the third part", 3 * kFreshMemoryPart + 5, 3, 2 * kFreshMemoryPart},
        {"told before a last part of 5 bytes", 3 * kFreshMemoryPart + 5, 4, 3 * kFreshMemoryPart},
        {"nothing to write", 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> memory(c.bytes + 1, 0xAB);  // one byte beyond, never written
        int asks = 0;
        const auto stop = [&] { return ++asks == c.stopAtAsk; };
        const bool whole = c.stopAtAsk == 0 && c.bytes < kFreshMemoryPart
                               ? WriteFreshMemory(memory.data(), c.bytes, nullptr)
                               : WriteFreshMemory(memory.data(), c.bytes, stop);
        EXPECT_EQ(whole, c.written == c.bytes);
        EXPECT_EQ(std::count(memory.begin(), memory.begin() + c.written, 0), std::ptrdiff_t(c.written));
        EXPECT_EQ(std::count(memory.begin() + c.written, memory.end(), 0xAB),
                  std::ptrdiff_t(memory.size() - c.written));
    }
}
