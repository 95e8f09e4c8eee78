/*
 * Edits header fields of a media file in place, by two routes. The legacy height is patched
 * directly in a fixed block of bytes: read, checked, changed and written back to the same offset.
 * The two zoom settings instead load the first stream's description, change its record in memory
 * and hand the whole stream back to the media library. Every check comes before the write, so a
 * refused edit leaves the file as it was.
 */
#include "app/window/FileRewrites.h"

#include <memory>

#include "common/kyv_file_bytestream.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/CodecPrivateDataRewrite.h"
#include "media/LittleEndian.h"

namespace KYV::shell {

namespace FileRewrites {

namespace {

// The 52 bytes from file offset 20 are read and written as one block.
constexpr unsigned long long kBlockOffset = 20;
constexpr unsigned int kBlockLength = 52;
constexpr unsigned int kFrameHeightInBlock = 8;     // file offset 28
constexpr unsigned int kDisplayHeightInBlock = 16;  // file offset 36

// The first fractal stream's description, with its record; the caller owns it.
std::unique_ptr<KYV::VELOMAVideoMediaStream> FirstStream(const KYV::string& path,
                                                         KYV::VelomaCodecPrivateData*& record) {
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream(KYV::GetCodecPrivateData(path, 0));
    if (!stream || !stream->GetVELOMACodecPrivateData()) throw L"video stream not found";
    // The record belongs to the stream, so the caller must keep the returned stream alive while
    // using it.
    record = stream->GetVELOMACodecPrivateData();
    return stream;
}

}  // namespace

void SetHwoDisplayHeight(const KYV::string& path, int displayHeight) {
    KYV::FileByteStream file(path, KYV::bytestream::mode_read_write);
    if (KYV::ByteStreamTypeDiscoverer::GetByteStreamType(file) != KYV::kByteStreamLegacyHWO)
        throw "unsupported file format";
    unsigned char block[kBlockLength] = {};
    file.SetPosition(kBlockOffset);
    // A legacy stream is recognised from 100 bytes or more, so the block is there to read.
    if (file.Read(block, kBlockLength) != kBlockLength) throw "unsupported file format";
    // The negative test comes first because the cast would turn -1 into 4294967295. With a frame
    // height of 480, 0 to 480 pass and 481 is refused.
    if (displayHeight < 0 || uint32_t(displayHeight) > KYV::GetLE32(block + kFrameHeightInBlock))
        throw "display height must not exceed frame height";
    KYV::PutLE32(block + kDisplayHeightInBlock, uint32_t(displayHeight));
    // Reading moved the position to 72 (20 + 52); without going back, the block would overwrite
    // what follows it.
    file.SetPosition(kBlockOffset);
    file.Write(block, kBlockLength);
    file.Close();
}

void SetDefaultZoomScale(const KYV::string& path, unsigned int scale) {
    KYV::VelomaCodecPrivateData* record = nullptr;
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream = FirstStream(path, record);
    if (!record->GetZoomEncodedFlag()) throw "File is not zoom encoded; default zoom scale cannot be set";
    record->SetZoomDefaultScale(scale);
    KYV::SetCodecPrivateData(path, 0, *stream);
}

void SetZoomEncoded(const KYV::string& path, bool on) {
    KYV::VelomaCodecPrivateData* record = nullptr;
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream = FirstStream(path, record);
    // The width matters only when the flag goes from off to on: 15 passes, 16 is refused, and a
    // stream already encoded skips the test.
    if (on && !record->GetZoomEncodedFlag() && record->GetMaxBlockWidth() > 15)
        throw L"Cannot set zoom encoding flag; blocksize is too large.";
    record->SetZoomEncodedFlag(on);
    KYV::SetCodecPrivateData(path, 0, *stream);
}

}  // namespace FileRewrites

}  // namespace KYV::shell
