/*
 * Reads a RIFF WAVE file in one forward walk and then serves its sound data as timed samples. The
 * constructor takes the file size, reads the RIFF header and steps from chunk to chunk up to the
 * data chunk, keeping the format block on the way. From then on the chunk fields describe the data
 * chunk, and GetNextSample and SetPosition move only within it. The count of bytes left must
 * change together with the stream's position, since the end test and the seek shortcut rely on the
 * count alone.
 */
#include "media/AudioParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/kyv_filelib.h"
#include "media/LittleEndian.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"

namespace KYV {

AudioParser::AudioParser(IByteStream* byteStream) : m_byteStream(byteStream) {
    if (byteStream == nullptr)
        media_throw<bad_pointer_exception>(L"byteStream cannot be null", "AudioParser", 66);
    // CheckChunkFits compares against this size, so it must be set before the first chunk header
    // is read.
    m_fileSize = file_size(*byteStream);
    ReadRiffHeader();
    ParseWAVEHeader();
}

AudioParser::~AudioParser() { delete m_byteStream; }

IByteStream* AudioParser::ReleaseByteStream() {
    IByteStream* stream = m_byteStream;
    m_byteStream = nullptr;
    return stream;
}

IMediaStream& AudioParser::GetMediaStream() {
    if (m_mediaStream == nullptr)
        media_throw<exception>(L"Media stream not initialize", "GetMediaStream", 485);
    return *m_mediaStream;
}

void AudioParser::ReadExactly(unsigned char* buffer, uint64_t length, const char* function) {
    if (m_byteStream->Read(buffer, length) != length) {
        media_throw<partial_read_exception>(
            L"Bytes read not equal to requested size -- truncated or corrupt file", function, __LINE__);
    }
}

void AudioParser::ReadRiffHeader() {
    m_byteStream->SetPosition(0ull);
    unsigned char header[RIFF_LIST_SIZE] = {};
    ReadExactly(header, RIFF_LIST_SIZE, "ReadRiffHeader");
    if (GetLE32(header) != ckid_RIFF) media_throw<exception>(L" ", "ReadRiffHeader", 120);
    // The stored size leaves out the tag and the size field itself, so 8 is added: a stored 1036
    // gives a list of 1044 bytes.
    m_listLength = uint64_t{GetLE32(header + 4)} + RIFF_CHUNK_SIZE;
    m_chunkOffset = RIFF_LIST_SIZE;
    ReadChunkHeader();
    CheckChunkFits();
}

void AudioParser::ReadChunkHeader() {
    unsigned char header[RIFF_CHUNK_SIZE] = {};
    ReadExactly(header, RIFF_CHUNK_SIZE, "ReadChunkHeader");
    m_chunk = CRiffChunk(_riffchunk{GetLE32(header), GetLE32(header + 4)});
    m_bytesRemaining = m_chunk.DataSize();
}

// Every chunk, the first included, must lie inside the RIFF list; its size is also bounded by the
// file. The "data" chunk of a truncated file is cut to the bytes the file holds, so that what was
// recorded still plays; any other chunk reaching past the file is refused.
void AudioParser::CheckChunkFits() {
    // The end counts the chunk header and the pad byte of an odd size: a chunk at 12 with 17 bytes
    // of data ends at 12 + 18 + 8 = 38.
    const uint64_t end = m_chunkOffset + ChunkActualSize();
    const bool isData = m_chunk.FourCC() == ckid_WAVE_DATA;
    if (end > m_listLength || (!isData && end > m_fileSize))
        media_throw<data_exception>(L"Chunk size is too big", "MoveToNextChunk", 195);
    if (isData) {
        const uint64_t dataStart = m_chunkOffset + RIFF_CHUNK_SIZE;
        const uint64_t available = m_fileSize > dataStart ? m_fileSize - dataStart : 0;
        // A data chunk at 36 that claims 2000 bytes in a file of 1000 has its data at 44 and is
        // cut to 956. The cast loses nothing, as the value is below the 32-bit size it replaces.
        if (m_chunk.DataSize() > available)
            m_chunk = CRiffChunk(_riffchunk{m_chunk.FourCC(), static_cast<uint32_t>(available)});
    }
    m_bytesRemaining = m_chunk.DataSize();
}

void AudioParser::MoveToNextChunk() {
    m_chunkOffset += ChunkActualSize();
    if (m_chunkOffset >= m_listLength || m_chunkOffset + RIFF_CHUNK_SIZE > m_fileSize)
        media_throw<exception>(L"at the end of container", "MoveToNextChunk", 182);
    m_byteStream->SetPosition(m_chunkOffset);
    ReadChunkHeader();
    CheckChunkFits();
}

void AudioParser::MoveToChunkOffset(uint64_t offset) {
    if (offset > m_chunk.DataSize())
        media_throw<data_exception>(L"Offset greater than data size", "MoveToChunkOffset", 213);
    m_byteStream->SetPosition(m_chunkOffset + RIFF_CHUNK_SIZE + offset);
    m_bytesRemaining = static_cast<uint32_t>(m_chunk.DataSize() - offset);
}

uint64_t AudioParser::ReadDataFromChunk(unsigned char* buffer, uint64_t length) {
    if (length > m_bytesRemaining) {
        media_throw<cant_read_stream_exception>(L"Read length greater than bytes remaining",
                                                "ReadDataFromChunk", 249);
    }
    const uint64_t got = m_byteStream->Read(buffer, length);
    // Counts what did arrive before a short read is reported, so the count still matches the
    // stream; the minimum keeps it from wrapping below zero.
    m_bytesRemaining -= static_cast<uint32_t>(std::min<uint64_t>(got, m_bytesRemaining));
    if (got != length) {
        media_throw<partial_read_exception>(
            L"Bytes read not equal to requested size -- truncated or corrupt file", "ReadDataFromChunk",
            __LINE__);
    }
    return got;
}

void AudioParser::ParseWAVEHeader() {
    // Every step moves forward by at least a chunk header, and never past the file.
    for (;;) {
        if (m_chunk.FourCC() == ckid_WAVE_FMT) {
            ReadFormatBlock();
            MoveToNextChunk();
        } else if (m_chunk.FourCC() == ckid_WAVE_DATA) {
            break;
        } else {
            MoveToNextChunk();
        }
    }
    // The loop ends only at a data chunk, so here just the format can be absent, as when the data
    // comes first. A file with no data chunk fails earlier, in MoveToNextChunk.
    if (!m_format) media_throw<data_exception>(L"Format or data chunk missing", "ParseWAVEHeader", 311);
    m_fileDuration = AudioDurationFromBufferSize(Format(), m_chunk.DataSize());
}

void AudioParser::ReadFormatBlock() {
    if (m_chunk.FourCC() != ckid_WAVE_FMT)
        media_throw<data_exception>(L"Chunk is wrong type", "ReadFormatBlock", 328);
    if (m_format) {
        media_throw<variable_already_initialized_exception>(L"wave format already initialized",
                                                            "ReadFormatBlock", 329);
    }
    const uint32_t dataSize = m_chunk.DataSize();
    if (dataSize < 16) media_throw<data_exception>(L"Chunk is too small", "ReadFormatBlock", 338);
    // A 16-byte block has no cbSize field: it gets 18 zeroed bytes, so that cbSize reads as 0.
    const uint32_t blockSize = std::max<uint32_t>(dataSize, sizeof(WAVEFORMATEX));
    std::unique_ptr<unsigned char, FreeDeleter> block(static_cast<unsigned char*>(media_malloc(blockSize)));
    if (!block) media_throw<null_pointer_exception>(L"wave format is null", "ReadFormatBlock", 349);
    std::memset(block.get(), 0, blockSize);
    try {
        ReadDataFromChunk(block.get(), dataSize);
    } catch (const exception& failure) {
        throw exception(failure);  // the same description, as the root class
    }
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(block.get());
    // Both divide the piece and position arithmetic: a zero would mean no progress or a division by 0.
    if (format->nBlockAlign == 0)
        media_throw<data_exception>(L"Invalid wave format (nBlockAlign is 0)", "ReadFormatBlock", __LINE__);
    if (format->nAvgBytesPerSec == 0)
        media_throw<data_exception>(L"Invalid wave format (nAvgBytesPerSec is 0)", "ReadFormatBlock",
                                    __LINE__);
    // Kept only after every check, so a refused block never becomes the parser's format.
    m_format = std::move(block);
    m_formatSize = blockSize;
}

Time AudioParser::AudioDurationFromBufferSize(const WAVEFORMATEX* format, uint64_t bytes) {
    // Divides before it multiplies, so part of a second is dropped: at 176400 bytes a second,
    // 441000 bytes give 2 s and 88200 bytes give 0.
    if (format->nAvgBytesPerSec == 0) return Time();
    return Time(static_cast<uint64_t>(bytes / format->nAvgBytesPerSec * 1000000000ull));
}

uint64_t AudioParser::BufferSizeFromAudioDuration(const WAVEFORMATEX* format, Time duration) {
    const double bytes = static_cast<double>(format->nAvgBytesPerSec) * duration.TotalSeconds();
    uint64_t size = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    // Rounds up to a whole block so that the offset falls on a block boundary: half a second at
    // 44100 bytes a second is 22050, which with blocks of 4 becomes 22052.
    if (format->nBlockAlign != 0 && size % format->nBlockAlign != 0)
        size += format->nBlockAlign - size % format->nBlockAlign;
    return size;
}

// A remainder shorter than a block counts as the end. ReadFormatBlock refuses a block size of 0,
// so a used-up chunk passes this test too.
bool AudioParser::IsEndOfStream() { return m_bytesRemaining < Format()->nBlockAlign; }

// With 441000 bytes at 176400 a second and blocks of 4, the pieces are 176400, 176400 and 88200
// bytes, starting at 0, 1 and 2 s. The last has duration 0, so the current time stays at 2 s.
IMediaSample* AudioParser::GetNextSample() {
    if (IsEndOfStream()) return nullptr;
    const WAVEFORMATEX* format = Format();
    // Computed in 64 bits: a rate near 4 GiB must not wrap to a piece of nothing.
    const uint64_t piece =
        std::min<uint64_t>(AlignUp<uint64_t>(format->nAvgBytesPerSec, format->nBlockAlign), m_bytesRemaining);
    std::unique_ptr<unsigned char, FreeDeleter> buffer(static_cast<unsigned char*>(media_malloc(piece)));
    if (!buffer) media_throw<out_of_memory_exception>(L"pData is null", "GetNextSample", 463);
    ReadDataFromChunk(buffer.get(), piece);
    const Time duration = AudioDurationFromBufferSize(format, piece);
    IMediaSample* sample = new BaseMediaSample(
        m_currentTime, duration, 0, true, static_cast<unsigned int>(piece), buffer.get(), kCopyModeAdopted);
    buffer.release();  // the sample owns it now
    m_currentTime += duration;
    return sample;
}

void AudioParser::SetPosition(Time time) {
    // The limit is in whole seconds: in a file of 441000 bytes at 176400 a second, a seek to 10 s
    // becomes 2 s, byte 352800, and the last 88200 bytes can still be read.
    if (time > m_fileDuration) time = m_fileDuration;
    // The current time alone cannot tell whether the data is already there: pieces shorter than
    // a second add nothing to it, so after the last piece of a short file it still reads 0.
    const uint64_t offset = BufferSizeFromAudioDuration(Format(), time);
    if (time == m_currentTime && offset == m_chunk.DataSize() - m_bytesRemaining) return;
    MoveToChunkOffset(offset);
    m_currentTime = time;
}

}  // namespace KYV
