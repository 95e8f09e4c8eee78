#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/kyv_reader_budget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

namespace {

// Largest chunk of a search, and of a payload read while the end of the file is unknown.
constexpr unsigned long long kChunk = 4096;

// Frame buffers of readers that are gone, for the readers that come: a file opened after
// another reads into the last one's buffers instead of allocating them again. What it keeps at
// exit is the process's.
MkvSpareFrames& Reserve() {
    static auto* reserve = new MkvSpareFrames;
    return *reserve;
}

}  // namespace

ContainerReader::ContainerReader() = default;

ContainerReader::~ContainerReader() {
    Close();
    m_spareFrames.MoveTo(Reserve());
}

size_t ContainerReader::ReservedFrameCount() { return Reserve().Count(); }

MkvBlockDataVector* ContainerReader::NewFrame(unsigned long long count) {
    if (MkvBlockDataVector* frame = m_spareFrames.Take(count)) return frame;
    if (MkvBlockDataVector* frame = Reserve().Take(count)) return frame;
    return new MkvBlockDataVector(count);
}

KYV::IByteStream* ContainerReader::Stream() {
    if (m_stream == nullptr) KYV_THROW(KYV::io_exception, L"No file has been opened");
    return m_stream;
}

unsigned long long ContainerReader::Read(unsigned long long count, unsigned char* destination) {
    if (ReadFromWindow(count, destination)) return count;
    Stream();
    unsigned long long delivered = ReadThroughWindow(count, destination);
    m_position += count;
    return delivered;
}

unsigned long long ContainerReader::ReadThroughWindow(unsigned long long count, unsigned char* destination) {
    // Without a measured end (or past it) the stream gets exactly what is asked for; so does a
    // large rest, which goes straight to its destination instead of through the window.
    const bool windowed = m_eofPosition != 0 && m_eofPosition != UNKNOWN_VALUE;
    if (windowed) BorrowHeldBytes();
    unsigned long long done = 0;
    if (m_position >= m_windowStart && m_position - m_windowStart < m_windowLength) {
        const unsigned long long offset = m_position - m_windowStart;
        done = std::min(count, m_windowLength - offset);
        std::memcpy(destination, m_window + offset, static_cast<size_t>(done));
    }
    while (done < count) {
        const unsigned long long position = m_position + done;
        const unsigned long long remaining = count - done;
        if (!windowed || position >= m_eofPosition || remaining >= kDirectReadSize)
            return done + ReadStream(position, remaining, destination + done);
        if (m_windowKept != 0 && !m_windowLent) {
            const unsigned long long taken = ReadThroughSideWindow(position, remaining, destination + done);
            if (taken == 0) break;  // the stream ended early
            done += taken;
            continue;
        }
        if (!m_windowBuffer) {
            // A small file needs no more than its own length.
            m_windowCapacity = std::min(kWindowSize, m_eofPosition);
            m_windowBuffer.reset(new unsigned char[static_cast<size_t>(m_windowCapacity)]);
        }
        m_window = m_windowBuffer.get();
        const unsigned long long wanted = std::min(m_windowCapacity, m_eofPosition - position);
        m_windowLength = 0;
        m_windowStart = position;
        try {
            m_windowLength = ReadStream(position, wanted, m_windowBuffer.get());
        } catch (const KYV::reader_work_exceeded&) {
            throw;  // the budget's refusal, and a stop, end the reading: nothing is read again
        } catch (const KYV::reader_work_stopped&) {
            throw;
        } catch (...) {
            // The stream failed on bytes beyond the request: what was asked for decides alone.
            m_windowLength = 0;
            return done + ReadStream(position, remaining, destination + done);
        }
        const unsigned long long taken = std::min(m_windowLength, remaining);
        std::memcpy(destination + done, m_window, static_cast<size_t>(taken));
        done += taken;
        if (m_windowLength < wanted) break;  // the stream ended early
    }
    return done;
}

unsigned long long ContainerReader::ReadThroughSideWindow(unsigned long long position,
                                                          unsigned long long count,
                                                          unsigned char* destination) {
    if (count > kSideWindowSize) return ReadStream(position, count, destination);
    if (position < m_sideStart || position - m_sideStart >= m_sideLength) {
        if (!m_sideBuffer) m_sideBuffer.reset(new unsigned char[kSideWindowSize]);
        m_sideStart = position;
        m_sideLength = 0;
        m_sideLength =
            ReadStream(position, std::min(kSideWindowSize, m_eofPosition - position), m_sideBuffer.get());
        if (m_sideLength == 0) return 0;
    }
    const unsigned long long taken = std::min(count, m_sideLength - (position - m_sideStart));
    std::memcpy(destination, m_sideBuffer.get() + (position - m_sideStart), static_cast<size_t>(taken));
    return taken;
}

unsigned long long ContainerReader::ReadStream(unsigned long long position, unsigned long long count,
                                               unsigned char* destination) {
    KYV::IByteStream* stream = Stream();
    if (m_windowKept != 0 && !m_keptDirect) {
        // A kept window's first stream call: from here on the stream reads directly.
        m_keptDirect = true;  // first: the switch counts in m_directReads even when its charge throws
        SetDirectReads(true);
        // Charged once switched, and the switch back with it: a verification far away makes both.
        ReaderMemory::CountWork(2 * kStreamCallWork);
    }
    if (m_streamPosition != position) SeekStream(position);
    m_streamPosition = UNKNOWN_VALUE;  // until the read has returned
    m_readWatch.reset();
    unsigned long long delivered = stream->Read(destination, count);
    m_readTime += m_readWatch.elapsed();
    m_streamPosition = position + delivered;
    // A call of the stream at its weight, and every byte it copies: a window read again and again
    // is work at its full size, a place read far away again and again a call each time.
    ReaderMemory::CountWork(kStreamCallWork + delivered);
    return delivered;
}

void ContainerReader::SeekStream(unsigned long long position) {
    KYV::IByteStream* stream = Stream();
    m_streamPosition = UNKNOWN_VALUE;  // until the seek has returned
    m_seekWatch.reset();
    stream->SetPosition(position);
    m_seekTime += m_seekWatch.elapsed();
    m_streamPosition = position;
}

void ContainerReader::BorrowHeldBytes() {
    unsigned long long length = 0;
    KYV::IByteStream* stream = Stream();
    const unsigned char* held = stream->HeldBytes(length);
    if (held == nullptr || length < m_eofPosition) {
        // Lent before and no longer: those bytes may be gone, and the window is read anew.
        if (m_windowLent) {
            m_window = nullptr;
            m_windowStart = 0;
            m_windowLength = 0;
            m_windowLent = false;
            m_lentWrites = nullptr;
        }
        return;
    }
    // Asked again at every read that leaves the window: a write to the stream may have moved its
    // bytes; the count of writes tells the reads inside the window.
    m_window = held;
    m_windowStart = 0;
    m_windowLength = m_eofPosition;
    m_windowLent = true;
    m_lentWrites = stream->HeldBytesWrites();
    m_lentWritesSeen = m_lentWrites != nullptr ? *m_lentWrites : 0;
}

void ContainerReader::ForgetWindow() {
    m_window = nullptr;
    m_windowLent = false;
    m_lentWrites = nullptr;
    m_windowBuffer.reset();
    m_windowCapacity = 0;
    m_windowStart = 0;
    m_windowLength = 0;
    m_sideStart = 0;
    m_sideLength = 0;
    m_streamPosition = UNKNOWN_VALUE;
}

void ContainerReader::ReadExact(unsigned long long count, unsigned char* destination) {
    if (count == 0 || ReadFromWindow(count, destination)) return;
    unsigned long long start = m_position;
    if (Read(count, destination) != count) {
        KYV::string text;
        text.format(L"Unexpected end of file reading %llu bytes at location %llu", count, start);
        KYV_THROW(KYV::matroska_invalid_data_exception, text);
    }
}

void ContainerReader::CheckPayload(unsigned long long size) {
    unsigned long long end = GetEOFPosition();
    if (end == UNKNOWN_VALUE)
        end = m_payloadLimit;  // a stream of unknown length
    else
        end = std::min(end, m_payloadLimit);
    if (end == UNKNOWN_VALUE) return;
    if (m_position > end || size > end - m_position) {
        KYV::string text;
        text.format(L"Payload of %llu bytes at location %llu reaches past the end at %llu", size, m_position,
                    end);
        KYV_THROW(KYV::matroska_invalid_data_exception, text);
    }
}

unsigned long long ContainerReader::ReadVIntSized(unsigned long long& value, bool keepMarker, int& length) {
    unsigned char first = 0;
    ReadExact(1, &first);
    if (first == 0) {
        KYV::string text;
        text.format(L"ReadVInt: Found invalid value (>64 bits) at location %llu\n", m_position);
        KYV::throw_traced(
            KYV::matroska_invalid_vint_exception(text.c_str(), L"Unknown file", __LINE__, "ReadVInt"));
    }
    unsigned char mask = 0x80;
    length = 1;
    while ((first & mask) == 0) {
        mask >>= 1;
        ++length;
    }
    unsigned long long result = keepMarker ? first : (first & ~mask & 0xFF);
    if (length > 1) {
        unsigned char rest[7];
        ReadExact(static_cast<unsigned long long>(length - 1), rest);
        for (int i = 0; i < length - 1; ++i) result = (result << 8) | rest[i];
    }
    value = result;
    return m_position;
}

unsigned long long ContainerReader::ReadVInt(unsigned long long& value, bool keepMarker) {
    int length = 0;
    return ReadVIntSized(value, keepMarker, length);
}

unsigned long long ContainerReader::ReadSize() {
    unsigned long long value = 0;
    int length = 0;
    ReadVIntSized(value, false, length);
    unsigned long long allOnes = (1ULL << (7 * length)) - 1;
    return value == allOnes ? UNKNOWN_VALUE : value;
}

unsigned long long ContainerReader::ReadLeafSize() {
    unsigned long long start = m_position;
    unsigned long long size = ReadSize();
    if (size == UNKNOWN_VALUE) {
        KYV::string text;
        text.format(L"A value of unknown size at location %llu", start);
        KYV_THROW(KYV::matroska_invalid_data_exception, text);
    }
    return size;
}

void ContainerReader::ReadPayload(std::vector<unsigned char>& bytes, unsigned long long size) {
    CheckPayload(size);
    bytes.clear();
    if (GetEOFPosition() == UNKNOWN_VALUE) {
        // No length to check against: grow with what arrives instead of trusting the size.
        while (bytes.size() < size) {
            unsigned long long piece = std::min<unsigned long long>(size - bytes.size(), kChunk * 256);
            size_t at = bytes.size();
            bytes.resize(at + static_cast<size_t>(piece));
            ReadExact(piece, bytes.data() + at);
        }
        return;
    }
    bytes.resize(static_cast<size_t>(size));
    ReadExact(size, bytes.data());
}

unsigned long long ContainerReader::ReadBinary(std::vector<unsigned char>& value, unsigned long long size) {
    if (size == 0) size = ReadLeafSize();
    std::vector<unsigned char> bytes;
    ReadPayload(bytes, size);
    value.swap(bytes);
    return m_position;
}

unsigned long long ContainerReader::ReadBinary(MkvBlockDataVector*& value, std::vector<unsigned char> prefix,
                                               unsigned long long size) {
    if (size == 0) size = ReadLeafSize();
    if (size > UNKNOWN_VALUE - prefix.size())
        KYV_THROW(KYV::matroska_invalid_data_exception, L"Frame too large");
    CheckPayload(size);
    std::unique_ptr<MkvBlockDataVector> frame;
    if (GetEOFPosition() == UNKNOWN_VALUE) {
        std::vector<unsigned char> bytes;
        ReadPayload(bytes, size);
        frame.reset(NewFrame(prefix.size() + size));
        if (size != 0) std::memcpy(frame->data() + prefix.size(), bytes.data(), static_cast<size_t>(size));
    } else {
        // The frame's bytes go straight behind the prefix, without an intermediate copy.
        frame.reset(NewFrame(prefix.size() + size));
        try {
            ReadExact(size, frame->data() + prefix.size());
        } catch (...) {
            frame->clear();
            throw;
        }
    }
    frame->prePend(prefix);
    value = frame.release();
    return m_position;
}

unsigned long long ContainerReader::ReadInt8(signed char& value) {
    unsigned char byte = 0;
    ReadExact(1, &byte);
    value = static_cast<signed char>(byte);
    return m_position;
}

unsigned long long ContainerReader::ReadInt16(short& value) {
    unsigned char high = 0;
    unsigned char low = 0;
    ReadExact(1, &high);
    ReadExact(1, &low);
    value = static_cast<short>(static_cast<unsigned short>((high << 8) | low));
    return m_position;
}

unsigned long long ContainerReader::ReadSignedPayload(long long& value, const char* function) {
    value = 0;
    unsigned long long size = ReadLeafSize();
    // Refused like the unsigned read: a payload over 8 bytes holds no 64-bit value.
    if (size > 8)
        KYV::throw_traced(KYV::matroska_invalid_uint_exception(L"ReadVInt: Largest valid value 64 bits",
                                                               L"Unknown file", __LINE__, function));
    unsigned char bytes[8];
    ReadExact(size, bytes);
    if (size == 0) return m_position;
    unsigned long long result = (bytes[0] & 0x80) ? ~0ULL : 0;  // sign extension from the top bit
    for (unsigned long long i = 0; i < size; ++i) result = (result << 8) | bytes[i];
    value = static_cast<long long>(result);
    return m_position;
}

unsigned long long ContainerReader::ReadInt(long long& value) { return ReadSignedPayload(value, "ReadInt"); }

unsigned long long ContainerReader::ReadDate(long long& value) {
    return ReadSignedPayload(value, "ReadDate");
}

unsigned long long ContainerReader::ReadUInt(unsigned long long& value) {
    value = 0;
    unsigned long long size = ReadLeafSize();
    if (size > 8) KYV_THROW(KYV::matroska_invalid_uint_exception, L"ReadVInt: Largest valid value 64 bits");
    unsigned char bytes[8];
    ReadExact(size, bytes);
    unsigned long long result = 0;
    for (unsigned long long i = 0; i < size; ++i) result = (result << 8) | bytes[i];
    value = result;
    return m_position;
}

unsigned long long ContainerReader::ReadString(std::string& value) {
    std::vector<unsigned char> bytes;
    ReadPayload(bytes, ReadLeafSize());
    // The text ends at the first zero byte.
    auto zero = std::find(bytes.begin(), bytes.end(), 0);
    value.assign(bytes.begin(), zero);
    return m_position;
}

unsigned long long ContainerReader::ReadFloat(double& value) {
    unsigned long long size = ReadLeafSize();
    // Refused before the payload is read, so no size from the file is ever allocated here.
    if (size != 4 && size != 8)
        KYV_THROW(KYV::matroska_invalid_value_exception, L"Invalid floating point format");
    unsigned char bytes[8];
    ReadExact(size, bytes);
    if (size == 4) {
        unsigned int bits = (unsigned(bytes[0]) << 24) | (unsigned(bytes[1]) << 16) |
                            (unsigned(bytes[2]) << 8) | unsigned(bytes[3]);
        float f;
        std::memcpy(&f, &bits, 4);
        value = f;
    } else {
        unsigned long long bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | bytes[i];
        std::memcpy(&value, &bits, 8);
    }
    return m_position;
}

unsigned long long ContainerReader::ReadID(unsigned long long& id) { return ReadVInt(id, true); }

unsigned long long ContainerReader::ReadContainer(unsigned long long& size) {
    size = ReadSize();
    return m_position;
}

unsigned long long ContainerReader::PeekID(unsigned long long position) {
    constexpr unsigned long long kLongestId = 4;
    const unsigned long long eof = GetEOFPosition();
    if (eof != UNKNOWN_VALUE && position >= eof) return 0;
    const unsigned long long count = eof == UNKNOWN_VALUE ? kLongestId : std::min(kLongestId, eof - position);
    unsigned char bytes[kLongestId] = {};
    unsigned long long delivered = 0;
    try {
        if (eof != UNKNOWN_VALUE) BorrowHeldBytes();
        const unsigned long long offset = position - m_windowStart;  // wraps to a huge value before it
        if (m_window != nullptr && offset < m_windowLength && m_windowLength - offset >= count &&
            (m_lentWrites == nullptr || *m_lentWrites == m_lentWritesSeen)) {
            std::memcpy(bytes, m_window + offset, static_cast<size_t>(count));
            delivered = count;
        } else {
            SetDirectReads(true);
            try {
                delivered = ReadStream(position, count, bytes);
            } catch (...) {
                SetDirectReads(false);
                throw;
            }
            SetDirectReads(false);
        }
    } catch (const KYV::reader_work_exceeded&) {
        throw;  // the budget's refusal, and a stop, end the reading: not a place out of reach
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (const KYV::exception&) {
        return 0;  // a place the stream cannot reach
    }
    unsigned long long width = 1;
    while (width <= kLongestId && (bytes[0] & (0x80 >> (width - 1))) == 0) ++width;
    if (width > kLongestId || width > delivered) return 0;
    unsigned long long id = 0;
    for (unsigned long long i = 0; i < width; ++i) id = (id << 8) | bytes[i];
    return id;
}

unsigned long long ContainerReader::Look(unsigned long long position, unsigned long long count,
                                         unsigned char* destination) {
    const unsigned long long at = m_position;
    m_position = position;
    unsigned long long delivered = count;
    try {
        if (!ReadFromWindow(count, destination)) {
            // A window of its own that holds the start only: it ends before position, and the fill
            // starts there, where the reading of what was looked at goes on.
            const unsigned long long offset = position - m_windowStart;  // wraps to a huge value before it
            if (!m_windowLent && m_windowKept == 0 && offset < m_windowLength) m_windowLength = offset;
            delivered = Read(count, destination);
        }
    } catch (...) {
        m_position = at;
        throw;
    }
    m_position = at;
    return delivered;
}

bool ContainerReader::IsEndOfFile() {
    if (m_eofPosition == 0) SeekEOF();
    if (m_eofPosition == UNKNOWN_VALUE) {
        // The stream answers for where it stands: the counter.
        if (m_streamPosition != m_position) SeekStream(m_position);
        return Stream()->IsEndOfFile();
    }
    return m_position >= m_eofPosition;
}

unsigned long long ContainerReader::GetEOFPosition() {
    if (m_eofPosition == 0) SeekEOF();
    return m_eofPosition;
}

void ContainerReader::SetDirectReads(bool on) {
    KYV::IByteStream* stream = Stream();
    // A stream with direct reads stands elsewhere in either mode; one whose switch does nothing
    // stays where the direct reads left it. Reading goes on at the counter.
    m_streamPosition = UNKNOWN_VALUE;
    if (on) {
        if (m_directReads++ == 0) stream->SetDirectReads(true);
        return;
    }
    if (m_directReads > 1) {
        --m_directReads;
        return;
    }
    m_directReads = 0;
    stream->SetDirectReads(false);
}

void ContainerReader::KeepWindow(bool keep) {
    if (keep) {
        ++m_windowKept;
        return;
    }
    if (m_windowKept == 0 || --m_windowKept != 0) return;
    m_sideLength = 0;
    if (!m_keptDirect) return;  // nothing was read outside the window
    m_keptDirect = false;
    SetDirectReads(false);
}

void ContainerReader::SetCurrentPosition(unsigned long long position, bool force) {
    // The stream follows when bytes are read there, unless the window holds them.
    if (force) SeekStream(position);
    m_position = position;
}

void ContainerReader::SetCurrentElementPosition(unsigned long long position) {
    m_elementPosition = position == 0 ? m_position : position;
}

void ContainerReader::SeekEOF() {
    KYV::IByteStream* stream = Stream();
    unsigned long long saved = m_position;
    SetDirectReads(true);
    try {
        m_streamPosition = UNKNOWN_VALUE;
        stream->SetPosition(0, KYV::kSeekEnd);
        unsigned long long end = stream->GetPosition();
        m_eofPosition = end == 0 ? UNKNOWN_VALUE : end;
    } catch (...) {
        SetDirectReads(false);
        throw;
    }
    SetBufferedByteStreamPosition(saved);
    SetDirectReads(false);
}

bool ContainerReader::HasParsingStopped() {
    bool stopped = m_stopParsing;
    m_stopParsing = false;
    return stopped;
}

bool ContainerReader::FindElement(unsigned long long id, bool fromStart, unsigned long long limit) {
    if (limit == 0) limit = UNKNOWN_VALUE;
    if (fromStart) SetCurrentPosition(0, true);
    unsigned char pattern[8];
    size_t length = 0;
    for (int shift = 56; shift >= 0; shift -= 8) {
        unsigned char byte = static_cast<unsigned char>(id >> shift);
        if (byte != 0) pattern[length++] = byte;
    }
    unsigned long long chunkStart = m_position;
    unsigned long long chunkSize = std::min(kChunk, limit);
    unsigned long long total = 0;
    unsigned char buffer[kChunk];
    for (;;) {
        unsigned long long delivered = Read(chunkSize, buffer);
        unsigned char* end = buffer + delivered;
        unsigned char* match = std::search(buffer, end, pattern, pattern + length);
        // Every place looked at is the reader's work.
        ReaderMemory::CountWork(match != end ? static_cast<unsigned long long>(match - buffer) + 1
                                             : delivered);
        if (match != end) {
            SetCurrentPosition(chunkStart + static_cast<unsigned long long>(match - buffer), false);
            return true;
        }
        total += delivered;
        if (delivered < chunkSize)
            KYV_THROW(KYV::matroska_invalid_data_exception,
                      L"Encountered end of file while searching for an element");
        if (total >= limit) return false;
        // The next chunk overlaps this one, so a pattern across the boundary is read whole.
        chunkStart += chunkSize - length;
        SetCurrentPosition(chunkStart, false);
    }
}

void ContainerReader::Open(KYV::IByteStream* stream) {
    Close();
    m_stream = stream;
    ForgetWindow();
    m_windowKept = 0;
    m_keptDirect = false;
    m_directReads = 0;
    m_streamPosition = 0;  // the counter starts at 0 where the stream stands
    m_position = 0;
    m_eofPosition = 0;  // a length measured on a stream held before is not this stream's
}

void ContainerReader::Close() {
    if (m_stream == nullptr) return;
    delete m_stream;
    m_stream = nullptr;
    ForgetWindow();
}

}  // namespace MKV
