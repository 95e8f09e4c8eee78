// The WAVE audio parser: walks a RIFF WAVE file's chunks once, keeps its format block, and hands
// out the bytes of its "data" chunk in pieces of about one second.
#pragma once

#include <cstdint>
#include <memory>

#include "common/kyv_bytestream.h"
#include "media/FreeDeleter.h"
#include "media/MediaContainer.h"

namespace KYV {

constexpr unsigned int RIFF_CHUNK_SIZE = 8;  // a chunk header
constexpr unsigned int RIFF_LIST_SIZE = 12;  // the RIFF header
constexpr uint32_t ckid_WAVE_FILE = MakeFourCC('W', 'A', 'V', 'E');
constexpr uint32_t ckid_WAVE_FMT = MakeFourCC('f', 'm', 't', ' ');
constexpr uint32_t ckid_WAVE_DATA = MakeFourCC('d', 'a', 't', 'a');
constexpr uint32_t ckid_RIFF = MakeFourCC('R', 'I', 'F', 'F');

#pragma pack(push, 1)
// The format block's layout, followed by any extra bytes (cbSize of them, or more).
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

// A chunk header as it stands in the file.
struct _riffchunk {
    uint32_t fcc;
    uint32_t cb;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the WAVE format block is 18 bytes");

class CRiffChunk {
public:
    CRiffChunk() = default;
    explicit CRiffChunk(const _riffchunk& chunk) : m_fourCC(chunk.fcc), m_dataSize(chunk.cb) {}
    uint32_t FourCC() const { return m_fourCC; }
    uint32_t DataSize() const { return m_dataSize; }

private:
    uint32_t m_fourCC = 0;
    uint32_t m_dataSize = 0;
};

class AudioParser : public IMediaStreamReader {
public:
    // Walks to the first byte of the "data" chunk. The parser owns the stream once constructed;
    // when the constructor throws, the stream stays the caller's.
    explicit AudioParser(IByteStream* byteStream);
    ~AudioParser() override;
    AudioParser(const AudioParser&) = delete;
    AudioParser& operator=(const AudioParser&) = delete;

    // At least 18 bytes, owned by the parser.
    const WAVEFORMATEX* Format() const { return reinterpret_cast<const WAVEFORMATEX*>(m_format.get()); }
    uint32_t FormatSize() const { return m_formatSize; }
    // The data chunk's length in whole seconds, truncated.
    Time FileDuration() const { return m_fileDuration; }
    CRiffChunk Chunk() const { return m_chunk; }
    uint32_t BytesRemainingInChunk() const { return m_bytesRemaining; }
    // The chunk's data size made even, plus its header.
    uint64_t ChunkActualSize() const {
        return ((uint64_t{m_chunk.DataSize()} + 1) & ~uint64_t{1}) + RIFF_CHUNK_SIZE;
    }

    IMediaStream& GetMediaStream() override;
    void SetMediaStream(IMediaStream& stream) { m_mediaStream = &stream; }
    // About one second of data (nAvgBytesPerSec raised to whole blocks), or null at the end.
    IMediaSample* GetNextSample() override;
    // The next piece starts at time (clamped to the file duration).
    void SetPosition(Time time) override;
    // True when less than one block remains.
    virtual bool IsEndOfStream();

    // Gives the byte stream back to the caller: the parser no longer deletes it.
    IByteStream* ReleaseByteStream();

    static Time AudioDurationFromBufferSize(const WAVEFORMATEX* format, uint64_t bytes);
    static uint64_t BufferSizeFromAudioDuration(const WAVEFORMATEX* format, Time duration);

private:
    void ReadRiffHeader();
    void ReadChunkHeader();
    void MoveToNextChunk();
    void CheckChunkFits();
    void MoveToChunkOffset(uint64_t offset);
    void MoveToStartOfChunk() { MoveToChunkOffset(0); }
    uint64_t ReadDataFromChunk(unsigned char* buffer, uint64_t length);
    void ParseWAVEHeader();
    void ReadFormatBlock();
    // Reads exactly length bytes or throws: a short read never leaves unread bytes behind.
    void ReadExactly(unsigned char* buffer, uint64_t length, const char* function);

    std::unique_ptr<unsigned char, FreeDeleter> m_format;
    uint32_t m_formatSize = 0;
    Time m_fileDuration;
    Time m_currentTime;
    uint64_t m_listLength = 0;  // RIFF size + 8, in 64 bits so that it cannot wrap
    uint64_t m_fileSize = 0;
    uint64_t m_chunkOffset = 0;  // where the current chunk's header begins
    CRiffChunk m_chunk;
    uint32_t m_bytesRemaining = 0;
    IByteStream* m_byteStream;  // owned
    IMediaStream* m_mediaStream = nullptr;
};

}  // namespace KYV
