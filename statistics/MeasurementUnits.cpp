/*
 * Builds the one shared set of unit objects and finds them by identifier. The constructor fills
 * the array once, after which the lookups only read it and hand out pointers to objects that the
 * registry keeps owning. GetUnit is built on find and differs only in throwing where find returns
 * null.
 */
#include "statistics/MeasurementUnits.h"

namespace KYV {

// C++ does not fix the order in which globals of different source files are constructed, so
// another global's constructor must not count on the units being there yet.
MeasurementUnits g_measurementUnits;

// The position in the array is not the identifier: ByteUnit sits at index 5 but has identifier 14,
// while identifier 5 is BinaryKilobyteUnit at index 6. So at(5) and GetUnit with the value 5 give
// different units. The sixteen entries fill the array exactly; adding a unit means raising kCount
// as well, or the last store would run past the end.
MeasurementUnits::MeasurementUnits() {
    int i = 0;
    m_units[i++] = new NullUnit;
    m_units[i++] = new PercentageUnit;
    m_units[i++] = new NanosecondUnit;
    m_units[i++] = new MillisecondUnit;
    m_units[i++] = new SecondUnit;
    m_units[i++] = new ByteUnit;
    m_units[i++] = new BinaryKilobyteUnit;
    m_units[i++] = new BinaryMegabyteUnit;
    m_units[i++] = new BinaryGigabyteUnit;
    m_units[i++] = new MegahertzUnit;
    m_units[i++] = new GigahertzUnit;
    m_units[i++] = new FramesPerSecondUnit;
    m_units[i++] = new BinaryMegabitsPerSecondUnit;
    m_units[i++] = new BinaryMegabytesPerSecondUnit;
    m_units[i++] = new PixelUnit;
    m_units[i++] = new BitsPerPixelUnit;
}

// Pointers obtained from find, GetUnit or at end here, so no caller may use or delete one after
// the registry is gone.
MeasurementUnits::~MeasurementUnits() {
    // The reference to the pointer lets the loop clear the array slot itself and not a copy of it.
    for (MeasurementUnit*& unit : m_units) {
        delete unit;
        unit = nullptr;
    }
}

// A linear search is needed because identifiers and positions differ. The null test skips slots
// that no unit fills, and if two units shared an identifier, the one earlier in the array would
// win.
const MeasurementUnit* MeasurementUnits::find(MeasurementUnitID id) const {
    for (const MeasurementUnit* unit : m_units)
        if (unit && unit->id() == id) return unit;
    return nullptr;
}

// For callers that cannot go on without a unit: the result is never null, so they need no test. An
// identifier read from outside the program, which may match nothing, can be tried with find
// instead.
const MeasurementUnit* MeasurementUnits::GetUnit(MeasurementUnitID id) const {
    const MeasurementUnit* unit = find(id);
    if (!unit) KYV_THROW(unknown_measurement_id, L"");
    return unit;
}

}  // namespace KYV
