// The Matroska container writer: video streams and their samples written into a new Matroska file
// through the multiplexer. A fractal stream becomes a track with the codec ID "V_MS/VFW/FOURCC"
// whose CodecPrivate is a 40-byte BITMAPINFOHEADER (compression "KYV2") followed by the stream's
// codec private data record, the form the Matroska container reader turns back into a fractal
// stream.
//
// Calling order: construct on a byte stream opened for writing; add every stream; write the
// samples in time order (SetNextSample or the per-stream writers); Close, which completes the file
// and reports what went wrong. The destructor closes a writer that is still open, silently.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_time.h"
#include "media/MediaContainer.h"
#include "media/VideoMediaStream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"

namespace MKV {
class MKV_ContainerMultiplexer;
}

namespace KYV {

constexpr size_t kBitmapInfoHeaderSize = 40;

// The CodecPrivate of a "V_MS/VFW/FOURCC" track: the little-endian BITMAPINFOHEADER (biSize 40 +
// the record's size, the pixel size, planes and bit count 0, the stream's FourCC as compression,
// the rest 0) followed by the stream's codec private data.
std::vector<unsigned char> MakeBitmapInfoCodecPrivate(const VideoMediaStream& stream);

// The track record of a video stream: number and UID its identifier, type 1, the sample duration
// in nanoseconds, frame rate, display and pixel sizes, the four crops, and codec ID and
// CodecPrivate by subtype (0: "V_MS/VFW/FOURCC" with the bitmap header; 1 "RAW/RGB24" and 2
// "RAW/RGB32" with none). Any other subtype throws "unsupported media stream type".
MKV::_TrackData MakeVideoTrackData(const VideoMediaStream& stream);

class MKVContainerWriter : public IMediaContainerWriter, public IContainerMediaStreamWriter {
public:
    // Takes the byte stream in every case, also when construction fails; the writer deletes it
    // when it closes. Opening writes the EBML header, the Segment's start, the SeekHead and the
    // Info element whose title and file name are the stream's file name (narrowed, '_' for every
    // character from 128 up) and whose duration is duration in milliseconds.
    MKVContainerWriter(IByteStream* byteStream, Time duration);
    // Closes a writer that is still open; nothing it meets leaves the destructor.
    ~MKVContainerWriter() override;
    MKVContainerWriter(const MKVContainerWriter&) = delete;
    MKVContainerWriter& operator=(const MKVContainerWriter&) = delete;

    // Writes the last cluster and the cues, patches the seek head and the Segment size, flushes
    // and closes the byte stream; any failure is thrown after the byte stream has been released.
    // A second call does nothing.
    void Close();
    bool IsOpen() const { return m_multiplexer != nullptr; }

    unsigned int GetNumberOfMediaStreams() override { return static_cast<unsigned int>(m_streams.size()); }
    // The writer's copies of the added streams, in the order of adding.
    MediaStreamCollection& GetStreams() override { return m_streams; }
    bool IsStillImage() override { return m_streams.HoldsStillImage(); }
    // Adds a copy of a video stream (owned by the writer) as a track and returns the copy. Streams
    // are added before the first sample; a stream of identifier 0, or of an identifier already
    // written as a track, is refused before anything is kept.
    IMediaStream& AddStream(IMediaStream& stream) override;
    // A new writer bound to this container and the stream; the caller deletes it, before the
    // container.
    IMediaStreamWriter* GetMediaStreamWriter(IMediaStream& stream) override;

    // Writes the sample as the next frame of the track whose number is the stream's identifier:
    // time code and duration in whole milliseconds (truncated), the key-frame flag, a copy of the
    // bytes.
    void SetNextSample(IMediaStream& stream, IMediaSample& sample) override;
    // Not supported: always throws "Not implemented".
    void SetPosition(IMediaStream& stream, Time time) override;

private:
    void ReleaseStreams();
    void ThrowIfClosed(const char* function) const;

    std::unique_ptr<IByteStream> m_byteStream;  // owned until Close
    // Null once closed. Writes through a borrowed view of m_byteStream, so that Close can flush
    // the stream itself and report a failed flush.
    std::unique_ptr<MKV::MKV_ContainerMultiplexer> m_multiplexer;
    MediaStreamCollection m_streams;  // owned copies
    std::set<uint32_t> m_tracks;      // the identifiers registered as tracks
    bool m_samplesWritten = false;
};

}  // namespace KYV
