/*
 * Zeroes a block in parts of at most kFreshMemoryPart bytes, polling an optional stop callback
 * before each.
 */
#include "common/kyv_fresh_memory.h"

#include <algorithm>
#include <cstring>

namespace KYV {

bool WriteFreshMemory(void* memory, size_t bytes, const std::function<bool()>& stop) {
    auto* at = static_cast<unsigned char*>(memory);
    for (size_t done = 0; done < bytes;) {
        if (stop && stop()) return false;
        // The last part may be shorter: 2.5 MiB go as 1, 1 and 0.5.
        const size_t part = std::min(kFreshMemoryPart, bytes - done);
        std::memset(at + done, 0, part);
        done += part;
    }
    return true;
}

}  // namespace KYV
