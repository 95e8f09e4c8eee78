#pragma once
// What the writer tests read back from a written file, without the library's reader: a plain walk
// over the EBML bytes that knows the few elements the multiplexer writes. Also the byte streams
// the writer tests hand to the multiplexer.

#include <stdexcept>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_memory_bytestream.h"

namespace mkvtest {

struct WrittenBlock {
    unsigned long long track = 0;
    unsigned long long time = 0;  // cluster time code + relative time code
    short relative = 0;
    unsigned char flags = 0;
    std::vector<unsigned char> data;
};

struct WrittenCluster {
    unsigned long long position = 0;  // file offset of the Cluster ID
    unsigned long long size = 0;
    unsigned long long timecode = 0;
    std::vector<WrittenBlock> blocks;
};

struct WrittenCue {
    unsigned long long time = 0;
    unsigned long long track = 0;
    unsigned long long position = 0;
    bool operator==(const WrittenCue&) const = default;
};

// One element of a walk: ID with its marker bits, payload offset and size.
struct WrittenElement {
    unsigned long long id = 0;
    unsigned long long start = 0;
    unsigned long long data = 0;
    unsigned long long size = 0;
};

class WrittenFile {
public:
    explicit WrittenFile(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {
        WrittenElement ebml = ElementAt(0);
        WrittenElement segment = ElementAt(ebml.data + ebml.size);
        if (segment.id != 0x18538067) throw std::runtime_error("no Segment after the EBML header");
        segmentStart = segment.data;
        segmentSize = segment.size;
        for (unsigned long long at = segment.data; at < m_bytes.size();) {
            WrittenElement e = ElementAt(at);
            level1.push_back(e);
            if (e.id == 0x1F43B675) clusters.push_back(ReadCluster(e));
            if (e.id == 0x1C53BB6B) ReadCues(e);
            at = e.data + e.size;
        }
    }

    std::vector<WrittenElement> Children(const WrittenElement& parent) const {
        std::vector<WrittenElement> out;
        for (unsigned long long at = parent.data; at < parent.data + parent.size;) {
            out.push_back(ElementAt(at));
            at = out.back().data + out.back().size;
        }
        return out;
    }

    unsigned long long Uint(const WrittenElement& e) const {
        unsigned long long value = 0;
        for (unsigned long long i = 0; i < e.size; ++i) value = value << 8 | m_bytes.at(e.data + i);
        return value;
    }

    WrittenElement ElementAt(unsigned long long at) const {
        WrittenElement e;
        e.start = at;
        unsigned long long idWidth = Width(m_bytes.at(at));
        for (unsigned long long i = 0; i < idWidth; ++i) e.id = e.id << 8 | m_bytes.at(at + i);
        at += idWidth;
        unsigned long long sizeWidth = Width(m_bytes.at(at));
        e.size = m_bytes.at(at) & (0xFF >> sizeWidth);
        for (unsigned long long i = 1; i < sizeWidth; ++i) e.size = e.size << 8 | m_bytes.at(at + i);
        e.data = at + sizeWidth;
        // The unknown size (all ones): an element still open, such as the Segment before close.
        if (e.size == (1ULL << (7 * sizeWidth)) - 1) e.size = m_bytes.size() - e.data;
        if (e.data + e.size > m_bytes.size()) throw std::runtime_error("element runs past the end");
        return e;
    }

    unsigned long long segmentStart = 0;
    unsigned long long segmentSize = 0;
    std::vector<WrittenElement> level1;
    std::vector<WrittenCluster> clusters;
    std::vector<WrittenCue> cues;

private:
    static unsigned long long Width(unsigned char first) {
        for (unsigned long long width = 1; width <= 8; ++width)
            if (first & (0x80 >> (width - 1))) return width;
        throw std::runtime_error("no marker bit");
    }

    WrittenCluster ReadCluster(const WrittenElement& e) const {
        WrittenCluster cluster;
        cluster.position = e.start;
        cluster.size = e.size;
        for (const WrittenElement& child : Children(e)) {
            if (child.id == 0xE7) cluster.timecode = Uint(child);
            if (child.id != 0xA3) continue;
            WrittenBlock block;
            unsigned long long at = child.data;
            unsigned long long width = Width(m_bytes.at(at));
            block.track = m_bytes.at(at) & (0xFF >> width);
            for (unsigned long long i = 1; i < width; ++i)
                block.track = block.track << 8 | m_bytes.at(at + i);
            at += width;
            block.relative = static_cast<short>(m_bytes.at(at) << 8 | m_bytes.at(at + 1));
            block.flags = m_bytes.at(at + 2);
            block.data.assign(m_bytes.begin() + static_cast<long long>(at + 3),
                              m_bytes.begin() + static_cast<long long>(child.data + child.size));
            block.time = cluster.timecode + block.relative;
            cluster.blocks.push_back(block);
        }
        return cluster;
    }

    void ReadCues(const WrittenElement& e) {
        for (const WrittenElement& point : Children(e)) {
            WrittenCue cue;
            for (const WrittenElement& child : Children(point)) {
                if (child.id == 0xB3) cue.time = Uint(child);
                if (child.id != 0xB7) continue;
                for (const WrittenElement& position : Children(child)) {
                    if (position.id == 0xF7) cue.track = Uint(position);
                    if (position.id == 0xF1) cue.position = Uint(position);
                }
            }
            cues.push_back(cue);
        }
    }

    const std::vector<unsigned char>& m_bytes;
};

// A memory stream for the multiplexer to own: what it holds when the multiplexer deletes it is
// copied to the sink. With failAt, the failAt-th block write (or, with failPositioning, the
// failAt-th positioning) throws an I/O error instead, as a full disk would.
class SinkStream : public KYV::MemoryByteStream {
public:
    explicit SinkStream(std::vector<unsigned char>& sink, unsigned long long failAt = 0,
                        bool failPositioning = false)
        : m_sink(sink), m_failAt(failAt), m_failPositioning(failPositioning) {}
    ~SinkStream() override {
        m_sink = data();
        ++Destroyed();
        LastCalls() = m_calls;
    }

    using KYV::MemoryByteStream::SetPosition;
    using KYV::MemoryByteStream::Write;
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override {
        if (!m_failPositioning) Count();
        return KYV::MemoryByteStream::Write(buffer, count);
    }
    void SetPosition(unsigned long long position) override {
        if (m_failPositioning) Count();
        KYV::MemoryByteStream::SetPosition(position);
    }
    void SetPosition(long long offset, KYV::SeekOrigin origin) override {
        if (m_failPositioning) Count();
        KYV::MemoryByteStream::SetPosition(offset, origin);
    }

    // The counted calls of the stream deleted last.
    static unsigned long long& LastCalls() {
        static unsigned long long calls = 0;
        return calls;
    }
    static int& Destroyed() {
        static int count = 0;
        return count;
    }
    static constexpr const wchar_t* kFailure = L"no space left on the test stream";

private:
    void Count() {
        if (++m_calls == m_failAt) KYV_THROW_NOTRACE(KYV::io_exception, kFailure);
    }

    std::vector<unsigned char>& m_sink;
    unsigned long long m_failAt;
    bool m_failPositioning;
    unsigned long long m_calls = 0;
};

}  // namespace mkvtest
