// The entries of the recovery stack and the stack that owns them.

#include <stdexcept>

#include "mkv/ZUNK_VELOMA_KYV_MKV_EbmlRecovery.h"

namespace MKV {

namespace {

constexpr unsigned long long kSlots = 20;

}  // namespace

KYV::string ElementData::m_string;

ElementData::ElementData(unsigned long long id, unsigned long long position, _MkvEbmlElementLevel level,
                         const wchar_t* const* name, _elementState state,
                         unsigned long long nextElementPosition)
    : m_name(name),
      m_id(id),
      m_state(state),
      m_position(position),
      m_level(level),
      m_nextElementPosition(nextElementPosition) {}

ElementData::~ElementData() { m_string.clear(); }

void ElementData::Assign(unsigned long long id, unsigned long long position, _MkvEbmlElementLevel level,
                         const wchar_t* const* name, _elementState state,
                         unsigned long long nextElementPosition) {
    m_name = name;
    m_id = id;
    m_state = state;
    m_position = position;
    m_level = level;
    m_nextElementPosition = nextElementPosition;
}

KYV::string ElementData::to_s() {
    m_string.format(L"name[%50s] id[0x%8llX] level[%u] elementPosition[%18llu] nextElementPosition[%18llu]",
                    *m_name, m_id, static_cast<unsigned>(m_level), m_position, m_nextElementPosition);
    return m_string;
}

MkvElementDataStack::MkvElementDataStack() : m_slots(kSlots, nullptr) {}

MkvElementDataStack::~MkvElementDataStack() {
    for (ElementData* entry : m_slots) delete entry;
}

void MkvElementDataStack::push_back(ElementData* entry) {
    // Levels strictly increase from the bottom, so seven slots are the most in use; a full stack
    // would mean a broken invariant, not a deep file.
    if (m_count == kSlots) {
        delete entry;
        throw std::length_error("recovery stack is full");
    }
    delete m_slots[m_count];  // a popped entry kept there
    m_slots[m_count++] = entry;
}

void MkvElementDataStack::emplace_back(unsigned long long id, unsigned long long position,
                                       _MkvEbmlElementLevel level, const wchar_t* const* name,
                                       _elementState state, unsigned long long nextElementPosition) {
    if (m_count == kSlots) throw std::length_error("recovery stack is full");
    ElementData*& slot = m_slots[m_count];
    if (slot == nullptr)
        slot = new ElementData(id, position, level, name, state, nextElementPosition);
    else
        slot->Assign(id, position, level, name, state, nextElementPosition);
    ++m_count;
}

void MkvElementDataStack::pop_back() {
    --m_count;
    // The entry stays in its slot for the next push; the debug text of the old one goes, as a
    // deleted entry's does.
    ElementData::m_string.clear();
}

}  // namespace MKV
