#pragma once
// Helpers of the Matroska tests: EBML bytes built by hand, the three kinds of byte stream a
// reader runs over, a write context over memory, and a capture of the trace.

#include <memory>
#include <string>
#include <vector>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_memory_bytestream.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_WriteContext.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace mkvtest {

using Bytes = std::vector<unsigned char>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// value as a coded size of width bytes (marker bit set).
inline Bytes Vint(unsigned long long value, int width) {
    unsigned long long coded = value | (1ULL << (7 * width));
    Bytes out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(coded >> (8 * i)));
    return out;
}

// An ID's own bytes.
inline Bytes Id(unsigned long long id) {
    Bytes out;
    bool started = false;
    for (int shift = 56; shift >= 0; shift -= 8) {
        unsigned char b = static_cast<unsigned char>(id >> shift);
        if (b != 0 || started) {
            out.push_back(b);
            started = true;
        }
    }
    return out;
}

// The bytes of value, big-endian, in width bytes.
inline Bytes BigEndian(unsigned long long value, int width) {
    Bytes out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// A size field (one byte when it fits) followed by the payload.
inline Bytes Sized(const Bytes& payload) {
    int width = 1;
    while (width < 8 && payload.size() > (1ULL << (7 * width)) - 2) ++width;
    return Vint(payload.size(), width) + payload;
}

inline Bytes Element(unsigned long long id, const Bytes& payload) { return Id(id) + Sized(payload); }

enum class StreamKind { kMemory, kFile, kBuffered };

inline const char* KindName(StreamKind kind) {
    return kind == StreamKind::kMemory ? "memory" : kind == StreamKind::kFile ? "file" : "read-ahead";
}

// A new stream over bytes, for a reader to own. The read-ahead stream sits on a file.
inline KYV::IByteStream* MakeStream(StreamKind kind, const kyvtest::TempFolder& folder, const Bytes& bytes,
                                    bool partialReads) {
    KYV::IByteStream* stream = nullptr;
    if (kind == StreamKind::kMemory) {
        stream = new KYV::MemoryByteStream(bytes);
    } else {
        static int counter = 0;
        std::wstring path = folder.write(L"mkv" + std::to_wstring(++counter), bytes);
        stream = new KYV::FileByteStream(path, KYV::bytestream::mode_read);
        if (kind == StreamKind::kBuffered) stream = new KYV::BufferedByteStream(stream, 64);
    }
    stream->SetPartialReadPolicy(partialReads);
    return stream;
}

// A multiplexer's stand-in: a writer over a memory stream and a segment start.
class MemoryWriteContext : public MKV::ElementWriteContext {
public:
    MemoryWriteContext() : m_stream(new KYV::MemoryByteStream()) { m_writer.Open(*m_stream); }
    MKV::ContainerWriter* Writer() override { return &m_writer; }
    unsigned long long& SegmentStartPosition() override { return m_segmentStart; }
    const Bytes& Written() const { return m_stream->data(); }

private:
    KYV::MemoryByteStream* m_stream;  // owned by the writer
    MKV::ContainerWriter m_writer;
    unsigned long long m_segmentStart = 0;
};

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    TraceCapture() : m_previous(KYV::set_trace_sink(&Capture)) { Lines().clear(); }
    ~TraceCapture() { KYV::set_trace_sink(m_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    static std::vector<std::wstring>& Lines() {
        static std::vector<std::wstring> lines;
        return lines;
    }
    std::wstring Text() const {
        std::wstring all;
        for (const auto& line : Lines()) all += line;
        return all;
    }

private:
    static void Capture(const wchar_t* line) { Lines().push_back(line); }
    KYV::TraceSink m_previous;
};

}  // namespace mkvtest
