/*
 * Builds the codec private bytes of audio and AVC tracks and rewrites H.264 frames from length
 * prefixes to start codes. An AVC configuration record yields two things: the parameter sets,
 * which the container reader hands back as a frame's prefix, and the unit-length size needed to
 * walk the frames. Audio tracks get a format block computed from the track's figures. Nothing is
 * kept between calls.
 */
#include "media/MKVCodecPrivate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "media/LittleEndian.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"
#include "media/SaturatingConversions.h"

namespace KYV {

namespace {

constexpr unsigned char kStartCode[3] = {0, 0, 1};

[[noreturn]] void RefuseRecord() {
    media_throw<data_exception>(L"Invalid AVC configuration record", "InitMediaStreams", __LINE__);
}

// Appends one parameter set (16-bit big-endian length, bytes) at offset, moving it on.
void AppendParameterSet(const std::vector<unsigned char>& record, size_t& offset,
                        std::vector<unsigned char>& out) {
    // The offset never exceeds the record's size here, so the subtraction cannot wrap, whereas a
    // sum of offset and length would need its own overflow check.
    if (record.size() - offset < 2) RefuseRecord();
    const size_t length = static_cast<size_t>(record[offset]) << 8 | record[offset + 1];
    offset += 2;
    if (record.size() - offset < length) RefuseRecord();
    out.insert(out.end(), std::begin(kStartCode), std::end(kStartCode));
    out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(offset),
               record.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
}

// A unit length of `size` bytes, big-endian.
uint32_t ReadUnitLength(const unsigned char* bytes, unsigned size) {
    // Four bytes at most fit the result, which the caller's check of the length size ensures; 00
    // 00 01 02 gives 258.
    uint32_t length = 0;
    for (unsigned i = 0; i < size; ++i) length = length << 8 | bytes[i];
    return length;
}

}  // namespace

uint16_t WaveFormatTagOfCodecID(const std::string& codecID) {
    static const struct {
        const char* codecID;
        uint16_t tag;
    } kTags[] = {
        {"A_AC3", 0x2000},  {"A_MPEG/L3", 0x0055},     {"A_MPEG/L1", 0x0050},        {"A_MPEG/L2", 0x0050},
        {"A_DTS", 0x2001},  {"A_PCM/INT/LIT", 0x0001}, {"A_PCM/FLOAT/IEEE", 0x0003}, {"A_FLAC", 0xF1AC},
        {"A_TTA1", 0x77A1}, {"A_AAC", 0x00FF},
    };
    for (const auto& row : kTags) {
        if (codecID == row.codecID) return row.tag;
    }
    return 0;
}

WAVEFORMATEX MakeWaveFormat(const MKV::_TrackData& track) {
    const MKV::_audioTrackData& audio = track.audio;
    // A track that leaves the bit depth unset has none to multiply by.
    const unsigned long long bitDepth = audio.bitDepth == MKV::UNKNOWN_VALUE ? 0 : audio.bitDepth;
    WAVEFORMATEX format{};
    format.wFormatTag = WaveFormatTagOfCodecID(track.codecID);
    format.nChannels = static_cast<uint16_t>(audio.channels);
    format.nSamplesPerSec = SaturatedUInt32(audio.samplingFreq);
    // Computed in double so that huge figures saturate at the end instead of wrapping midway. Two
    // channels at 48000 Hz and 16 bits give 2 x (48000 x 2) = 192000.
    format.nAvgBytesPerSec = SaturatedUInt32(static_cast<double>(audio.channels) *
                                             (audio.samplingFreq * (static_cast<double>(bitDepth) / 8.0)));
    // Divides the integers already stored, here 192000 / 48000 = 4; the test for 0 prevents an
    // integer division by zero.
    format.nBlockAlign = format.nSamplesPerSec == 0
                             ? 0
                             : static_cast<uint16_t>(format.nAvgBytesPerSec / format.nSamplesPerSec);
    format.wBitsPerSample = static_cast<uint16_t>(bitDepth);
    format.cbSize = static_cast<uint16_t>(track.codecPrivate.size());
    return format;
}

std::vector<unsigned char> MakeAudioCodecPrivate(const MKV::_TrackData& track) {
    const WAVEFORMATEX format = MakeWaveFormat(track);
    std::vector<unsigned char> bytes(sizeof(WAVEFORMATEX));
    unsigned char* out = bytes.data();
    // Fields go to fixed offsets, low byte first, so the block does not depend on the host's byte
    // order.
    PutLE16(out + 0, format.wFormatTag);
    PutLE16(out + 2, format.nChannels);
    PutLE32(out + 4, format.nSamplesPerSec);
    PutLE32(out + 8, format.nAvgBytesPerSec);
    PutLE16(out + 12, format.nBlockAlign);
    PutLE16(out + 14, format.wBitsPerSample);
    PutLE16(out + 16, format.cbSize);
    bytes.insert(bytes.end(), track.codecPrivate.begin(), track.codecPrivate.end());
    return bytes;
}

std::vector<unsigned char> AvcParameterSetsFromConfiguration(const std::vector<unsigned char>& record) {
    // Version, profile, compatibility, level, unit-length size, then the sequence-set count.
    if (record.size() < 6) RefuseRecord();
    std::vector<unsigned char> out;
    size_t offset = 6;
    // The count is in the low five bits, so 0xE1 means one sequence set.
    const unsigned sequenceSets = record[5] & 0x1F;
    for (unsigned i = 0; i < sequenceSets; ++i) AppendParameterSet(record, offset, out);
    // The picture-set count must still be there, even if it is 0; a record ending right after its
    // sequence sets is refused.
    if (offset >= record.size()) RefuseRecord();
    const unsigned pictureSets = record[offset++];
    for (unsigned i = 0; i < pictureSets; ++i) AppendParameterSet(record, offset, out);
    // Bytes after the last picture set are ignored, and two counts of 0 give an empty result.
    return out;
}

unsigned AvcUnitLengthSize(const std::vector<unsigned char>& record) {
    if (record.size() < 5) RefuseRecord();
    // The low two bits hold the size less one: 0xFF gives 4, while 0xFE gives 3 and is refused.
    const unsigned size = (record[4] & 3u) + 1;
    if (size == 3) RefuseRecord();
    return size;
}

// Walks the frame twice: the first pass checks each length and adds up the output size, the second
// copies without checks. Both must step through the units identically, or the copy could overrun
// the block. With 4-byte lengths, 00 00 00 02 65 88 becomes 00 00 01 65 88. outSize is set only on
// success.
unsigned char* H264FrameToStartCodes(const unsigned char* frame, unsigned long long frameSize,
                                     const std::vector<unsigned char>& prefix, unsigned long long& outSize,
                                     unsigned lengthSize) {
    if (lengthSize != 1 && lengthSize != 2 && lengthSize != 4)
        media_throw<data_exception>(L"Invalid H.264 frame", "DoH264VideoStreamSpecialTreat", __LINE__);
    // Checked first, so that a damaged frame costs no allocation.
    unsigned long long payload = 0;
    for (unsigned long long offset = 0; offset < frameSize;) {
        if (frameSize - offset < lengthSize)
            media_throw<data_exception>(L"Invalid H.264 frame", "DoH264VideoStreamSpecialTreat", __LINE__);
        const unsigned long long length = ReadUnitLength(frame + offset, lengthSize);
        offset += lengthSize;
        if (frameSize - offset < length)
            media_throw<data_exception>(L"Invalid H.264 frame", "DoH264VideoStreamSpecialTreat", __LINE__);
        offset += length;
        payload += sizeof(kStartCode) + length;
    }
    const unsigned long long total = prefix.size() + payload;
    // The container reader stores a sample's size in 32 bits, so the prefix and units together
    // must fit that.
    if (total > std::numeric_limits<uint32_t>::max())
        media_throw<data_exception>(L"Invalid H.264 frame", "DoH264VideoStreamSpecialTreat", __LINE__);
    // A request for zero bytes may return null, which the check below would mistake for a lack of
    // memory.
    unsigned char* out =
        static_cast<unsigned char*>(media_malloc(total == 0 ? 1 : static_cast<size_t>(total)));
    if (out == nullptr)
        media_throw<out_of_memory_exception>(L"Failed to allocate sample data",
                                             "DoH264VideoStreamSpecialTreat", __LINE__);
    unsigned long long written = 0;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!prefix.empty()) std::memcpy(out, prefix.data(), prefix.size());
    written = prefix.size();
    for (unsigned long long offset = 0; offset < frameSize;) {
        const unsigned long long length = ReadUnitLength(frame + offset, lengthSize);
        offset += lengthSize;
        std::memcpy(out + written, kStartCode, sizeof(kStartCode));
        written += sizeof(kStartCode);
        // A unit of length 0 still leaves its start code, as the first pass counted it.
        if (length != 0) std::memcpy(out + written, frame + offset, static_cast<size_t>(length));
        written += length;
        offset += length;
    }
    outSize = written;
    return out;
}

}  // namespace KYV
