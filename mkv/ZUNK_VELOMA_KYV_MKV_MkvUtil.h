#pragma once
// EBML sizes, the typed element reads and writes, the seek-entry helpers and the debug prints.
//
// The size calculators and the primitive writer agree on every width: an ID takes the fewest bytes
// that hold it, an integer payload its fewest bytes (two's complement for signed values), a float
// always 8 bytes, and a coded size of width k holds 0 to 2^(7k) - 2 (the all-ones value of each
// width is the unknown size).

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "common/kyv_string.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

class ElementWriteContext;

// Sizes ---------------------------------------------------------------------------------------

unsigned long long GetCodedUInt64Size(unsigned long long value);
unsigned long long GetUInt64Size(unsigned long long value);
// The least k, 1 to 8, with -2^(8k-1) <= value < 2^(8k-1).
unsigned long long GetInt64Size(long long value);
unsigned long long GetContainerSize(unsigned long long id, unsigned long long size);
unsigned long long GetElementSize(unsigned long long id, unsigned long long value);
unsigned long long GetElementSize(unsigned long long id, long long value);
unsigned long long GetElementSize(unsigned long long id, double value);
unsigned long long GetElementSize(unsigned long long id, const std::string& value);
unsigned long long GetElementSize(unsigned long long id, const void* data, unsigned long long length);
unsigned long long GetMaxContainerSize(unsigned long long id, unsigned long long size);
// The largest payload length that the reads accept for a type; the value only picks the overload.
// The element reads apply it to numeric leaves only: texts, bytes and blocks are bounded by the
// file instead.
unsigned long long GetMaxElementSize(unsigned long long id, unsigned long long value);
unsigned long long GetMaxElementSize(unsigned long long id, long long value);
unsigned long long GetMaxElementSize(unsigned long long id, double value);
unsigned long long GetMaxElementSize(unsigned long long id, const std::string& value);
unsigned long long GetMaxElementSize(unsigned long long id, const void* data, unsigned long long length);
unsigned long long GetMaxElementSize(unsigned long long id, unsigned short value);
unsigned long long GetMaxElementSize(unsigned long long id, short value);
unsigned long long GetMaxElementSize(unsigned long long id, unsigned char value);
unsigned long long GetMaxElementSize(unsigned long long id, signed char value);
unsigned long long GetMaxElementSize(unsigned long long id, bool value);
unsigned long long GetMaxElementSize(unsigned long long id, _FrameLacing value);

// Writes --------------------------------------------------------------------------------------

// The header of a master at the writer's position: the ID, then the size in its fewest bytes
// (fixedWidth 0) or in fixedWidth bytes. Reports where the element and its payload start.
void Write(ElementWriteContext* mux, unsigned long long id, unsigned long long size,
           _MkvEbmlElementLevel level, const wchar_t* name, unsigned long long& elementPosition,
           unsigned long long& dataPosition, bool print, unsigned long long fixedWidth);

// A whole leaf element. Integers take their fewest bytes with fixedWidth 0 and exactly 8 bytes
// otherwise; a double always 8; a text or byte vector its bytes after their coded length.
// Instances: unsigned long long, long long, double, std::string, std::vector<unsigned char>.
template <typename T>
void Write(ElementWriteContext* mux, unsigned long long id, T value, _MkvEbmlElementLevel level,
           const wchar_t* name, unsigned long long& elementPosition, bool print,
           unsigned long long fixedWidth);

// The size of the Seek entry that WritePositionInSeekHead writes for id (21 bytes for a 4-byte ID).
unsigned long long ElementSeekSize(ElementWriteContext* mux, unsigned long long id);
// UNKNOWN_VALUE: writes a Seek entry for id with the placeholder position and stores where its
// SeekPosition starts in seekPositionSlot. Any other position: overwrites that SeekPosition
// with the position in 8 bytes and moves the writer to the end of the file. Throws when the
// entry was never written.
void WritePositionInSeekHead(ElementWriteContext* mux, unsigned long long& seekPositionSlot,
                             unsigned long long id, unsigned long long position);
// Overwrites the whole Seek entry of id, written before, with a Void element of the same length
// and moves the writer to the end of the file: the entry of an element that was never written.
void WriteVoidOverSeekEntry(ElementWriteContext* mux, unsigned long long seekPositionSlot,
                            unsigned long long id);
// A Void element (0xEC) of exactly totalLength bytes (at least 2) at position; the writer stays after it.
void WriteVoid(ElementWriteContext* mux, unsigned long long position, unsigned long long totalLength);
// The seek-entry operation of a level-1 master: DETERMINE_VALUE patches with the written
// position relative to the segment start, or voids the entry when the element was never written.
void WriteLevel1SeekEntry(ElementWriteContext* mux, unsigned long long& seekEntryPlace,
                          unsigned long long writtenPosition, unsigned long long id,
                          unsigned long long position);

// Reads ---------------------------------------------------------------------------------------
// Each fills the element position (the reader's current element position), the data position
// (where the read starts) and the element length (the bytes it took), and returns the position
// after the value. Failures of the reader pass through.

// The value of each leaf type as the reader gives it. A bool, an 8-bit value and a lacing kind
// are one byte; a short is two raw bytes, big-endian.
unsigned long long ReadPrimitive(IContainerReader* reader, unsigned long long& value);
unsigned long long ReadPrimitive(IContainerReader* reader, long long& value);
unsigned long long ReadPrimitive(IContainerReader* reader, double& value);
unsigned long long ReadPrimitive(IContainerReader* reader, std::string& value);
unsigned long long ReadPrimitive(IContainerReader* reader, std::vector<unsigned char>& value);
unsigned long long ReadPrimitive(IContainerReader* reader, bool& value);
unsigned long long ReadPrimitive(IContainerReader* reader, unsigned char& value);
unsigned long long ReadPrimitive(IContainerReader* reader, signed char& value);
unsigned long long ReadPrimitive(IContainerReader* reader, short& value);
unsigned long long ReadPrimitive(IContainerReader* reader, _FrameLacing& value);

namespace detail {

template <typename ReadValue>
unsigned long long ReadFramed(IContainerReader* reader, unsigned long long& position,
                              unsigned long long& dataPosition, unsigned long long& elementLength,
                              ReadValue read) {
    position = reader->GetCurrentElementPosition();
    dataPosition = reader->GetCurrentPosition();
    const unsigned long long end = read();
    elementLength = end - dataPosition;
    return end;
}

}  // namespace detail

// A leaf of any type that ReadPrimitive reads.
template <typename Value>
requires requires(IContainerReader* reader, Value& value) { ReadPrimitive(reader, value); }
unsigned long long Read(IContainerReader* reader, Value& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    const unsigned long long end = detail::ReadFramed(reader, position, dataPosition, elementLength,
                                                      [&] { return ReadPrimitive(reader, value); });
    if (print) Print(value, level, name);
    return end;
}

// A master's header: the element length is the payload size (UNKNOWN_VALUE for the unknown
// size) and the data position the payload start, which it returns.
unsigned long long Read(IContainerReader* reader, _MkvEbmlElementLevel level, const wchar_t* name,
                        unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print);
// A variable-length integer without a size field (a block's track number).
unsigned long long ReadVariable(IContainerReader* reader, unsigned long long& value,
                                _MkvEbmlElementLevel level, const wchar_t* name, unsigned long long& position,
                                unsigned long long& dataPosition, unsigned long long& elementLength,
                                bool print);

// The same reads taking the container parser (anything whose Reader() gives the primitive reader).
template <typename Parser>
concept ReaderOwner = requires(Parser* parser) {
    { parser->Reader() } -> std::convertible_to<IContainerReader*>;
};

template <ReaderOwner Parser, typename... Args>
unsigned long long Read(Parser* parser, Args&&... args) {
    return Read(static_cast<IContainerReader*>(parser->Reader()), std::forward<Args>(args)...);
}

template <ReaderOwner Parser, typename... Args>
unsigned long long ReadVariable(Parser* parser, Args&&... args) {
    return ReadVariable(static_cast<IContainerReader*>(parser->Reader()), std::forward<Args>(args)...);
}

// Debug prints --------------------------------------------------------------------------------
// One XML-like line per element on the trace, indented by level (level + 1 blanks; no
// indentation outside 0 to 6). Names and values reach the trace as they are.

extern const KYV::string indent[7];
constexpr unsigned long long EbmlBinaryPrintLimit = 40;

const wchar_t* fmtValue(KYV::string& out, unsigned long long value);
const wchar_t* fmtValue(KYV::string& out, long long value);
const wchar_t* fmtDecHexValue(KYV::string& out, unsigned long long value);

void Print(bool value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(signed char value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(short value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(unsigned char value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(long long value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(unsigned long long value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(_FrameLacing value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(double value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(const std::vector<unsigned char>& value, _MkvEbmlElementLevel level, const wchar_t* name);
void Print(const std::string& value, _MkvEbmlElementLevel level, const wchar_t* name);
// A master's header.
void Print(_MkvEbmlElementLevel level, const wchar_t* name, unsigned long long position,
           unsigned long long nextPosition, unsigned long long length);
void PrintOpenContainer(_MkvEbmlElementLevel level, const wchar_t* name, const wchar_t* attributes);
void PrintCloseContainer(_MkvEbmlElementLevel level, const wchar_t* name);

// Range checks --------------------------------------------------------------------------------

// What a failed range check does once it has put the default back: builds "Invalid value"
// through the throw convention (function "CheckRange"), which traces it, and catches it again.
void ReportInvalidValue(int line);

}  // namespace MKV
