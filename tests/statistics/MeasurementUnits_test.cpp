/*
 * Checks the global table of measurement units against a hand-written list of identifier, category
 * and text, then its slot order and its answer to identifiers outside 0 to 15. GetUnit and find
 * must hand back the same object, since the two are compared by pointer. They part on a miss,
 * where find gives null and GetUnit throws.
 */
#include "statistics/MeasurementUnits.h"

#include <gtest/gtest.h>
#include "support/print_string.h"

namespace {

using KYV::g_measurementUnits;

struct UnitCase {
    int id;
    int category;
    const wchar_t* text;
};

const UnitCase kUnits[] = {
    {0, 0, L" "},     {1, 1, L"% "},   {2, 2, L"ns "},       {3, 2, L"ms "},
    {4, 2, L"sec "},  {5, 8, L"KiB "}, {6, 8, L"MiB "},      {7, 8, L"GiB "},
    {8, 6, L"Mhz "},  {9, 6, L"Ghz "}, {10, 6, L"Mib/sec "}, {11, 6, L"MiB/sec "},
    {12, 6, L"fps "}, {13, 4, L"px "}, {14, 8, L"bytes "},   {15, 0, L"bpp "},
};

TEST(MeasurementUnits, EveryUnitHasItsTextAndCategory) {
    for (const UnitCase& c : kUnits) {
        const KYV::MeasurementUnit* unit = g_measurementUnits.GetUnit(KYV::MeasurementUnitID(c.id));
        ASSERT_NE(unit, nullptr) << c.id;
        EXPECT_EQ(unit->id(), c.id);
        EXPECT_EQ(unit->Text(), c.text) << c.id;
        EXPECT_EQ(unit->GetCategory(), c.category) << c.id;
        EXPECT_EQ(unit->Text().back(), L' ') << "unit texts end in a blank";
        EXPECT_EQ(g_measurementUnits.find(KYV::MeasurementUnitID(c.id)), unit);
    }
}

TEST(MeasurementUnits, RegistryHoldsTheUnitsInItsOwnOrder) {
    // Slot and identifier differ from slot 5 on: identifier 14 (bytes) stands ahead of KiB, so
    // at(5) gives 14 and at(6) gives 5. The array needs an entry for each slot below kCount, as
    // the loop indexes it without a check.
    const int order[] = {0, 1, 2, 3, 4, 14, 5, 6, 7, 8, 9, 12, 10, 11, 13, 15};
    for (int i = 0; i < KYV::MeasurementUnits::kCount; ++i)
        EXPECT_EQ(g_measurementUnits.at(i)->id(), order[i]) << "slot " << i;
}

TEST(MeasurementUnits, UnknownIdentifierThrowsUnknownMeasurementId) {
    for (int id : {-1, 16, 1000}) {
        EXPECT_EQ(g_measurementUnits.find(KYV::MeasurementUnitID(id)), nullptr);
        try {
            g_measurementUnits.GetUnit(KYV::MeasurementUnitID(id));
            ADD_FAILURE() << "no exception for " << id;
        } catch (const KYV::unknown_measurement_id& e) {
            EXPECT_STREQ(e.narrow_message(), "");
            EXPECT_EQ(e.describe_simple(), L"unknown measurement ID: ");
        }
    }
}

}  // namespace
