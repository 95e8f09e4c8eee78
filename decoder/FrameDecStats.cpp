/*
 * Switches the counters of one decoding context on or off, hands out or clears its counter block,
 * and reads single counters. A null context or a missing block gives 0 or null, or is ignored.
 */
#include <cstring>

#include "decoder/FrameDec.h"

namespace {

KYVDecodingContext* asContext(void* context) { return static_cast<KYVDecodingContext*>(context); }

}  // namespace

int EnableStatsCollection(void* context, int value) {
    KYVDecodingContext* c = asContext(context);
    if (c == nullptr) return 0;
    // FractalsBody copies the flag when it starts, so a change takes effect with the next pass.
    const int previous = c->statsEnabled;
    c->statsEnabled = value;
    return previous;
}

KYVDecodingContextStats* GetStatsBlock(void* context) {
    KYVDecodingContext* c = asContext(context);
    return c != nullptr ? c->stats : nullptr;
}

void ZeroStatsCounters(void* context) {
    KYVDecodingContext* c = asContext(context);
    if (c != nullptr && c->stats != nullptr) std::memset(c->stats, 0, sizeof *c->stats);
}

#define KYV_DEFINE_STATS_GETTER(name)                         \
    uint32_t Get_##name(void* context) {                      \
        KYVDecodingContext* c = asContext(context);           \
        return c != nullptr && c->stats ? c->stats->name : 0; \
    }
KYV_STATS_COUNTERS_EXCEPT_ONE16_6(KYV_DEFINE_STATS_GETTER)
#undef KYV_DEFINE_STATS_GETTER
