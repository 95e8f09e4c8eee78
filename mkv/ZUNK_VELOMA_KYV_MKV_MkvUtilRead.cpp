// The typed element reads: one primitive read each, with the element's frame filled in.

#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

namespace {

// Element position := the reader's element position; data position := where the read starts;
// element length := what the read took.
template <typename ReadValue, typename PrintValue>
unsigned long long ReadValueAt(IContainerReader* reader, unsigned long long& position,
                               unsigned long long& dataPosition, unsigned long long& elementLength,
                               bool print, ReadValue read, PrintValue printValue) {
    position = reader->GetCurrentElementPosition();
    dataPosition = reader->GetCurrentPosition();
    unsigned long long end = read();
    elementLength = end - dataPosition;
    if (print) printValue();
    return end;
}

}  // namespace

unsigned long long Read(IContainerReader* reader, unsigned long long& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadUInt(value); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, long long& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadInt(value); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, double& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadFloat(value); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, std::string& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadString(value); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, std::vector<unsigned char>& value,
                        _MkvEbmlElementLevel level, const wchar_t* name, unsigned long long& position,
                        unsigned long long& dataPosition, unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadBinary(value, 0); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, bool& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print,
        [&] {
            signed char byte = 0;
            unsigned long long end = reader->ReadInt8(byte);
            value = byte != 0;
            return end;
        },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, unsigned char& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print,
        [&] {
            signed char byte = 0;
            unsigned long long end = reader->ReadInt8(byte);
            value = static_cast<unsigned char>(byte);
            return end;
        },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, signed char& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadInt8(value); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, short& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadInt16(value); },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, _FrameLacing& value, _MkvEbmlElementLevel level,
                        const wchar_t* name, unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print,
        [&] {
            signed char byte = 0;
            unsigned long long end = reader->ReadInt8(byte);
            value = static_cast<_FrameLacing>(static_cast<unsigned char>(byte));
            return end;
        },
        [&] { Print(value, level, name); });
}

unsigned long long Read(IContainerReader* reader, _MkvEbmlElementLevel level, const wchar_t* name,
                        unsigned long long& position, unsigned long long& dataPosition,
                        unsigned long long& elementLength, bool print) {
    position = reader->GetCurrentElementPosition();
    dataPosition = reader->ReadContainer(elementLength);
    if (print) Print(level, name, position, dataPosition + elementLength, elementLength);
    return dataPosition;
}

unsigned long long ReadVariable(IContainerReader* reader, unsigned long long& value,
                                _MkvEbmlElementLevel level, const wchar_t* name, unsigned long long& position,
                                unsigned long long& dataPosition, unsigned long long& elementLength,
                                bool print) {
    return ReadValueAt(
        reader, position, dataPosition, elementLength, print, [&] { return reader->ReadVInt(value, false); },
        [&] { Print(value, level, name); });
}

}  // namespace MKV
