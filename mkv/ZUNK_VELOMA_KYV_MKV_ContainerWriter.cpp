/*
 * Turns IDs, sizes and values into bytes, highest byte first. The element writers go through
 * SerializeInt and the VInt writers, which end in Write, the one place where bytes reach the
 * stream. Write works at m_position and moves it on. Open has to come before writing or seeking;
 * Close deletes the stream and may be repeated.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"

#include <cstring>

#include "common/kyv_error.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

namespace {

// Largest piece handed to the stream at once.
constexpr unsigned long long kPiece = 0x40000000ULL;

}  // namespace

ContainerWriter::~ContainerWriter() { Close(); }

KYV::IByteStream* ContainerWriter::OpenStream() {
    if (m_stream == nullptr) KYV_THROW(KYV::io_exception, L"No file has been opened");
    return m_stream;
}

void ContainerWriter::Open(KYV::IByteStream& stream) {
    // Thrown before m_stream changes, so the stream already held stays in use and the refused one
    // is not taken over.
    if (m_stream != nullptr) KYV_THROW(KYV::io_exception, L"File is already open");
    m_stream = &stream;
}

void ContainerWriter::Close() {
    if (m_stream == nullptr) return;
    delete m_stream;
    m_stream = nullptr;
    // Without this, the first Write after a new Open would seek to the old stream's position.
    m_position = 0;
}

void ContainerWriter::Write(const unsigned char* bytes, unsigned long long count) {
    KYV::IByteStream* stream = OpenStream();
    // The stream may stand elsewhere after SetCurrentPosition, which changes m_position alone.
    if (stream->GetPosition() != m_position) Seek(m_position);
    unsigned long long done = 0;
    while (done < count) {
        unsigned long long piece = count - done < kPiece ? count - done : kPiece;
        stream->Write(bytes + done, piece);
        done += piece;
    }
    // Moved on only after the last piece: if a piece throws, m_position still marks the start of
    // this write.
    m_position += count;
}

void ContainerWriter::SerializeInt(unsigned long long value, unsigned long long width) {
    for (unsigned long long i = 1; i <= width; ++i) {
        // With width 2, 0x1234 gives 0x12, then 0x34. Bytes above width are dropped, and width may
        // be 8 at most, as a larger one would shift by 64 bits or more.
        unsigned char byte = static_cast<unsigned char>(value >> (8 * (width - i)));
        Write(&byte, 1);
    }
}

void ContainerWriter::SerializeInt(long long value, unsigned long long width) {
    // The cast keeps the two's complement bits: -2 in one byte is 0xFE.
    SerializeInt(static_cast<unsigned long long>(value), width);
}

void ContainerWriter::SerializeDouble(double value) {
    unsigned long long bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    SerializeInt(bits, 8);
}

void ContainerWriter::WriteVInt(unsigned long long value) { WriteVInt(value, GetCodedUInt64Size(value)); }

void ContainerWriter::WriteVInt(unsigned long long value, unsigned long long width) {
    // The marker bit sits just above the 7 * width value bits, so value must be below it: 500 in
    // width 2 becomes 0x41F4.
    SerializeInt(value | (1ULL << (7 * width)), width);
}

// An EBML ID already contains its length marker, so it is written as it stands.
void ContainerWriter::WriteID(unsigned long long id) { SerializeInt(id, GetUInt64Size(id)); }

void ContainerWriter::WriteContainer(unsigned long long id, unsigned long long size,
                                     unsigned long long fixedWidth) {
    WriteID(id);
    if (fixedWidth == 0)
        WriteVInt(size);
    else
        WriteVInt(size, fixedWidth);
}

void ContainerWriter::WriteElement(unsigned long long id, unsigned long long value,
                                   unsigned long long fixedWidth) {
    WriteID(id);
    // Any nonzero fixedWidth means 8 bytes, so a later value overwrites the element without
    // changing its length.
    unsigned long long width = fixedWidth != 0 ? 8 : GetUInt64Size(value);
    // The size as a one-byte VInt: width 8 gives 0x88.
    SerializeInt(0x80 + width, 1);
    SerializeInt(value, width);
}

void ContainerWriter::WriteElement(unsigned long long id, long long value, unsigned long long fixedWidth) {
    WriteID(id);
    unsigned long long width = fixedWidth != 0 ? 8 : GetInt64Size(value);
    SerializeInt(0x80 + width, 1);
    SerializeInt(value, width);
}

void ContainerWriter::WriteElement(unsigned long long id, double value, unsigned long long) {
    WriteID(id);
    SerializeInt(0x88ULL, 1);
    SerializeDouble(value);
}

void ContainerWriter::WriteElement(unsigned long long id, std::string value, unsigned long long) {
    WriteID(id);
    WriteVInt(value.size());
    Write(reinterpret_cast<const unsigned char*>(value.data()), value.size());
}

void ContainerWriter::WriteElement(unsigned long long id, const std::vector<unsigned char>& value,
                                   unsigned long long) {
    WriteID(id);
    WriteVInt(value.size());
    Write(value.data(), value.size());
}

std::vector<unsigned char> ContainerWriter::ToVInt(unsigned long long value) {
    unsigned long long width = GetCodedUInt64Size(value);
    unsigned long long coded = value | (1ULL << (7 * width));
    std::vector<unsigned char> bytes;
    for (unsigned long long i = 1; i <= width; ++i)
        bytes.push_back(static_cast<unsigned char>(coded >> (8 * (width - i))));
    return bytes;
}

void ContainerWriter::WriteEbmlBinary(const std::vector<unsigned char>& bytes) {
    Write(bytes.data(), bytes.size());
}

unsigned long long ContainerWriter::Seek(unsigned long long position) {
    OpenStream()->SetPosition(position);
    m_position = position;
    return position;
}

unsigned long long ContainerWriter::SeekEOF() {
    KYV::IByteStream* stream = OpenStream();
    stream->SetPosition(0, KYV::kSeekEnd);
    m_position = stream->GetPosition();
    return m_position;
}

}  // namespace MKV
