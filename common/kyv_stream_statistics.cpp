#include "common/kyv_stream_statistics.h"

namespace KYV {

namespace {
// Constant-initialised, so an installation during another file's static initialisation holds.
IStreamStatisticsRegistry* g_registry = nullptr;
}  // namespace

void SetStreamStatisticsRegistry(IStreamStatisticsRegistry* registry) { g_registry = registry; }

std::unique_ptr<IStreamStatistic> RegisterStreamStatistic(StreamStatistic kind) {
    return g_registry != nullptr ? g_registry->Register(kind) : nullptr;
}

}  // namespace KYV
