// The typed element reads: the primitive read of each value type, a master's header and a
// block's track number.

#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

namespace {

template <typename Value>
unsigned long long ReadByte(IContainerReader* reader, Value& value) {
    signed char byte = 0;
    const unsigned long long end = reader->ReadInt8(byte);
    // The reader hands out a signed byte; the step through unsigned char keeps 0xFF at 255 instead
    // of -1. A bool is true for any byte but 0, and a lacing kind is not range-checked here, so
    // its users must expect values outside the enum.
    value = static_cast<Value>(static_cast<unsigned char>(byte));
    return end;
}

}  // namespace

// These overloads give each value type its reader call; the Read template in the header picks one
// by the type of value and measures the bytes taken.
unsigned long long ReadPrimitive(IContainerReader* reader, unsigned long long& value) {
    return reader->ReadUInt(value);
}
unsigned long long ReadPrimitive(IContainerReader* reader, long long& value) {
    return reader->ReadInt(value);
}
unsigned long long ReadPrimitive(IContainerReader* reader, double& value) { return reader->ReadFloat(value); }
unsigned long long ReadPrimitive(IContainerReader* reader, std::string& value) {
    return reader->ReadString(value);
}
unsigned long long ReadPrimitive(IContainerReader* reader, std::vector<unsigned char>& value) {
    return reader->ReadBinary(value, 0);
}
unsigned long long ReadPrimitive(IContainerReader* reader, bool& value) { return ReadByte(reader, value); }
unsigned long long ReadPrimitive(IContainerReader* reader, unsigned char& value) {
    return ReadByte(reader, value);
}
// Needs no conversion, as the reader's byte type is already signed.
unsigned long long ReadPrimitive(IContainerReader* reader, signed char& value) {
    return reader->ReadInt8(value);
}
unsigned long long ReadPrimitive(IContainerReader* reader, short& value) { return reader->ReadInt16(value); }
unsigned long long ReadPrimitive(IContainerReader* reader, _FrameLacing& value) {
    return ReadByte(reader, value);
}

unsigned long long Read(IContainerReader* reader, _MkvEbmlElementLevel level, const wchar_t* name,
                        unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    // Asked first, because reading the header moves the reader on.
    position = reader->GetCurrentElementPosition();
    // The length comes from the element's size field here, not from the bytes read as for a leaf,
    // and the payload itself stays unread.
    dataPosition = reader->ReadContainer(elementLength);
    if (print) Print(level, name, position, dataPosition + elementLength, elementLength);
    return dataPosition;
}

unsigned long long ReadVariable(IContainerReader* reader, unsigned long long& value,
                                _MkvEbmlElementLevel level, const wchar_t* name, unsigned long long& position,
                                unsigned long long& dataPosition, unsigned long long& elementLength,
                                bool print) {
    // ReadFramed notes both positions before the lambda runs and takes the length from the
    // difference: a number read from 200 to 202 has length 2.
    const unsigned long long end = detail::ReadFramed(reader, position, dataPosition, elementLength,
                                                      [&] { return reader->ReadVInt(value, false); });
    if (print) Print(value, level, name);
    return end;
}

}  // namespace MKV
