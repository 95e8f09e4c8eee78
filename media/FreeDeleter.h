// The deleter of buffers that come from the C allocator (media_malloc), for std::unique_ptr.
#pragma once

#include <cstdlib>

namespace KYV {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace KYV
