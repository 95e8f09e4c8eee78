#pragma once
// The EBML primitive reader: variable-length integers, element sizes and typed values over one
// byte stream, with a position counter of its own, the current element's position, the end of
// the file, a one-shot stop flag for the parser, the time spent reading and seeking, and the
// search for an element ID.
//
// Once the end of the file is measured, reads go through a window of the file held by the reader:
// the small reads of element headers and values cost no stream call, and a move of the counter
// costs nothing until bytes outside the window are wanted, when the stream is sought (if it does
// not already stand there) and read. The read and seek times are those of the stream calls made.
// The part of a read that the window does not hold goes to the stream directly when it is large
// (a frame's payload, mostly), into its destination without a copy. The file does not change
// under the reader, so what the window holds stays true whatever the stream's mode. A stream that
// holds all its bytes in memory lends them as the window: every read is one copy from them and
// no stream call. Lent bytes are the stream's: once the stream has been written to (its count of
// writes moved), they are asked for again before the next read.
//
// Sizes from the file never drive an allocation: a payload that reaches past the end of the file
// (or past the payload limit that the parser sets for the enclosing master) is refused before
// anything is allocated. A read that gets fewer bytes than it asks for is an error; the all-ones
// size code of any width is the unknown size: a master's size reads as UNKNOWN_VALUE, a leaf with
// it is an error.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_time.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_SpareFrames.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

class IContainerReader {
public:
    virtual ~IContainerReader() = default;
    // Reads up to count bytes and returns the number delivered; the counter advances by count.
    virtual unsigned long long Read(unsigned long long count, unsigned char* destination) = 0;
    // size 0: a size field is read first. The vector changes only when the read succeeds.
    virtual unsigned long long ReadBinary(std::vector<unsigned char>& value, unsigned long long size) = 0;
    // A new frame buffer of prefix length + size bytes: the prefix, then size bytes of the stream.
    // On success it replaces what value held (without freeing it); on failure value is unchanged.
    virtual unsigned long long ReadBinary(MkvBlockDataVector*& value, std::vector<unsigned char> prefix,
                                          unsigned long long size) = 0;
    // A frame buffer of count bytes (contents not set): one a receiver handed back when one fits
    // without wasting more than it uses (plus a page), else a new one.
    virtual MkvBlockDataVector* NewFrame(unsigned long long count) = 0;
    virtual unsigned long long ReadVInt(unsigned long long& value, bool keepMarker) = 0;
    virtual unsigned long long ReadInt8(signed char& value) = 0;
    virtual unsigned long long ReadInt16(short& value) = 0;
    virtual unsigned long long ReadInt(long long& value) = 0;
    virtual unsigned long long ReadDate(long long& value) = 0;
    virtual unsigned long long ReadUInt(unsigned long long& value) = 0;
    virtual unsigned long long ReadString(std::string& value) = 0;
    virtual unsigned long long ReadFloat(double& value) = 0;
    virtual unsigned long long ReadID(unsigned long long& id) = 0;
    virtual unsigned long long ReadContainer(unsigned long long& size) = 0;
    // The ID of the element at the file position, looked at without moving the counter, the
    // window or the stream's read-ahead; 0 when no ID can be read there (past the end, a stream
    // that fails there, a first byte of 0 or an ID longer than 4 bytes).
    virtual unsigned long long PeekID(unsigned long long position) = 0;
    // Up to count bytes from position (fewer at the end of the file), the bytes a read from there
    // gives, without moving the counter; what the reader holds of the file afterwards holds them
    // from position on, as after that read, so that reading them next costs nothing more. Throws
    // what a read throws when the stream fails.
    virtual unsigned long long Look(unsigned long long position, unsigned long long count,
                                    unsigned char* destination) = 0;
    virtual bool IsEndOfFile() = 0;
    virtual unsigned long long GetCurrentPosition() = 0;
    virtual unsigned long long GetCurrentElementPosition() = 0;
    virtual unsigned long long GetEOFPosition() = 0;
    // Nested: the stream's direct reads end with the last of the calls that began them.
    virtual void SetDirectReads(bool on) = 0;
    // While kept (nested), the bytes read outside the window come through a side window of a few
    // hundred bytes, read directly: a place looked at far away moves neither the window nor the read-ahead.
    // The stream's direct reads begin with the first such read, not with the keeping.
    virtual void KeepWindow(bool keep) = 0;
    virtual void SetCurrentPosition(unsigned long long position, bool force) = 0;
    virtual void SetBufferedByteStreamPosition(unsigned long long position) = 0;
    virtual void SetCurrentElementPosition(unsigned long long position) = 0;
    virtual void SeekEOF() = 0;
    virtual bool HasParsingStopped() = 0;
    virtual void StopParsing() = 0;
    virtual bool FindElement(unsigned long long id, bool fromStart, unsigned long long limit) = 0;
    virtual double& ReadElapsed() = 0;
    virtual double& SeekElapsed() = 0;
    virtual void Open(KYV::IByteStream* stream) = 0;
    virtual void Close() = 0;
    // The file position that no payload may pass (the end of the enclosing master), or
    // UNKNOWN_VALUE for none but the end of the file.
    virtual void SetPayloadLimit(unsigned long long end) = 0;
    virtual unsigned long long GetPayloadLimit() = 0;
};

class ContainerReader : public IContainerReader {
public:
    ContainerReader();
    ~ContainerReader() override;
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    unsigned long long Read(unsigned long long count, unsigned char* destination) override;
    unsigned long long ReadBinary(std::vector<unsigned char>& value, unsigned long long size) override;
    unsigned long long ReadBinary(MkvBlockDataVector*& value, std::vector<unsigned char> prefix,
                                  unsigned long long size) override;
    unsigned long long ReadVInt(unsigned long long& value, bool keepMarker) override;
    unsigned long long ReadInt8(signed char& value) override;
    unsigned long long ReadInt16(short& value) override;
    unsigned long long ReadInt(long long& value) override;
    unsigned long long ReadDate(long long& value) override;
    unsigned long long ReadUInt(unsigned long long& value) override;
    unsigned long long ReadString(std::string& value) override;
    unsigned long long ReadFloat(double& value) override;
    unsigned long long ReadID(unsigned long long& id) override;
    unsigned long long ReadContainer(unsigned long long& size) override;
    // From the window when it holds the bytes, else a few bytes straight from the stream (in its
    // direct reads): a place looked at far away costs no window of its own.
    unsigned long long PeekID(unsigned long long position) override;
    // From the window when it holds them all; else the window is filled from position (not from
    // where it ends, as a read that it holds in part fills it), so that the read of the bytes
    // looked at follows in it.
    unsigned long long Look(unsigned long long position, unsigned long long count,
                            unsigned char* destination) override;
    // Whether the counter stands at or past the end of the file.
    bool IsEndOfFile() override;
    unsigned long long GetCurrentPosition() override { return m_position; }
    unsigned long long GetCurrentElementPosition() override { return m_elementPosition; }
    unsigned long long GetEOFPosition() override;
    // Either way the stream's position is unknown afterwards: the next stream read seeks it to
    // the counter first.
    void SetDirectReads(bool on) override;
    void KeepWindow(bool keep) override;
    void SetCurrentPosition(unsigned long long position, bool force) override;
    void SetBufferedByteStreamPosition(unsigned long long position) override { m_position = position; }
    // 0 records the position counter.
    void SetCurrentElementPosition(unsigned long long position) override;
    // Measures the stream's length; the stream ends where the counter stands.
    void SeekEOF() override;
    bool HasParsingStopped() override;
    void StopParsing() override { m_stopParsing = true; }
    // Searches for the ID's non-zero bytes in chunks of at most 4096 bytes, the last, short
    // chunk included; limit 0 searches to the end. True leaves the counter on the match; a search
    // that reaches the end of the file without a match throws.
    bool FindElement(unsigned long long id, bool fromStart, unsigned long long limit) override;
    double& ReadElapsed() override { return m_readTime; }
    double& SeekElapsed() override { return m_seekTime; }
    // Takes the stream over; a stream held before is deleted.
    void Open(KYV::IByteStream* stream) override;
    void Close() override;
    void SetPayloadLimit(unsigned long long end) override { m_payloadLimit = end; }
    unsigned long long GetPayloadLimit() override { return m_payloadLimit; }

    // Takes over a frame buffer that its receiver handed back (object and bytes): a later frame
    // that fits it is read into it instead of a new allocation. A few are kept; the oldest go
    // when more come. Null is ignored. Any thread may call it, also while another reads.
    // When the reader goes, what it keeps passes to the readers that come after it, which take
    // from there what their own buffers do not fit.
    void RecycleFrame(MkvBlockDataVector* frame) { m_spareFrames.Keep(frame); }
    // This reader's handed-back buffers first, then those of the readers gone.
    MkvBlockDataVector* NewFrame(unsigned long long count) override;
    size_t SpareFrameCount() const { return m_spareFrames.Count(); }
    // How many buffers of readers that are gone wait for the next readers.
    static size_t ReservedFrameCount();

    // The size of the window of the file that the reader holds, and the size from which the rest
    // of a read bypasses it.
    static constexpr unsigned long long kWindowSize = 262144;
    static constexpr unsigned long long kDirectReadSize = 32768;
    // The side window's size: a verification far away reads a few element headers there (a
    // larger read goes straight to its destination).
    static constexpr unsigned long long kSideWindowSize = 256;
    // The work a call into the stream is charged beside the bytes it copies (a read, and a kept
    // window's switch of its direct reads and back, which a read-ahead stream answers with a seek of
    // its source and a wake of its filler). A weight, not a measure: such a call costs 10 to 30
    // microseconds of processor time under Wine (a recovery that verifies places far away makes one
    // read and one switch there and back a place; dense_far_recovery_candidates shows it), where the
    // budget's 256 units a byte of the file are meant to last 2 processor seconds a MB, some 7 ns a
    // unit. Charged by its bytes alone, a 4 MB file of such places took 8 to 12 processor seconds
    // and a fifth of its allowance.
    static constexpr unsigned long long kStreamCallWork = 4096;
    // How many handed-back frame buffers are kept, and how many bytes they may hold in all: a
    // pull may read ahead a second or more of the other tracks' frames, which come back together.
    static constexpr size_t kSpareFrames = MkvSpareFrames::kCount;
    static constexpr unsigned long long kSpareFrameBytes = MkvSpareFrames::kBytes;

private:
    // The next count bytes into destination when the window holds them all (the counter advances
    // by count); false, with nothing read, when it does not. The bytes a stream lends are asked for
    // again when a read finds them outside the window or the stream written to since, not at
    // every read. Element headers and values are read a byte or a few at a time, and this keeps
    // them to a few comparisons and the copy.
    bool ReadFromWindow(unsigned long long count, unsigned char* destination) {
        const unsigned long long offset = m_position - m_windowStart;  // wraps to a huge value before it
        if (m_window == nullptr || offset >= m_windowLength || m_windowLength - offset < count) return false;
        if (m_lentWrites != nullptr && *m_lentWrites != m_lentWritesSeen) return false;
        const unsigned char* from = m_window + offset;
        if (count == 1)
            *destination = *from;
        else
            std::memcpy(destination, from, static_cast<size_t>(count));
        m_position += count;
        return true;
    }
    KYV::IByteStream* Stream();
    // count bytes from the counter on, through the window once the end of the file is known.
    unsigned long long ReadThroughWindow(unsigned long long count, unsigned char* destination);
    // Up to count bytes at position from the side window, refilled there when it does not hold
    // position; 0 at the end of the stream.
    unsigned long long ReadThroughSideWindow(unsigned long long position, unsigned long long count,
                                             unsigned char* destination);
    // One timed stream read of count bytes at position (the stream is sought there first unless
    // it stands there already).
    unsigned long long ReadStream(unsigned long long position, unsigned long long count,
                                  unsigned char* destination);
    // One timed seek of the stream.
    void SeekStream(unsigned long long position);
    // Frees the window and forgets where the stream stands.
    void ForgetWindow();
    // Makes the stream's bytes the window when it lends them (the end of the file is measured).
    void BorrowHeldBytes();
    // Reads exactly count bytes or throws.
    void ReadExact(unsigned long long count, unsigned char* destination);
    unsigned long long ReadVIntSized(unsigned long long& value, bool keepMarker, int& length);
    // A size field; the all-ones code of its width gives UNKNOWN_VALUE.
    unsigned long long ReadSize();
    // A leaf's size field: the unknown size is refused.
    unsigned long long ReadLeafSize();
    // Refuses a payload of size bytes that reaches past the file or the payload limit.
    void CheckPayload(unsigned long long size);
    // Checks and reads a payload of size bytes (0 reads nothing).
    void ReadPayload(std::vector<unsigned char>& bytes, unsigned long long size);
    unsigned long long ReadSignedPayload(long long& value, const char* function);

    KYV::IByteStream* m_stream = nullptr;
    bool m_stopParsing = false;
    unsigned long long m_elementPosition = 0;
    unsigned long long m_position = 0;
    // 0: not measured yet; UNKNOWN_VALUE: the stream reported a length of 0.
    unsigned long long m_eofPosition = 0;
    unsigned long long m_payloadLimit = 0x1FFFFFFFFFFFFFFULL;
    // Where the stream stands, when known (UNKNOWN_VALUE: it is sought before it is read).
    unsigned long long m_streamPosition = UNKNOWN_VALUE;
    // The window: m_windowLength bytes of the file from m_windowStart at m_window, either the
    // stream's own bytes or m_windowBuffer's m_windowCapacity bytes, made on first use.
    const unsigned char* m_window = nullptr;
    // The window is the stream's own bytes, lent while its count of writes (when it keeps one)
    // stands where it stood.
    bool m_windowLent = false;
    const unsigned long long* m_lentWrites = nullptr;
    unsigned long long m_lentWritesSeen = 0;
    std::unique_ptr<unsigned char[]> m_windowBuffer;
    unsigned long long m_windowCapacity = 0;
    unsigned long long m_windowStart = 0;
    unsigned long long m_windowLength = 0;
    // While the window is kept: m_sideLength bytes from m_sideStart in m_sideBuffer. The stream is
    // switched to its direct reads only when a kept window first needs it (m_keptDirect), so that
    // a verification that stays inside the window makes no stream call.
    int m_windowKept = 0;
    bool m_keptDirect = false;
    std::unique_ptr<unsigned char[]> m_sideBuffer;
    unsigned long long m_sideStart = 0;
    unsigned long long m_sideLength = 0;
    // How many callers want the stream's direct reads.
    int m_directReads = 0;
    // Frame buffers handed back. A receiver may hand a frame back from its own thread while the
    // reading thread takes one.
    MkvSpareFrames m_spareFrames;
    KYV::stopwatch m_readWatch;
    KYV::stopwatch m_seekWatch;
    double m_readTime = 0.0;
    double m_seekTime = 0.0;
};

}  // namespace MKV
