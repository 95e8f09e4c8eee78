/*
 * Turns coded frame bytes into a complete encoded frame: a display flag byte, a byte joining
 * compression type and frame type, then the payload. BuildEncodedFrame lets PackingOfFrame settle
 * the packing, the matching case fills type and payload, and a common tail puts the two header
 * bytes in front. A failing packer throws, so no partial frame is returned.
 */
#include "devkit/zerovur/encoded_frame_builder.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "decoder/CompressedFrame.h"
#include "decoder/minizInterface.h"

namespace KYV::devkit {

const char* PackingName(Packing p) {
    switch (p) {
        case Packing::Stored:
            return "Stored";
        case Packing::StoredType6:
            return "StoredType6";
        case Packing::Lz4Type1:
            return "Lz4Type1";
        case Packing::Lz4Type2:
            return "Lz4Type2";
        case Packing::Lz4StoredBlock:
            return "Lz4StoredBlock";
        case Packing::Deflate:
            return "Deflate";
    }
    return "?";
}

// Only the two fast LZ4 kinds can be replaced, and a size of exactly kMaxLz4PayloadData still
// keeps them.
Packing PackingOfFrame(Packing wanted, size_t codedSize) {
    const bool fastLz4 = wanted == Packing::Lz4Type1 || wanted == Packing::Lz4Type2;
    return fastLz4 && codedSize > Compression::kMaxLz4PayloadData ? Packing::Deflate : wanted;
}

std::vector<uint8_t> BuildEncodedFrame(const std::vector<uint8_t>& coded, int frameType, Packing packing,
                                       uint8_t displayFlag) {
    std::vector<uint8_t> payload;
    // Stays 0 for empty input in the fast LZ4 and deflate cases, which break before packing: the
    // result is then the two header bytes alone.
    int type = 0;
    switch (PackingOfFrame(packing, coded.size())) {
        case Packing::Stored:
        case Packing::StoredType6:
            type = packing == Packing::Stored ? 0 : 6;
            payload = coded;
            break;
        case Packing::Lz4StoredBlock: {
            type = 1;
            payload = {0x04, 0x22, 0x4D, 0x18, 0x64, 0x70, 0x00};
            // The block size goes out low byte first, its top bit marking the data as
            // uncompressed: 5 bytes give 05 00 00 80.
            const uint32_t word = 0x80000000u | static_cast<uint32_t>(coded.size());
            for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(word >> (8 * i)));
            payload.insert(payload.end(), coded.begin(), coded.end());
            payload.insert(payload.end(), 8, 0);  // end mark and checksum, not read
            break;
        }
        case Packing::Lz4Type1:
        case Packing::Lz4Type2: {
            if (coded.empty()) break;
            Compression::CompressedFrame packer;
            uint8_t* out = nullptr;
            uint64_t size = 0;
            if (packer.Compress(packing == Packing::Lz4Type1 ? 2 : 0, coded.data(), &out, coded.size(),
                                &size) != 0)
                throw std::runtime_error("LZ4 packing failed");
            type = packer.compressionType();
            payload.assign(out, out + size);
            break;
        }
        case Packing::Deflate: {
            if (coded.empty()) break;
            type = 4;
            payload.resize(MiniZCompressBound(coded.size()));
            // Goes in as the room available and comes back as the packed length, to which the
            // payload is then cut.
            uint64_t size = payload.size();
            if (MiniZCompress(coded.data(), payload.data(), coded.size(), &size) != 0)
                throw std::runtime_error("deflate packing failed");
            payload.resize(size);
            break;
        }
    }
    std::vector<uint8_t> frame(2 + payload.size());
    frame[0] = displayFlag;
    // Compression type in the high four bits, frame type in the low four: type 4 with frame type 2
    // gives 0x42.
    frame[1] = static_cast<uint8_t>((type << 4) | (frameType & 0x0F));
    if (!payload.empty()) std::memcpy(frame.data() + 2, payload.data(), payload.size());
    return frame;
}

}  // namespace KYV::devkit
