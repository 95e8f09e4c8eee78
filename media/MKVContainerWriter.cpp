/*
 * Turns video streams and their samples into tracks and frames handed to a multiplexer, which
 * produces the Matroska file on the byte stream. AddStream clones a stream, builds its track
 * record and registers it; SetNextSample then finds the track by the stream's identifier alone and
 * passes on a copy of the bytes. The first sample ends the phase in which streams can be added. A
 * non-null multiplexer is what marks the writer as open, and Close gives up multiplexer and byte
 * stream together, while the stream copies stay until destruction.
 */
#include "media/MKVContainerWriter.h"

#include <exception>

#include "common/kyv_file_bytestream.h"
#include "media/BorrowedByteStream.h"
#include "media/LittleEndian.h"
#include "media/MediaThrow.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"

namespace KYV {

namespace {

constexpr unsigned long long kNanosecondsPerMillisecond = 1000000;

// The path as narrow text, one byte per character, '_' for every character from 128 up.
std::string NarrowName(const string& name) {
    // The buffer is one character longer than the name, and the returned text is cut to
    // name.size(), so that extra character does not become part of it.
    std::vector<char> narrow(name.size() + 1);
    name.get(narrow.data(), 0);
    return std::string(narrow.data(), name.size());
}

}  // namespace

// The header starts as 40 zero bytes, so the fields not written here stay 0. A 12-byte record
// gives biSize 52 and a result of 52 bytes.
std::vector<unsigned char> MakeBitmapInfoCodecPrivate(const VideoMediaStream& stream) {
    const std::vector<unsigned char> record = stream.GetCodecPrivateData();
    std::vector<unsigned char> bytes(kBitmapInfoHeaderSize, 0);
    PutLE32(&bytes[0], static_cast<uint32_t>(kBitmapInfoHeaderSize + record.size()));  // biSize
    PutLE32(&bytes[4], stream.GetPixelWidth());                                        // biWidth
    PutLE32(&bytes[8], stream.GetPixelHeight());                                       // biHeight
    PutLE32(&bytes[16], stream.GetFourCCCode());                                       // biCompression
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

MKV::_TrackData MakeVideoTrackData(const VideoMediaStream& stream) {
    MKV::_TrackData track;
    track.trackNumber = stream.GetId();
    track.trackUID = stream.GetId();
    track.trackType = 1;
    // This duration is in nanoseconds (40 ms is 40000000), unlike the segment duration and frame
    // times, which go to the multiplexer in milliseconds.
    track.defaultDuration = stream.GetSampleDuration().TotalNanoseconds();
    track.video.frameRate = stream.GetNumberOfSamplesPerSecond().AsDouble();
    track.video.displayWidth = stream.GetDisplayWidth();
    track.video.displayHeight = stream.GetDisplayHeight();
    track.video.pixelWidth = stream.GetPixelWidth();
    track.video.pixelHeight = stream.GetPixelHeight();
    track.video.pixelCropTop = stream.GetPixelCropTop();
    track.video.pixelCropBottom = stream.GetPixelCropBottom();
    track.video.pixelCropLeft = stream.GetPixelCropLeft();
    track.video.pixelCropRight = stream.GetPixelCropRight();
    switch (stream.GetMediaStreamSubtype()) {
        case kSubtypeFourCC:
            track.codecID = "V_MS/VFW/FOURCC";
            track.codecPrivate = MakeBitmapInfoCodecPrivate(stream);
            break;
        case kSubtypeRGB24:
            track.codecID = "RAW/RGB24";
            break;
        case kSubtypeRGB32:
            track.codecID = "RAW/RGB32";
            break;
        default:
            media_throw<exception>(L"unsupported media stream type", "AddStream", 119);
    }
    return track;
}

// The member takes the stream before the null check, so a throw further down still deletes it.
// Members are destroyed in reverse order of declaration, so the multiplexer goes before the stream
// that its view refers to.
MKVContainerWriter::MKVContainerWriter(IByteStream* byteStream, Time duration) : m_byteStream(byteStream) {
    if (byteStream == nullptr)
        media_throw<bad_pointer_exception>(L"byteStream cannot be null", "MKVContainerWriter", 13);
    m_multiplexer = std::make_unique<MKV::MKV_ContainerMultiplexer>();
    MKV::_EbmlHeader header;
    header.docType = "matroska";
    MKV::_SegmentInfo info;
    info.segmentFilename = NarrowName(byteStream->GetFilename());
    info.title = info.segmentFilename;
    info.duration = duration.TotalMilliseconds();
    // The multiplexer deletes the stream it is given when it closes; it gets a view, so that Close
    // can close the stream itself and report a flush that failed.
    m_multiplexer->OpenContainer(*new BorrowedByteStream(*byteStream), header, info);
}

MKVContainerWriter::~MKVContainerWriter() {
    try {
        Close();
    } catch (...) {
        // A writer destroyed without Close has no one to report to; Close is the way to learn.
    }
    // The copies outlive Close, so references from AddStream and GetStreams stay usable on a
    // closed writer and end here.
    ReleaseStreams();
}

void MKVContainerWriter::Close() {
    if (!m_multiplexer) return;
    // Both members are emptied before anything can throw, so the writer counts as closed even when
    // a later step fails, and a second call returns at once.
    std::unique_ptr<MKV::MKV_ContainerMultiplexer> multiplexer = std::move(m_multiplexer);
    std::unique_ptr<IByteStream> byteStream = std::move(m_byteStream);
    std::exception_ptr failure;
    try {
        multiplexer->CloseContainer();
    } catch (...) {
        // The failure is held back so that the multiplexer and the byte stream are still released;
        // it is rethrown at the end.
        failure = std::current_exception();
    }
    // The multiplexer writes through a view of the byte stream, so it must be gone before that
    // stream is closed and deleted.
    multiplexer.reset();
    // Only a file stream is closed explicitly, which lets its error be caught here; another kind
    // of stream is just deleted below.
    if (auto* file = dynamic_cast<FileByteStream*>(byteStream.get())) {
        try {
            file->Close();
        } catch (...) {
            // The first failure wins: an error from closing the file is dropped if completing the
            // container had already failed.
            if (!failure) failure = std::current_exception();
        }
    }
    byteStream.reset();
    if (failure) std::rethrow_exception(failure);
}

void MKVContainerWriter::ReleaseStreams() {
    for (IMediaStream* stream : m_streams) delete stream;
    m_streams = MediaStreamCollection();
}

void MKVContainerWriter::ThrowIfClosed(const char* function) const {
    if (!m_multiplexer) media_throw<exception>(L"The Matroska container is closed", function, __LINE__);
}

IMediaStream& MKVContainerWriter::AddStream(IMediaStream& stream) {
    ThrowIfClosed("AddStream");
    if (dynamic_cast<VideoMediaStream*>(&stream) == nullptr)
        media_throw<exception>(L"unsupported media stream type", "AddStream", 67);
    // The Tracks element goes out with the first frame: a track registered later would be
    // missing from the file while its frames were written.
    if (m_samplesWritten)
        media_throw<exception>(L"Streams are added before the first sample is written", "AddStream",
                               __LINE__);
    const uint32_t id = stream.GetId();
    if (id == 0)
        media_throw<exception>(L"A stream of identifier 0 cannot be a track (TrackNumber 0 is invalid)",
                               "AddStream", __LINE__);
    if (m_tracks.count(id) != 0)
        media_throw<exception>(L"A track of the stream's identifier exists already", "AddStream", __LINE__);
    IMediaStream* copy = stream.Clone();
    auto* video = dynamic_cast<VideoMediaStream*>(copy);
    if (video == nullptr) {
        delete copy;
        media_throw<null_pointer_exception>(L"Video Stream is not VELOMA or Video", "AddStream", 64);
    }
    // From here the list owns the copy, so the destructor frees it even if a later step throws.
    m_streams.push_back(copy);
    MKV::_TrackData track = MakeVideoTrackData(*video);
    m_multiplexer->RegisterTrack(track);
    // The identifier is recorded only after registration succeeded, because SetNextSample accepts
    // frames for exactly the identifiers in this set.
    m_tracks.insert(id);
    return *copy;
}

IMediaStreamWriter* MKVContainerWriter::GetMediaStreamWriter(IMediaStream& stream) {
    // Neither the open state nor the track is checked here; SetNextSample checks both.
    return new ContainerMediaStreamWriter(*this, stream);
}

void MKVContainerWriter::SetNextSample(IMediaStream& stream, IMediaSample& sample) {
    ThrowIfClosed("SetNextSample");
    const uint32_t id = stream.GetId();
    // A block of a track the Tracks element does not list would make the file invalid.
    if (m_tracks.count(id) == 0)
        media_throw<exception>(L"No track was added for the stream", "SetNextSample", __LINE__);
    const unsigned char* data = sample.GetData();
    const unsigned int size = sample.GetDataSize();
    if (data == nullptr && size != 0)
        media_throw<bad_pointer_exception>(L"data cannot be null", "SetNextSample", __LINE__);
    // Null data gets this far only with size 0 and gives an empty frame.
    const std::vector<unsigned char> bytes(data, data + size);
    // Time and duration are truncated separately, so a frame's end can fall 1 ms short of the next
    // start: at 33333333 ns per frame, the fourth frame starts at 99 ms and lasts 33, and the
    // fifth starts at 133.
    const unsigned long long timeCode = sample.GetTimeStamp().TotalNanoseconds() / kNanosecondsPerMillisecond;
    const unsigned long long duration = sample.GetDuration().TotalNanoseconds() / kNanosecondsPerMillisecond;
    // Set before the write, so that a write that throws midway still bars new streams, since the
    // Tracks element may already be out.
    m_samplesWritten = true;
    m_multiplexer->WriteFrame(id, timeCode, duration, sample.IsKeyFrame(), bytes);
}

void MKVContainerWriter::SetPosition(IMediaStream& /*stream*/, Time /*time*/) {
    media_throw<exception>(L"Not implemented", "SetPosition", 154);
}

}  // namespace KYV
