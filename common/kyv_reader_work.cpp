#include "common/kyv_reader_work.h"

namespace KYV {

namespace detail {
std::atomic<ReaderWorkWatch> g_readerWorkWatch{nullptr};
}

void SetReaderWorkWatch(ReaderWorkWatch watch) {
    detail::g_readerWorkWatch.store(watch, std::memory_order_relaxed);
}

}  // namespace KYV
