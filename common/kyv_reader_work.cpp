/*
 * Keeps the process-wide watch pointers, stored in relaxed order: a watch gets no guarantee of
 * seeing data its setter wrote before installing it.
 */
#include "common/kyv_reader_work.h"

namespace KYV {

namespace detail {
std::atomic<ReaderWorkWatch> g_readerWorkWatch{nullptr};
std::atomic<ReaderPictureWatch> g_readerPictureWatch{nullptr};
}

void SetReaderWorkWatch(ReaderWorkWatch watch) {
    detail::g_readerWorkWatch.store(watch, std::memory_order_relaxed);
}

void SetReaderPictureWatch(ReaderPictureWatch watch) {
    detail::g_readerPictureWatch.store(watch, std::memory_order_relaxed);
}

}  // namespace KYV
