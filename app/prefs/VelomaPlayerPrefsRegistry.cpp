// The registry side of the preferences: one walk over the rows of every persistent value, in a
// fixed order, that either reads or writes, so that loading and saving cannot disagree about
// names, places or types.
//
// Several copies of the program share the registry: a save writes only the values this object
// changed since it last read or wrote them, so the copy that saves last does not undo another
// copy's changes. What the registry held of each row is remembered as it is read; a row it did
// not hold whole (missing, of another type, a composite with parts missing) counts as changed, so
// the first save after such a load writes it.
#include <utility>

#include "app/prefs/VelomaPlayerPrefs.h"
#include "ui/kyv_settings_transfer.h"

namespace KYV::shell {

using KYV::ApplicationSettings;
using KYV::GetOrSetValue;

namespace {

// A value that differs from value in every part a read may leave alone.
bool other_than(bool value) { return !value; }
int other_than(int value) { return value ^ 1; }
unsigned long other_than(unsigned long colour) { return colour ^ 0x010101; }  // each of red, green, blue
KYV::string other_than(const KYV::string& value) { return value + L"?"; }
RECT other_than(const RECT& r) { return RECT{r.left ^ 1, r.top ^ 1, r.right ^ 1, r.bottom ^ 1}; }

template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the registry holds the row whole: two reads into different values give the same.
template <class T>
bool held_whole(const T& field, ApplicationSettings& settings, const KYV::string& key,
                const KYV::string& value, T& read) {
    read = field;
    GetOrSetValue(read, settings, ApplicationSettings::Read, key, value);
    T probe = other_than(read);
    GetOrSetValue(probe, settings, ApplicationSettings::Read, key, value);
    return same(probe, read);
}

// Reads or writes one row. A read notes what the registry held (nothing when it did not hold the
// row whole); a write happens when the field differs from that, or when the registry no longer
// holds the row at all (its key deleted since), so a save never leaves a row missing.
template <class T>
void transfer(T& field, ApplicationSettings& settings, ApplicationSettings::Operation op,
              const KYV::string& key, const KYV::string& value, StoredPreference& stored) {
    if (op == ApplicationSettings::Read) {
        T read{};
        stored = held_whole(field, settings, key, value, read) ? StoredPreference(std::in_place_type<T>, read)
                                                               : StoredPreference();
        field = read;
        return;
    }
    const T* held = std::get_if<T>(&stored);
    T now{};
    if (op == ApplicationSettings::Write && held != nullptr && same(*held, field) &&
        held_whole(field, settings, key, value, now))
        return;
    GetOrSetValue(field, settings, op, key, value);
    stored.template emplace<T>(field);
}

StatisticsLayout layout_of(const KYV::StatisticList& list) {
    StatisticsLayout layout;
    for (const KYV::StatisticOption& row : list) layout.emplace_back(row.globalId, row.location, row.visible);
    return layout;
}

}  // namespace

void VelomaPlayerPrefs::GetOrSet(ApplicationSettings& settings, const KYV::string& subKey,
                                 ApplicationSettings::Operation op) {
    size_t row = 0;
    auto stored = [&]() -> StoredPreference& {
        if (m_stored.size() <= row) m_stored.resize(row + 1);
        return m_stored[row++];
    };
#define KYV_TRANSFER(owner, kind, name, initial, key, value, ...) \
    transfer(owner.name, settings, op, subKey + key, value, stored());
#define KYV_TRANSFER_LIST(key) GetOrSetStatisticsList(settings, subKey + key, op);
    KYV_PREFERENCE_ROWS(KYV_TRANSFER, KYV_TRANSFER, KYV_TRANSFER_LIST)
#undef KYV_TRANSFER
#undef KYV_TRANSFER_LIST
}

void VelomaPlayerPrefs::GetOrSetStatisticsList(ApplicationSettings& settings, const KYV::string& key,
                                               ApplicationSettings::Operation operation) {
    // The list's own transfer takes any operation but Write as a read: refuse the others here,
    // as every other value does.
    if (operation != ApplicationSettings::Read && operation != ApplicationSettings::Write)
        KYV_THROW(KYV::preferences_exception, L"");
    const KYV::string items = key + L"\\ItemConfigs";
    KYV::StatisticList& list = statistics.statisticList;
    if (operation == ApplicationSettings::Write) {
        if (m_stored_statistics && *m_stored_statistics == layout_of(list) &&
            statistics_held_whole(settings, items))
            return;
        KYV::GetOrSetStatisticsList(list, settings, items, operation);
        m_stored_statistics = layout_of(list);
        return;
    }
    KYV::GetOrSetStatisticsList(list, settings, items, operation);
    if (statistics_held_whole(settings, items))
        m_stored_statistics = layout_of(list);
    else
        m_stored_statistics.reset();
}

bool VelomaPlayerPrefs::statistics_held_whole(ApplicationSettings& settings, const KYV::string& items) const {
    // The layout is the registry's when two reads, one into the rows as they are and one into the
    // rows reversed, each in another corner and shown the other way, give the same.
    const KYV::StatisticList& list = statistics.statisticList;
    KYV::StatisticList read = list, probe;
    static_cast<std::vector<KYV::StatisticOption>&>(probe).assign(list.rbegin(), list.rend());
    for (KYV::StatisticOption& row : probe) {
        row.location = (row.location + 1) % (KYV::StatisticsDisplay::Hidden + 1);
        row.visible = !row.visible;
    }
    KYV::GetOrSetStatisticsList(read, settings, items, ApplicationSettings::Read);
    KYV::GetOrSetStatisticsList(probe, settings, items, ApplicationSettings::Read);
    return layout_of(probe) == layout_of(read);
}

void VelomaPlayerPrefs::Load(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSet(settings, subKey, ApplicationSettings::Read);
    // Outlined statistics text is not offered: a stored one shows shadowed.
    if (statistics.textProtection == kProtectOutlined) statistics.textProtection = kProtectShadowed;
    mend_out_of_kind();
    UpdateProperties();
}

void VelomaPlayerPrefs::Save(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSet(settings, subKey, ApplicationSettings::Write);
}

void VelomaPlayerPrefs::LoadStatisticsList(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSetStatisticsList(settings, subKey + L"\\Statistics", ApplicationSettings::Read);
}

void VelomaPlayerPrefs::SaveStatisticsList(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSetStatisticsList(settings, subKey + L"\\Statistics", ApplicationSettings::Write);
}

void VelomaPlayerPrefs::mend_out_of_kind() {
#define KYV_MEND(owner, kind, name, initial, ...) KYV_MEND_PREFERENCE(owner, kind, name, initial)
#define KYV_SKIP(...)
    KYV_PREFERENCE_ROWS(KYV_MEND, KYV_MEND, KYV_SKIP)
#undef KYV_MEND
#undef KYV_SKIP
}

}  // namespace KYV::shell
