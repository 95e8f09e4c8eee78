// How the Matroska container reader turns a track's codec data into a stream's codec private
// data, and H.264 frames into start-code form. Plain functions over bytes, so that damaged input
// can be fed to them directly; every length they follow is checked against the bytes they have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/AudioParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"

namespace KYV {

// The WAVE format tag of a Matroska audio codec ID (exact, letter case counts); 0 for any other.
uint16_t WaveFormatTagOfCodecID(const std::string& codecID);

// The 18-byte format block of an audio track: tag by codec ID, channels, the sampling frequency
// truncated, Channels x (frequency x bit depth / 8) bytes a second, that over the frequency as
// block alignment (0 when the frequency truncates to 0), the bit depth (0 when the track leaves it
// unset) and the CodecPrivate's size. Out-of-range figures saturate instead of wrapping.
WAVEFORMATEX MakeWaveFormat(const MKV::_TrackData& track);

// The stream's codec private data of an audio track: the format block, then the CodecPrivate.
std::vector<unsigned char> MakeAudioCodecPrivate(const MKV::_TrackData& track);

// The parameter sets of an AVC decoder configuration record, sequence sets first, each behind the
// start code 00 00 01. A record whose counts or lengths run past its end is refused with
// data_exception "Invalid AVC configuration record", nothing read beyond it.
std::vector<unsigned char> AvcParameterSetsFromConfiguration(const std::vector<unsigned char>& record);

// The size in bytes of the unit lengths in the frames of a track with this AVC decoder
// configuration record (its length-size field plus one): 1, 2 or 4. A record too short to hold
// the field, or one that gives 3, is refused with data_exception "Invalid AVC configuration record".
unsigned AvcUnitLengthSize(const std::vector<unsigned char>& record);

// A frame of big-endian length-prefixed units (lengths of lengthSize bytes: 1, 2 or 4) in
// start-code form (00 00 01 before each unit), after the prefix given (the parameter sets, or
// nothing). The result is a block of the C
// allocator that the caller frees; its size is set in outSize. A unit length running past the end
// of the frame, or a length field cut by it, is refused with data_exception "Invalid H.264 frame"
// before anything is allocated.
unsigned char* H264FrameToStartCodes(const unsigned char* frame, unsigned long long frameSize,
                                     const std::vector<unsigned char>& prefix, unsigned long long& outSize,
                                     unsigned lengthSize = 4);

}  // namespace KYV
