#pragma once
// Collected statistics: a StatDefinition measures one row of the statistics table; its
// owner registers it in the process-wide StatCollection, feeds it values and removes it
// before destroying it. A definition is fed by one thread and takes no lock; the collection's
// registrations, removals, lookups and counts take one lock, since byte streams are made and
// destroyed on more than one thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "common/kyv_notify.h"
#include "common/kyv_string.h"
#include "common/kyv_variant.h"
#include "statistics/core/StatDescription.h"

namespace KYV {

class Time;

class UniqueStatID {
public:
    UniqueStatID() = default;
    UniqueStatID(const string& text) : m_text(text) {}
    UniqueStatID(const UniqueStatID& other) = default;
    UniqueStatID& operator=(const UniqueStatID& other) = default;

    bool operator==(const UniqueStatID& other) const { return m_text == other.m_text; }
    string GetString() const { return m_text; }

private:
    string m_text;
};

class StatDefinition : public Broadcaster {
public:
    // Notification code sent after each accepted value; the data is the definition.
    static constexpr int kValueAccepted = 10;

    // Unbound: no row, empty identifier, null values. Not to be fed or registered.
    StatDefinition();
    // The identifier is the row's name followed by a process-wide number that never repeats.
    explicit StatDefinition(StatName name);
    StatDefinition(const UniqueStatID& id, StatName name);
    StatDefinition(const UniqueStatID& id, StatName name, Listener* listener);
    ~StatDefinition() override;
    StatDefinition(const StatDefinition&) = delete;
    StatDefinition& operator=(const StatDefinition&) = delete;

    // Binds to the row of name; throws "Requested Stat is not defined." without a row.
    void Initialize(const UniqueStatID& id, StatName name);
    // time may be null; it is kept as a pointer, not copied.
    void SetValue(const LiberalVariant& value, Time* time);
    // The same as SetValue of each value in turn as a real, without a time, for an owner that
    // gathers many values and hands them over together: what the definition holds and reports
    // afterwards is the same to the bit, for a fraction of the work a value while no one listens.
    void SetReals(const double* values, size_t count);
    // The first count values are stored but not tracked, averaged or announced.
    void SetThrowAwayCount(int count);
    // Back to the state right after Initialize; identifier, row and listeners stay.
    void ResetHistory();
    void UpdateAverage(const LiberalVariant& value);

    const LiberalVariant& GetValue() const { return m_value; }
    const LiberalVariant& GetAverageValue() const { return m_average; }
    const LiberalVariant& GetMinValue() const { return m_min; }
    const LiberalVariant& GetMaxValue() const { return m_max; }
    // Copies the value and, when one was given, its time.
    LiberalVariant& GetValue(LiberalVariant& value, Time& time) const;
    const UniqueStatID& GetID() const { return m_id; }
    StatName GetStatName() const { return m_statName; }
    uint64_t GetValueCount() const { return m_received; }

protected:
    // Binds to a row that the caller keeps alive for the definition's life.
    void InitializeFromRow(const UniqueStatID& id, const StatParameters& row);

private:
    // Allocates before it changes anything, so a failure leaves the definition as it was.
    void SetUpFromRow(const StatParameters& row);

    StatName m_statName = kStatFilename;
    UniqueStatID m_id;
    const StatParameters* m_row = nullptr;  // a row of StatDescriptions, lives until exit
    LiberalVariant m_value;
    LiberalVariant m_average;  // a real once set
    LiberalVariant m_min;      // fixed bound or smallest value seen
    LiberalVariant m_max;
    Time* m_time = nullptr;  // not owned
    bool m_trackMin = false;
    bool m_trackMax = false;
    bool m_averaging = false;
    int m_window = 0;  // 0 averages every value
    int m_ringPosition = 0;
    uint64_t m_received = 0;
    uint64_t m_averaged = 0;
    uint64_t m_throwAwayCount = 10;
    double m_sum = 0.0;
    std::unique_ptr<double[]> m_ring;  // the last m_window values
};

// The process-wide register of definitions, keyed by identifier text. Definitions are not owned.
class StatCollection : public Broadcaster {
public:
    static constexpr int kStatisticAdded = 11;     // after the entry is added
    static constexpr int kStatisticRemoving = 12;  // before the entry is removed

    using StatsMap = std::map<string, StatDefinition*>;

    ~StatCollection() override;

    static StatCollection& instance();
    static void StaticSubscribeListener(Listener* listener);
    static void StaticUnsubscribeListener(Listener* listener);
    static size_t GetStatCount();
    // Forgets every entry without notifying; the definitions stay alive.
    static void Clear();
    // Throws when the identifier is taken. When a listener throws, the entry is taken out again.
    static void AddStatistic(StatDefinition* definition);
    // Throws when the identifier is not registered. The entry goes even if a listener throws.
    static void RemoveStatistic(StatDefinition* definition);
    static StatDefinition* FindStatistic(UniqueStatID id);
    // The map itself, unguarded: for a reader that knows no registration runs meanwhile.
    static const StatsMap& GetAllStats();

private:
    StatCollection();
    // Made on first use, so registrations from other modules' static objects are safe.
    static StatsMap& stats_map();
    static std::recursive_mutex& map_lock();

    static StatCollection* m_singleton;
    static bool m_initialized;
};

}  // namespace KYV
