#pragma once
// Units of measure that displayed statistics are shown in, and the process-wide registry of them.

#include "common/kyv_error.h"
#include "common/kyv_string.h"

namespace KYV {

KYV_EXCEPTION_CLASS(unknown_measurement_id, exception, "unknown measurement ID");

// Stable identifiers: the statistics description table and the player refer to units by number.
enum MeasurementUnitID : int {
    kNullUnitID = 0,
    kPercentageUnitID = 1,
    kNanosecondUnitID = 2,
    kMillisecondUnitID = 3,
    kSecondUnitID = 4,
    kBinaryKilobyteUnitID = 5,
    kBinaryMegabyteUnitID = 6,
    kBinaryGigabyteUnitID = 7,
    kMegahertzUnitID = 8,
    kGigahertzUnitID = 9,
    kBinaryMegabitsPerSecondUnitID = 10,
    kBinaryMegabytesPerSecondUnitID = 11,
    kFramesPerSecondUnitID = 12,
    kPixelUnitID = 13,
    kByteUnitID = 14,
    kBitsPerPixelUnitID = 15,
};

// Units of one category measure the same kind of quantity (3, 5 and 7 are unused).
enum MeasurementUnitCategory : int {
    kNoUnitCategory = 0,
    kPercentageCategory = 1,
    kTimeCategory = 2,
    kPixelLengthCategory = 4,
    kRateCategory = 6,
    kDataSizeCategory = 8,
};

class MeasurementUnit {
public:
    // text ends in one blank, so that "value unit " reads well after a value and a blank.
    MeasurementUnit(MeasurementUnitID id, const wchar_t* text, MeasurementUnitCategory category)
        : m_id(id), m_text(text), m_category(category) {}
    virtual ~MeasurementUnit() = default;
    virtual const string& Text() const { return m_text; }
    virtual MeasurementUnitCategory GetCategory() const { return m_category; }
    MeasurementUnitID id() const { return m_id; }

private:
    MeasurementUnitID m_id;
    string m_text;
    MeasurementUnitCategory m_category;
};

#define KYV_MEASUREMENT_UNIT(Name, Id, Text, Category)  \
    class Name : public MeasurementUnit {               \
    public:                                             \
        Name() : MeasurementUnit(Id, Text, Category) {} \
    }

KYV_MEASUREMENT_UNIT(NullUnit, kNullUnitID, L" ", kNoUnitCategory);
KYV_MEASUREMENT_UNIT(PercentageUnit, kPercentageUnitID, L"% ", kPercentageCategory);
KYV_MEASUREMENT_UNIT(NanosecondUnit, kNanosecondUnitID, L"ns ", kTimeCategory);
KYV_MEASUREMENT_UNIT(MillisecondUnit, kMillisecondUnitID, L"ms ", kTimeCategory);
KYV_MEASUREMENT_UNIT(SecondUnit, kSecondUnitID, L"sec ", kTimeCategory);
KYV_MEASUREMENT_UNIT(BinaryKilobyteUnit, kBinaryKilobyteUnitID, L"KiB ", kDataSizeCategory);
KYV_MEASUREMENT_UNIT(BinaryMegabyteUnit, kBinaryMegabyteUnitID, L"MiB ", kDataSizeCategory);
KYV_MEASUREMENT_UNIT(BinaryGigabyteUnit, kBinaryGigabyteUnitID, L"GiB ", kDataSizeCategory);
KYV_MEASUREMENT_UNIT(MegahertzUnit, kMegahertzUnitID, L"Mhz ", kRateCategory);
KYV_MEASUREMENT_UNIT(GigahertzUnit, kGigahertzUnitID, L"Ghz ", kRateCategory);
KYV_MEASUREMENT_UNIT(BinaryMegabitsPerSecondUnit, kBinaryMegabitsPerSecondUnitID, L"Mib/sec ", kRateCategory);
KYV_MEASUREMENT_UNIT(BinaryMegabytesPerSecondUnit, kBinaryMegabytesPerSecondUnitID, L"MiB/sec ",
                     kRateCategory);
KYV_MEASUREMENT_UNIT(FramesPerSecondUnit, kFramesPerSecondUnitID, L"fps ", kRateCategory);
KYV_MEASUREMENT_UNIT(PixelUnit, kPixelUnitID, L"px ", kPixelLengthCategory);
KYV_MEASUREMENT_UNIT(ByteUnit, kByteUnitID, L"bytes ", kDataSizeCategory);
KYV_MEASUREMENT_UNIT(BitsPerPixelUnit, kBitsPerPixelUnitID, L"bpp ", kNoUnitCategory);

#undef KYV_MEASUREMENT_UNIT

// Owns one object of every unit; lookups compare identifiers in the array's order.
class MeasurementUnits {
public:
    static constexpr int kCount = 16;

    MeasurementUnits();
    virtual ~MeasurementUnits();
    MeasurementUnits(const MeasurementUnits&) = delete;
    MeasurementUnits& operator=(const MeasurementUnits&) = delete;

    // Throws unknown_measurement_id for an identifier no unit has.
    const MeasurementUnit* GetUnit(MeasurementUnitID id) const;
    // Null for an identifier no unit has.
    const MeasurementUnit* find(MeasurementUnitID id) const;
    const MeasurementUnit* at(int index) const { return m_units[index]; }

private:
    MeasurementUnit* m_units[kCount] = {};
};

// Lives from static initialisation to exit.
extern MeasurementUnits g_measurementUnits;

}  // namespace KYV
