/*
 * Recognises a fractal track by its type, codec ID and compression code; the size is tested before
 * the code is read, so a short CodecPrivate gives false.
 */
#include "media/FractalTrack.h"

#include <strings.h>

#include "media/LittleEndian.h"
#include "media/MediaStream.h"

namespace KYV {

namespace {
constexpr unsigned long long kVideoTrack = 1;
}  // namespace

bool IsFractalTrack(unsigned long long trackType, const std::string& codecID,
                    const std::vector<unsigned char>& codecPrivate) {
    return trackType == kVideoTrack && strcasecmp(codecID.c_str(), "V_MS/VFW/FOURCC") == 0 &&
           codecPrivate.size() >= kBitmapHeaderSize &&
           GetLE32(codecPrivate.data() + kBitmapCompressionOffset) == KYV2_Payload_FOURCC_CODE;
}

}  // namespace KYV
