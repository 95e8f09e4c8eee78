#include "statistics/core/CoreStatistics.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_stream_statistics.h"
#include "common/kyv_time.h"

namespace KYV {

namespace {

// Numbers for made identifiers. Never reused, so a removed definition's identifier
// can't come back for another one while the first is still registered elsewhere.
std::atomic<unsigned long long> g_nextStatNumber{1};

constexpr double kLargestReal = std::numeric_limits<double>::max();

}  // namespace

// ---- StatDefinition ----

StatDefinition::StatDefinition() = default;

StatDefinition::StatDefinition(StatName name) {
    const StatParameters& row = StatDescriptions::getStatParameters(name);
    const unsigned long long number = g_nextStatNumber.fetch_add(1);
    Initialize(UniqueStatID(row.name + std::to_wstring(number)), name);
}

StatDefinition::StatDefinition(const UniqueStatID& id, StatName name) {
    Initialize(id, name);
}

StatDefinition::StatDefinition(const UniqueStatID& id, StatName name, Listener* listener) {
    Initialize(id, name);
    SubscribeListener(listener);
}

StatDefinition::~StatDefinition() = default;

void StatDefinition::Initialize(const UniqueStatID& id, StatName name) {
    // Looked up first: an unknown row leaves the definition as it was.
    InitializeFromRow(id, StatDescriptions::getStatParameters(name));
}

void StatDefinition::InitializeFromRow(const UniqueStatID& id, const StatParameters& row) {
    SetUpFromRow(row);
    m_statName = row.id;
    m_id = id;
}

void StatDefinition::SetUpFromRow(const StatParameters& row) {
    bool averaging = false;
    int window = 0;
    std::unique_ptr<double[]> ring;
    if (row.averaging == ALL_DATA) {
        averaging = true;
    } else if (row.averaging != NO_AVG) {
        if (row.averaging < 0) {
            throw std::bad_array_new_length();
        }
        averaging = true;
        window = row.averaging;
        ring = std::make_unique<double[]>(static_cast<size_t>(window));
    }

    m_row = &row;
    m_value = 0;
    m_average = 0;
    m_time = nullptr;
    m_received = 0;
    m_averaged = 0;
    m_throwAwayCount = 10;
    m_sum = 0.0;
    m_ringPosition = 0;
    m_averaging = averaging;
    m_window = window;
    m_ring = std::move(ring);

    // Tracked extremes start at the far end of the row's value type.
    const bool integerRow = row.valueType == kVariantInt;
    m_trackMin = row.minimum == CALC;
    if (m_trackMin) {
        if (integerRow) {
            m_min = std::numeric_limits<int>::max();
        } else {
            m_min = kLargestReal;
        }
    } else {
        m_min = row.minimum;
    }
    m_trackMax = row.maximum == CALC;
    if (m_trackMax) {
        if (integerRow) {
            m_max = std::numeric_limits<int>::min();
        } else {
            m_max = -kLargestReal;
        }
    } else {
        m_max = row.maximum;
    }
}

void StatDefinition::SetValue(const LiberalVariant& value, Time* time) {
    m_value = value;
    m_time = time;
    ++m_received;
    if (m_received <= m_throwAwayCount) {
        return;
    }
    if (m_trackMin && value < m_min) {
        m_min = value;
    }
    if (m_trackMax && m_max < value) {
        m_max = value;
    }
    if (m_averaging) {
        UpdateAverage(value);
    }
    NotifyListeners(kValueAccepted, this);
}

void StatDefinition::SetReals(const double* values, size_t count) {
    if (count == 0) return;
    // A listener is told each value with the definition as it stands after that value.
    if (HasListeners()) {
        for (size_t i = 0; i < count; ++i) {
            LiberalVariant value;
            value = values[i];
            SetValue(value, nullptr);
        }
        return;
    }
    m_value = values[count - 1];
    m_time = nullptr;
    const uint64_t before = m_received;
    m_received += count;
    const size_t first = before >= m_throwAwayCount ? 0
                         : m_throwAwayCount - before >= count
                             ? count
                             : static_cast<size_t>(m_throwAwayCount - before);
    // A value is below a real smallest value (above a real largest) in the variants' order only
    // where it is below (above) as a double: the variants' comparison decides that rare case alone.
    const bool realMin = m_min.GetVariantType() == kVariantReal;
    const bool realMax = m_max.GetVariantType() == kVariantReal;
    bool windowChanged = false;
    for (size_t i = first; i < count; ++i) {
        const double x = values[i];
        if (m_trackMin && (!realMin || x < m_min.GetRealVal())) {
            LiberalVariant value;
            value = x;
            if (value < m_min) m_min = value;
        }
        if (m_trackMax && (!realMax || m_max.GetRealVal() < x)) {
            LiberalVariant value;
            value = x;
            if (m_max < value) m_max = value;
        }
        if (!m_averaging) continue;
        if (m_window == 0) {
            LiberalVariant value;
            value = x;
            UpdateAverage(value);
            continue;
        }
        // The window's slots as UpdateAverage fills them; its sum over the same slots in the same
        // order is made once, after the last value, and not at all when every value repeated the
        // bits of the one it replaced in a full window.
        const uint64_t window = static_cast<uint64_t>(m_window);
        const uint64_t previous = m_averaged;
        if (++m_averaged > window) m_averaged = window;
        if (m_ringPosition == m_window) m_ringPosition = 0;
        double& slot = m_ring[m_ringPosition++];
        if (m_averaged != previous || std::memcmp(&slot, &x, sizeof x) != 0) windowChanged = true;
        slot = x;
    }
    if (windowChanged) {
        double sum = 0.0;
        for (uint64_t i = 0; i < m_averaged; ++i) sum += m_ring[i];
        m_sum = sum;
        m_average = sum / static_cast<double>(m_averaged);
    }
}

void StatDefinition::SetThrowAwayCount(int count) {
    m_throwAwayCount = count > 0 ? static_cast<uint64_t>(count) : 0;
}

void StatDefinition::ResetHistory() {
    if (m_row != nullptr) {
        SetUpFromRow(*m_row);
    }
}

void StatDefinition::UpdateAverage(const LiberalVariant& value) {
    if (!m_averaging) {
        return;
    }
    const double x = value.GetRealVal();
    const uint64_t previous = m_averaged;
    ++m_averaged;
    if (m_window > 0) {
        const uint64_t window = static_cast<uint64_t>(m_window);
        if (m_averaged > window) {
            m_averaged = window;
        }
        if (m_ringPosition == m_window) {
            m_ringPosition = 0;
        }
        // A full window whose replaced value is the same bits sums to what it summed before (the
        // sum runs over the same slots in the same order): a steady value costs no new sum.
        const bool same = m_averaged == previous && std::memcmp(&m_ring[m_ringPosition], &x, sizeof x) == 0;
        m_ring[m_ringPosition++] = x;
        if (same) {
            return;
        }
        double sum = 0.0;
        for (uint64_t i = 0; i < m_averaged; ++i) {
            sum += m_ring[i];
        }
        m_sum = sum;
        m_average = sum / static_cast<double>(m_averaged);
        return;
    }
    if (m_sum > kLargestReal - x) {
        // The running sum would overflow: start again from this value.
        m_averaged = 1;
        m_sum = x;
        m_average = x;
        return;
    }
    m_sum += x;
    m_average = m_sum / static_cast<double>(m_averaged);
}

LiberalVariant& StatDefinition::GetValue(LiberalVariant& value, Time& time) const {
    value = m_value;
    if (m_time != nullptr) {
        time = *m_time;
    }
    return value;
}

// ---- StatCollection ----

StatCollection* StatCollection::m_singleton = nullptr;
bool StatCollection::m_initialized = false;

StatCollection::StatCollection() {
    m_singleton = this;
    m_initialized = true;
}

StatCollection::~StatCollection() {
    m_singleton = nullptr;
    m_initialized = false;
}

StatCollection& StatCollection::instance() {
    static StatCollection collection;
    return collection;
}

StatCollection::StatsMap& StatCollection::stats_map() {
    static StatsMap map;
    return map;
}

// Byte streams register and remove their statistics on whichever thread makes and destroys them
// (the UI thread, the frame loader's): every use of the map happens under this lock. Recursive, so
// that listeners notified under it may look entries up.
std::recursive_mutex& StatCollection::map_lock() {
    static std::recursive_mutex lock;
    return lock;
}

void StatCollection::StaticSubscribeListener(Listener* listener) { instance().SubscribeListener(listener); }

void StatCollection::StaticUnsubscribeListener(Listener* listener) {
    instance().UnsubscribeListener(listener, false);
}

size_t StatCollection::GetStatCount() {
    instance();
    std::lock_guard<std::recursive_mutex> lock(map_lock());
    return stats_map().size();
}

void StatCollection::Clear() {
    if (!m_initialized) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(map_lock());
    stats_map().clear();
}

void StatCollection::AddStatistic(StatDefinition* definition) {
    StatCollection& collection = instance();
    if (definition == nullptr) {
        KYV_THROW(null_pointer_exception, L"no statistic to add");
    }
    std::lock_guard<std::recursive_mutex> lock(map_lock());
    StatsMap& map = stats_map();
    const string key = definition->GetID().GetString();
    if (map.find(key) != map.end()) {
        KYV_THROW(exception, L"Stat object with specified uniqueID already in Stat Collection.");
    }
    map.emplace(key, definition);
    try {
        collection.NotifyListeners(kStatisticAdded, definition);
    } catch (...) {
        // The owner sees the failure and won't remove it, so don't keep it.
        auto it = map.find(key);
        if (it != map.end() && it->second == definition) {
            map.erase(it);
        }
        throw;
    }
}

void StatCollection::RemoveStatistic(StatDefinition* definition) {
    StatCollection& collection = instance();
    std::lock_guard<std::recursive_mutex> lock(map_lock());
    StatsMap& map = stats_map();
    const string key = definition != nullptr ? definition->GetID().GetString() : string();
    auto it = map.find(key);
    // Another definition under the same text is not this one.
    if (definition == nullptr || it == map.end() || it->second != definition) {
        KYV_THROW(exception, L"Stat object with specified uniqueID does not exist in Stat Collection.");
    }
    auto eraseEntry = [&map, &key, definition] {
        auto found = map.find(key);
        if (found != map.end() && found->second == definition) {
            map.erase(found);
        }
    };
    try {
        collection.NotifyListeners(kStatisticRemoving, definition);
    } catch (...) {
        // The owner is going away: its entry must not outlive it.
        eraseEntry();
        throw;
    }
    eraseEntry();
}

StatDefinition* StatCollection::FindStatistic(UniqueStatID id) {
    std::lock_guard<std::recursive_mutex> lock(map_lock());
    const StatsMap& map = stats_map();
    auto it = map.find(id.GetString());
    return it != map.end() ? it->second : nullptr;
}

const StatCollection::StatsMap& StatCollection::GetAllStats() { return stats_map(); }

// ---- The byte streams' registry ----
// Byte streams (in the common core, beneath this library) register their statistics through
// IStreamStatisticsRegistry; this is its implementation over the collection. It is installed by
// a static object of this file, which every program that reads the collection links.

namespace {

StatName StatNameOf(StreamStatistic kind) {
    switch (kind) {
        case StreamStatistic::kPhysicalReadRate:
            return kStatPhysicalReadRate;
        case StreamStatistic::kBufferedReadRate:
            return kStatBufferedReadRate;
        case StreamStatistic::kReadAheadBufferSize:
            return kStatReadAheadBufferSize;
    }
    KYV_THROW(exception, L"Requested Stat is not defined.");
}

class CollectedStreamStatistic final : public IStreamStatistic {
public:
    explicit CollectedStreamStatistic(StatName name) : m_definition(name) {
        StatCollection::AddStatistic(&m_definition);
    }
    ~CollectedStreamStatistic() override {
        try {
            StatCollection::RemoveStatistic(&m_definition);
        } catch (...) {
            // Traced by the collection; a destructor must not throw.
        }
    }
    void SetValue(const LiberalVariant& value) override { m_definition.SetValue(value, nullptr); }

private:
    StatDefinition m_definition;
};

class CollectedStreamStatistics final : public IStreamStatisticsRegistry {
public:
    CollectedStreamStatistics() { SetStreamStatisticsRegistry(this); }
    std::unique_ptr<IStreamStatistic> Register(StreamStatistic kind) override {
        return std::make_unique<CollectedStreamStatistic>(StatNameOf(kind));
    }
};

CollectedStreamStatistics g_streamStatistics;

}  // namespace

}  // namespace KYV
