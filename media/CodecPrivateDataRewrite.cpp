#include "media/CodecPrivateDataRewrite.h"

#include <algorithm>
#include <memory>

#include "common/kyv_file_bytestream.h"
#include "media/BorrowedByteStream.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/FractalTrack.h"
#include "media/LittleEndian.h"
#include "media/MediaContainerFactory.h"
#include "media/MediaThrow.h"
#include "media/VideoParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace KYV {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const wchar_t* kStreamNotFound = L"video stream not found";
constexpr const wchar_t* kUnsupportedFormat = L"unsupported file format";
constexpr const wchar_t* kCannotUpdate = L"cannot update file header";

// Offsets of the rewritten words in the legacy header record (file offset minus 20).
constexpr size_t kPixelDepthOffset = 28;
constexpr size_t kMaxBlockWidthOffset = 36;
constexpr size_t kMinBlockWidthOffset = 40;
constexpr size_t kZoomOffset = 44;
constexpr size_t kEncodeMethodOffset = 48;

void ReadExactly(IByteStream& file, unsigned long long position, Bytes& bytes) {
    file.SetPosition(position);
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        media_throw<partial_read_exception>(L"Number of bytes read different than requested",
                                            "SetCodecPrivateData", __LINE__);
}

// Writes updated over old at position: one write, a flush and a read-back. A failure once the
// write has begun puts the old bytes back (written, flushed, read back) before it is reported.
void ReplaceInPlace(IByteStream& file, const std::function<void()>& flush, unsigned long long position,
                    const Bytes& old, const Bytes& updated) {
    if (old == updated) return;
    file.SetPosition(position);
    auto writeAndCheck = [&](const Bytes& bytes) {
        if (file.Write(bytes.data(), bytes.size()) != bytes.size())
            media_throw<io_exception>(L"can't write file header", "SetCodecPrivateData", __LINE__);
        flush();
        Bytes back(bytes.size());
        ReadExactly(file, position, back);
        if (back != bytes)
            media_throw<data_exception>(L"The file header did not read back as written",
                                        "SetCodecPrivateData", __LINE__);
    };
    try {
        writeAndCheck(updated);
    } catch (...) {
        try {
            file.SetPosition(position);
            writeAndCheck(old);
        } catch (...) {
            // The first failure is the one to report; nothing more can be done for the file here.
        }
        throw;
    }
}

void RewriteLegacyHeader(IByteStream& file, const std::function<void()>& flush, int index,
                         const VelomaCodecPrivateData& record) {
    // A legacy stream holds one video stream.
    if (index != 0) throw kStreamNotFound;
    Bytes old(sizeof(Global_header_type));
    ReadExactly(file, kLegacyHeaderRecordOffset, old);
    // One word holds the largest and the default zoom; the reader takes only these values.
    const unsigned int zoom = record.GetZoomEncodedFlag() ? std::max(1u, record.GetZoomDefaultScale()) : 0u;
    if (zoom != 0 && zoom != 1 && zoom != 2 && zoom != 4 && zoom != 8) throw kCannotUpdate;
    Bytes updated = old;
    PutLE32(updated.data() + kPixelDepthOffset, record.GetPixelDepth());
    PutLE32(updated.data() + kMaxBlockWidthOffset, record.GetMaxBlockWidth());
    PutLE32(updated.data() + kMinBlockWidthOffset, record.GetMinBlockWidth());
    PutLE32(updated.data() + kZoomOffset, zoom);
    PutLE32(updated.data() + kEncodeMethodOffset, record.GetEncodeMethod());
    ReplaceInPlace(file, flush, kLegacyHeaderRecordOffset, old, updated);
}

struct RecordPlace {
    unsigned long long position = 0;  // of the record's first byte in the file
    Bytes stored;
};

// The record of the index-th fractal track, counted as the container reader counts its fractal
// streams.
RecordPlace FindFractalRecord(IByteStream& file, int index) {
    const bool partialReads = file.GetPartialReadPolicy();
    struct PolicyBack {
        IByteStream& file;
        bool policy;
        ~PolicyBack() { file.SetPartialReadPolicy(policy); }
    } policyBack{file, partialReads};
    // The demuxer deletes the stream it is given: it gets a view.
    MKV::ZUNK_VELOMA_KYV_MKV_Container demuxer(new BorrowedByteStream(file));
    MKV::MkvTracks* tracks = demuxer.Parser()->Segment()->Tracks();
    int count = 0;
    for (unsigned long long i = 0; i < tracks->TrackEntryCount(); ++i) {
        MKV::MkvTrackEntry* entry = tracks->TrackEntry(i);
        const Bytes& codecPrivate = entry->CodecPrivate()->Value();
        if (!IsFractalTrack(entry->TrackType()->Value(), entry->CodecID()->Value(), codecPrivate)) continue;
        if (count++ != index) continue;
        RecordPlace place;
        // A value's read covers its size field and its payload: the payload is the last bytes.
        MKV::MkvCodecPrivate* element = entry->CodecPrivate();
        place.position = element->ElementDataPosition() + element->ElementLength() - codecPrivate.size() +
                         kBitmapHeaderSize;
        place.stored.assign(codecPrivate.begin() + kBitmapHeaderSize, codecPrivate.end());
        return place;
    }
    throw kStreamNotFound;
}

void RewriteMatroskaRecord(IByteStream& file, const std::function<void()>& flush, int index,
                           const VelomaCodecPrivateData& record) {
    const Bytes& updated = record.GetCodecPrivateData();
    const RecordPlace place = FindFractalRecord(file, index);
    // The stored record must take the new one's place exactly: as many of its bytes as the new
    // record has are parsed, so a record of another version is refused by the record factory.
    Bytes head(place.stored.begin(),
               place.stored.begin() + static_cast<long>(std::min(place.stored.size(), updated.size())));
    std::unique_ptr<VelomaCodecPrivateData> parsedHead(
        VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(head));
    if (place.stored.size() != updated.size()) throw kCannotUpdate;
    // The bytes at that place in the file must be the track's record.
    Bytes old(updated.size());
    ReadExactly(file, place.position, old);
    if (old != place.stored) throw kCannotUpdate;
    std::unique_ptr<VelomaCodecPrivateData> stored(
        VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(old));
    if (stored->GetVersion() != record.GetVersion() || stored->GetEncodeMethod() > 1 ||
        stored->GetMaxBlockWidth() > 32 || stored->GetMinBlockWidth() > 32 || stored->GetPixelDepth() > 24 ||
        stored->GetZoomScale() > 2)
        throw kCannotUpdate;
    ReplaceInPlace(file, flush, place.position, old, updated);
}

}  // namespace

VELOMAVideoMediaStream* GetCodecPrivateData(const string& path, int index) {
    std::unique_ptr<IMediaContainerReader> reader(
        MediaContainerFactory::CreateMediaContainerReader({new FileByteStream(path, bytestream::mode_read)}));
    int count = 0;
    for (IMediaStream* stream : reader->GetStreams()) {
        auto* fractal = dynamic_cast<VELOMAVideoMediaStream*>(stream);
        if (fractal == nullptr) continue;
        if (count++ == index) return new VELOMAVideoMediaStream(*fractal);
    }
    throw kStreamNotFound;
}

void SetCodecPrivateData(IByteStream& file, const std::function<void()>& flush, int index,
                         const VELOMAVideoMediaStream& stream) {
    const VelomaCodecPrivateData* record = stream.GetVELOMACodecPrivateData();
    if (record == nullptr)
        media_throw<bad_pointer_exception>(L"The stream has no codec private data record",
                                           "SetCodecPrivateData", __LINE__);
    switch (ByteStreamTypeDiscoverer::GetByteStreamType(file)) {
        case kByteStreamLegacyHWO:
            RewriteLegacyHeader(file, flush, index, *record);
            break;
        case kByteStreamMKV:
            RewriteMatroskaRecord(file, flush, index, *record);
            break;
        default:
            throw kUnsupportedFormat;
    }
}

void SetCodecPrivateData(const string& path, int index, const VELOMAVideoMediaStream& stream) {
    FileByteStream file(path, bytestream::mode_read_write);
    SetCodecPrivateData(
        file, [&file] { file.Flush(); }, index, stream);
    file.Close();
}

}  // namespace KYV
