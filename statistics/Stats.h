#pragma once
// Statistic sets give their statistics local identifiers 0, 1, 2 ... and a base identifier
// of their own; base + local is the global identifier by which the statistics list, its
// registry layout and the player name a statistic. Recorders are the sets that produce
// values: they notify listeners with the local identifier as code and the value's address as
// data, synchronously on the calling thread and without a lock (each displayed statistic
// locks its own value).

#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_notify.h"
#include "common/kyv_string.h"

namespace KYV {

class IStatisticSet {
public:
    virtual ~IStatisticSet() = default;
    virtual int GetBaseStatId() const { return m_baseStatId; }
    virtual void SetBaseStatId(int id) { m_baseStatId = id; }
    virtual int GetStatCount() const = 0;
    // Local identifiers in and out.
    virtual int GetStatIdForIndex(int index) const = 0;
    virtual int GetIndexForStatId(int id) const = 0;

private:
    int m_baseStatId = 0;
};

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

// A byte stream's read rate in MiB per second, local identifier 0.
class ByteStreamStatRecorder : public IByteStreamPerformanceStats, public Broadcaster, public IStatisticSet {
public:
    static constexpr int kReadRate = 0;

    // On the thread that read.
    void SetReadRate(double mibPerSecond) override;
    // Not shown anywhere: notifies nobody.
    void SetWriteRate(double mibPerSecond) override;

    int GetStatCount() const override { return 1; }
    int GetStatIdForIndex(int) const override { return kReadRate; }
    int GetIndexForStatId(int) const override { return kReadRate; }
};

// Several sets answering together; the members are not owned and their base identifiers
// ascend in the order they were added.
class StatisticSetCollection : public IStatisticSet, public std::vector<IStatisticSet*> {
public:
    // The sum of the members' counts.
    int GetStatCount() const override;
    // Index across all members in order; the result is a global identifier, -1 past the end.
    int GetStatIdForIndex(int index) const override;
    // The index within the member whose identifiers (from its base up to the next member's
    // base) hold id; -1 when none does.
    int GetIndexForStatId(int id) const override;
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

// What the statistics manager offers for one statistic.
class StatisticDescription {
public:
    StatisticDescription() = default;
    StatisticDescription(int id, const string& name, const string& description)
        : id(id), name(name), description(description) {}
    // By name, comparing UTF-16 code units.
    bool operator<(const StatisticDescription& other) const { return name < other.name; }

    int id = -1;  // global identifier
    string name;
    string description;
};

}  // namespace KYV
