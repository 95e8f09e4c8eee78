/*
 * Computes how many bytes EBML elements take and writes them through the ContainerWriter of an
 * ElementWriteContext. A seek entry goes through two phases: it is first written with an
 * eight-byte placeholder while its target position is unknown, and later either patched in place
 * or turned into a Void of equal length. The caller keeps the slot between the two phases. Because
 * the second phase finds the entry's start by calculation, the size functions have to agree
 * exactly with what was written.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_WriteContext.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// The payload of a Seek entry: SeekID holding the ID and SeekPosition holding the placeholder.
unsigned long long SeekPayloadSize(unsigned long long id) {
    // UNKNOWN_VALUE counts as eight bytes, so the position patched in later fits. A 4-byte id
    // gives 7 bytes for SeekID (2 + 1 + 4) and 11 for SeekPosition (2 + 1 + 8), 18 in all.
    return GetElementSize(MkvSeekID::m_id, id) + GetElementSize(MkvSeekPosition::m_id, UNKNOWN_VALUE);
}

}  // namespace

// The first width that fits wins: 126 takes 1 byte, 127 takes 2, and everything above 2^49 - 2
// takes 8, UNKNOWN_VALUE included.
unsigned long long GetCodedUInt64Size(unsigned long long value) {
    // Width k holds up to 2^(7k) - 2: the all-ones value of each width is the unknown size.
    for (unsigned long long width = 1; width < 8; ++width)
        if (value <= (1ULL << (7 * width)) - 2) return width;
    return 8;
}

unsigned long long GetUInt64Size(unsigned long long value) {
    // Starting at 1 gives zero a payload byte too; 255 takes 1 byte and 256 takes 2. The width
    // test comes first, so the shift never reaches 64 bits, which would be undefined.
    unsigned long long width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) ++width;
    return width;
}

unsigned long long GetInt64Size(long long value) {
    for (unsigned long long width = 1; width < 8; ++width) {
        // The top bit holds the sign: 127 and -128 fit one byte, 128 and -129 need two.
        long long limit = 1LL << (8 * width - 1);
        if (value >= -limit && value < limit) return width;
    }
    return 8;
}

unsigned long long GetContainerSize(unsigned long long id, unsigned long long size) {
    return GetUInt64Size(id) + GetCodedUInt64Size(size);
}

unsigned long long GetElementSize(unsigned long long id, unsigned long long value) {
    // The 1 is the size field: an integer payload has at most 8 bytes, so its length fits one
    // coded byte.
    return GetUInt64Size(id) + 1 + GetUInt64Size(value);
}

unsigned long long GetElementSize(unsigned long long id, long long value) {
    return GetUInt64Size(id) + 1 + GetInt64Size(value);
}

unsigned long long GetElementSize(unsigned long long id, double) { return GetUInt64Size(id) + 9; }

unsigned long long GetElementSize(unsigned long long id, const std::string& value) {
    return GetElementSize(id, value.data(), value.size());
}

// The pointer only picks the overload and is never read. With a 2-byte ID, 127 bytes of data come
// to 2 + 2 + 127 = 131.
unsigned long long GetElementSize(unsigned long long id, const void*, unsigned long long length) {
    return GetUInt64Size(id) + GetCodedUInt64Size(length) + length;
}

unsigned long long GetMaxContainerSize(unsigned long long id, unsigned long long) {
    return GetContainerSize(id, UNKNOWN_VALUE);
}

unsigned long long GetMaxElementSize(unsigned long long id, unsigned long long) {
    return GetElementSize(id, UNKNOWN_VALUE);
}

// ~0ULL is unsigned and so counts 8 payload bytes; a signed -1 would count only one.
unsigned long long GetMaxElementSize(unsigned long long id, long long) { return GetElementSize(id, ~0ULL); }

unsigned long long GetMaxElementSize(unsigned long long id, double) { return GetUInt64Size(id) + 9; }

unsigned long long GetMaxElementSize(unsigned long long, const std::string&) { return 1000; }

unsigned long long GetMaxElementSize(unsigned long long, const void*, unsigned long long) {
    return UNKNOWN_VALUE;
}

unsigned long long GetMaxElementSize(unsigned long long, unsigned short) { return 2; }

unsigned long long GetMaxElementSize(unsigned long long, short) { return 2; }

unsigned long long GetMaxElementSize(unsigned long long, unsigned char) { return 1; }

unsigned long long GetMaxElementSize(unsigned long long, signed char) { return 1; }

unsigned long long GetMaxElementSize(unsigned long long, bool) { return 1; }

unsigned long long GetMaxElementSize(unsigned long long, _FrameLacing) { return 1; }

void Write(ElementWriteContext* mux, unsigned long long id, unsigned long long size,
           _MkvEbmlElementLevel level, const wchar_t* name, unsigned long long& elementPosition,
           unsigned long long& dataPosition, bool print, unsigned long long fixedWidth) {
    ContainerWriter* writer = mux->Writer();
    elementPosition = writer->GetCurrentPosition();
    writer->WriteContainer(id, size, fixedWidth);
    dataPosition = writer->GetCurrentPosition();
    if (print) Print(level, name, elementPosition, dataPosition + size, size);
}

template <typename T>
void Write(ElementWriteContext* mux, unsigned long long id, T value, _MkvEbmlElementLevel level,
           const wchar_t* name, unsigned long long& elementPosition, bool print,
           unsigned long long fixedWidth) {
    ContainerWriter* writer = mux->Writer();
    elementPosition = writer->GetCurrentPosition();
    writer->WriteElement(id, value, fixedWidth);
    if (print) Print(value, level, name);
}

// The template body is visible only in this file, so other files link against these five
// instances; a new value type needs a line here.
template void Write<unsigned long long>(ElementWriteContext*, unsigned long long, unsigned long long,
                                        _MkvEbmlElementLevel, const wchar_t*, unsigned long long&, bool,
                                        unsigned long long);
template void Write<long long>(ElementWriteContext*, unsigned long long, long long, _MkvEbmlElementLevel,
                               const wchar_t*, unsigned long long&, bool, unsigned long long);
template void Write<double>(ElementWriteContext*, unsigned long long, double, _MkvEbmlElementLevel,
                            const wchar_t*, unsigned long long&, bool, unsigned long long);
template void Write<std::string>(ElementWriteContext*, unsigned long long, std::string, _MkvEbmlElementLevel,
                                 const wchar_t*, unsigned long long&, bool, unsigned long long);
template void Write<std::vector<unsigned char>>(ElementWriteContext*, unsigned long long,
                                                std::vector<unsigned char>, _MkvEbmlElementLevel,
                                                const wchar_t*, unsigned long long&, bool,
                                                unsigned long long);

unsigned long long ElementSeekSize(ElementWriteContext*, unsigned long long id) {
    unsigned long long payload = SeekPayloadSize(id);
    return payload + GetContainerSize(MkvSeekPoint::m_id, payload);
}

void WritePositionInSeekHead(ElementWriteContext* mux, unsigned long long& seekPositionSlot,
                             unsigned long long id, unsigned long long position) {
    ContainerWriter* writer = mux->Writer();
    unsigned long long ignored = 0;
    if (position == UNKNOWN_VALUE) {
        unsigned long long payload = SeekPayloadSize(id);
        unsigned long long dataPosition = 0;
        Write(mux, MkvSeekPoint::m_id, payload, kLevel2, L"SeekPoint", ignored, dataPosition, printXml, 0);
        Write<unsigned long long>(mux, MkvSeekID::m_id, id, kLevel3, L"SeekID", ignored, printXml, 0);
        // Taken between SeekID and SeekPosition, so that a patch replaces the SeekPosition element
        // alone and WriteVoidOverSeekEntry can count back from here.
        seekPositionSlot = writer->GetCurrentPosition();
        Write<unsigned long long>(mux, MkvSeekPosition::m_id, UNKNOWN_VALUE, kLevel3, L"SeekPosition",
                                  ignored, printXml, 0);
        return;
    }
    // A patch far past the end of the file would write gigabytes of nothing.
    if (seekPositionSlot == UNKNOWN_VALUE)
        KYV_THROW(KYV::data_exception, L"The seek entry has not been written");
    writer->SetCurrentPosition(seekPositionSlot);
    // The fixed 8 bytes match the placeholder. In its fewest bytes position 500 would take 2 and
    // leave 6 placeholder bytes behind as stray data.
    Write<unsigned long long>(mux, MkvSeekPosition::m_id, position, kLevel3, L"SeekPosition", ignored,
                              printXml, 8);
    writer->SeekEOF();
}

void WriteVoid(ElementWriteContext* mux, unsigned long long position, unsigned long long totalLength) {
    ContainerWriter* writer = mux->Writer();
    // The size field takes the width that leaves exactly totalLength bytes in all.
    unsigned long long width = 1;
    while (width < 8 && GetCodedUInt64Size(totalLength - 1 - width) > width) ++width;
    // With totalLength 128 a 1-byte size field leaves 126, which fits. With 129 it would leave
    // 127, which needs 2 bytes, so the width becomes 2 and the payload 126: 1 + 2 + 126 = 129. A
    // totalLength below 2 would wrap the subtraction.
    unsigned long long payload = totalLength - 1 - width;
    writer->SetCurrentPosition(position);
    writer->WriteID(kVoidId);
    // The width is passed on, since 126 alone would be coded in 1 byte and the Void would end a
    // byte short.
    writer->WriteVInt(payload, width);
    writer->WriteEbmlBinary(std::vector<unsigned char>(static_cast<size_t>(payload), 0));
}

void WriteVoidOverSeekEntry(ElementWriteContext* mux, unsigned long long seekPositionSlot,
                            unsigned long long id) {
    if (seekPositionSlot == UNKNOWN_VALUE)
        KYV_THROW(KYV::data_exception, L"The seek entry has not been written");
    unsigned long long payload = SeekPayloadSize(id);
    // Counts back over the SeekID element and the entry's header, 7 + 3 bytes for a 4-byte id: a
    // slot at 110 gives 100, and the 21 bytes end at 121, just where the SeekPosition ended.
    unsigned long long start = seekPositionSlot - GetElementSize(MkvSeekID::m_id, id) -
                               GetContainerSize(MkvSeekPoint::m_id, payload);
    WriteVoid(mux, start, ElementSeekSize(mux, id));
    // WriteVoid leaves the writer right behind the Void, where the next write would overwrite what
    // follows.
    mux->Writer()->SeekEOF();
}

void WriteLevel1SeekEntry(ElementWriteContext* mux, unsigned long long& seekEntryPlace,
                          unsigned long long writtenPosition, unsigned long long id,
                          unsigned long long position) {
    if (position == DETERMINE_VALUE) {
        // An entry that would point nowhere becomes a Void of its own length.
        if (writtenPosition == UNKNOWN_VALUE) {
            WriteVoidOverSeekEntry(mux, seekEntryPlace, id);
            return;
        }
        // Seek positions count from the segment start: for an element written at 5000 in a segment
        // starting at 48, the entry gets 4952.
        position = writtenPosition - mux->SegmentStartPosition();
    }
    WritePositionInSeekHead(mux, seekEntryPlace, id, position);
}

}  // namespace MKV
