#pragma once
// The player's content statistics and the sets of everything the player can show, made from the
// player's statistic table (statistics/PlayerStatisticTable.h). Kept apart from the sets' common
// faces (statistics/Stats.h): only what names a statistic of the table includes this, so that a
// new row recompiles the player's statistics and not every file that reads a statistic's set.

#include "statistics/Stats.h"

namespace KYV {

// The player's content statistics; the local identifier is the index, and the player
// library gives each its meaning.
class DovivozEravereStatRecorder : public Broadcaster, public IStatisticSet {
public:
    // One enumerator per row of the player's statistic table, its value the row's identifier.
    enum StatID : int {
#define KYV_CONTENT_STATISTIC(id, enumerator, ...) enumerator = id,
#define KYV_OFFERED_STATISTIC(id, enumerator, ...) enumerator = id,
#include "statistics/PlayerStatisticTable.h"
    };
    // The identifiers are 0 to kStatCount - 1, each once (checked where the recorder is defined).
    static constexpr int kStatCount = 0
#define KYV_CONTENT_STATISTIC(...) +1
#define KYV_OFFERED_STATISTIC(...) +1
#include "statistics/PlayerStatisticTable.h"
        ;

    int GetStatCount() const override { return kStatCount; }
    int GetStatIdForIndex(int index) const override { return index; }
    int GetIndexForStatId(int id) const override { return id; }

    // The value's address is valid only during the call.
    void Set(StatID id, double value);
    void Set(StatID id, const string& value);
};

// Every statistic the player can show: its content recorder (base 0) and the read rates of the
// file's own byte stream (base 1000) and of the read-ahead buffer in front of it (base 2000).
class ZuzidivUdizevStatisticDescriptions : public StatisticSetCollection {
public:
    static constexpr int kContentBase = 0;
    static constexpr int kFileReadBase = 1000;
    static constexpr int kBufferedReadBase = 2000;

    ZuzidivUdizevStatisticDescriptions();
    ZuzidivUdizevStatisticDescriptions(const ZuzidivUdizevStatisticDescriptions&) = delete;
    ZuzidivUdizevStatisticDescriptions& operator=(const ZuzidivUdizevStatisticDescriptions&) = delete;

private:
    DovivozEravereStatRecorder m_content;
    ByteStreamStatRecorder m_fileRead;
    ByteStreamStatRecorder m_bufferedRead;
};

// Lives from static initialisation to exit, has no listeners and only lists identifiers.
extern ZuzidivUdizevStatisticDescriptions g_zuzidivUdizevStatDescs;

}  // namespace KYV
