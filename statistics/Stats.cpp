/*
 * Passes recorded values on to listeners and maps list positions to global statistic identifiers
 * and back. The recorders' setters store nothing: they hand listeners a local identifier and a
 * pointer to the value. The collection walks its member sets in order, adding or subtracting each
 * one's base identifier, and the description object joins three sets of its own this way.
 */
#include "statistics/Stats.h"

#include <climits>

#include "statistics/PlayerStatRecorder.h"

namespace KYV {

namespace {

constexpr int kContentIds[] = {
#define KYV_CONTENT_STATISTIC(id, ...) id,
#define KYV_OFFERED_STATISTIC(id, ...) id,
#include "statistics/PlayerStatisticTable.h"
};

// The content recorder's local identifier is its index: the table must number its rows densely.
constexpr bool each_index_once() {
    for (int index = 0; index < DovivozEravereStatRecorder::kStatCount; ++index) {
        int seen = 0;
        for (int id : kContentIds) seen += id == index ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}
static_assert(each_index_once(), "the content statistics must be numbered 0, 1, 2 ... each once");

}  // namespace

ZuzidivUdizevStatisticDescriptions g_zuzidivUdizevStatDescs;

// The pointer leads to this call's own parameter, so a listener has to copy the value before it
// returns.
void DovivozEravereStatRecorder::Set(StatID id, double value) { NotifyListeners(id, &value); }

void DovivozEravereStatRecorder::Set(StatID id, const string& value) {
    NotifyListeners(id, const_cast<string*>(&value));
}

void ByteStreamStatRecorder::SetReadRate(double mibPerSecond) { NotifyListeners(kReadRate, &mibPerSecond); }

void ByteStreamStatRecorder::SetWriteRate(double) {}

int StatisticSetCollection::GetStatCount() const {
    int count = 0;
    for (const IStatisticSet* member : *this) count += member->GetStatCount();
    return count;
}

int StatisticSetCollection::GetStatIdForIndex(int index) const {
    int start = 0;
    for (const IStatisticSet* member : *this) {
        const int count = member->GetStatCount();
        // With members of 3 and 2 statistics, index 4 falls in the second, which starts at 3, and
        // is asked of it as index 1.
        if (index >= start && index < start + count)
            return member->GetBaseStatId() + member->GetStatIdForIndex(index - start);
        start += count;
    }
    return -1;
}

int StatisticSetCollection::GetIndexForStatId(int id) const {
    for (size_t k = 0; k < size(); ++k) {
        const int low = (*this)[k]->GetBaseStatId();
        // The range ends just below the next member's base, whatever this member's count, so bases
        // out of ascending order would send identifiers to the wrong member.
        const int high = k + 1 < size() ? (*this)[k + 1]->GetBaseStatId() - 1 : INT_MAX - 1;
        if (id >= low && id <= high) return (*this)[k]->GetIndexForStatId(id - low);
    }
    return -1;
}

ZuzidivUdizevStatisticDescriptions::ZuzidivUdizevStatisticDescriptions() {
    m_content.SetBaseStatId(kContentBase);
    m_fileRead.SetBaseStatId(kFileReadBase);
    m_bufferedRead.SetBaseStatId(kBufferedReadBase);
    push_back(&m_content);
    push_back(&m_fileRead);
    push_back(&m_bufferedRead);
}

}  // namespace KYV
