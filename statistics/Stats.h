#pragma once
// Statistic sets give their statistics local identifiers 0, 1, 2 ... and a base identifier
// of their own; base + local is the global identifier by which the statistics list, its
// registry layout and the player name a statistic. Recorders are the sets that produce
// values: they notify listeners with the local identifier as code and the value's address as
// data, synchronously on the calling thread and without a lock (each displayed statistic
// locks its own value). The player's own sets, made from its statistic table, are in
// statistics/PlayerStatRecorder.h.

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
