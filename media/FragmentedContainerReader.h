// Image sequences: numbered files presented as a container of media streams, one file per sample.
// The streams come from an XML container header or, for a numbered still image, from a probe of
// the first file. Files are opened by name for one call at a time; none of the caller's byte
// streams is kept. A sample is a file's whole content, never decoded.
//
// A header's fractal stream holds one coded frame a file, and its frames depend on the ones before
// them: a sample is a key frame when it decodes from its own bytes alone (IndependentFrameProbe,
// asked once a file), or is the first file, and positioning lands on the key frame at or before
// the time asked for. Its files are
// damage where they are missing or empty before the samples the stream declares: reading passes over them to
// the next file there is (the numbers jump), and a missing file with none after it is where the sequence was
// cut.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "media/ByteStreamTypeDiscoverer.h"
#include "media/FileNamePattern.h"
#include "media/IndependentFrameProbe.h"
#include "media/MediaContainer.h"

namespace KYV {

class FragmentedContainerReader : public IMediaContainerReader, public IContainerMediaStreamReader {
public:
    // Files of this size or more are refused as samples.
    static constexpr unsigned long long kMaxSampleFileSize = 104857600;

    // Type 5: the XML container header at path, whose container type must be "fragmented" and
    // whose patterns are read relative to the header's own folder. Types 6 to 10: the numbered
    // still image at path; the last run of digits in the path is the file number, and a path
    // without digits is a one-sample sequence of that file.
    FragmentedContainerReader(const string& path, KYVByteStreamType type);
    // One still-image stream from a ready pattern ("%" written "%%", at most one conversion).
    FragmentedContainerReader(const string& pattern, KYVByteStreamType type, unsigned long long firstIndex);
    ~FragmentedContainerReader() override;
    FragmentedContainerReader(const FragmentedContainerReader&) = delete;
    FragmentedContainerReader& operator=(const FragmentedContainerReader&) = delete;

    // The container factory's maker for types 5 to 10: the reader is made from the first byte
    // stream's file name; the byte streams stay in the list.
    template <KYVByteStreamType Type>
    static IMediaContainerReader* Create(std::vector<IByteStream*>& byteStreams) {
        return new FragmentedContainerReader(byteStreams[0]->GetFilename(), Type);
    }

    unsigned int GetNumberOfMediaStreams() override { return static_cast<unsigned int>(m_streams.size()); }
    MediaStreamCollection& GetStreams() override { return m_streams; }
    bool IsStillImage() override { return m_streams.HoldsStillImage(); }
    // A new adapter bound to this reader and the stream; the reader keeps and deletes it.
    IMediaStreamReader* GetMediaStreamReader(IMediaStream& stream) override;

    // The stream's next file as a new sample, or null once the next file cannot be opened. A
    // stream is matched to its entry by its id. An empty file, and in a still-image sequence a
    // file of another kind or picture size than the first, throws exception (the position stays).
    // A fractal stream passes over its damaged files (see above); once a file was read since the
    // last positioning, missing or empty files from before the declared samples' end with none
    // after them throw file_not_found (the position stays), as a read of a file cut short fails.
    IMediaSample* GetNextSample(IMediaStream& stream) override;
    // The next sample becomes the one at that time (rate x seconds, truncated), or, in a fractal
    // stream, the key frame at or before it; not limited.
    void SetPosition(IMediaStream& stream, Time time) override;
    // True when the stream's next file cannot be opened (in a fractal stream: nor any file after
    // it that reading would pass on to), or a one-file stream has been read.
    bool IsEndOfStream(IMediaStream& stream);

    // How often the reader has asked the system for one of its sample files, to read it or to learn
    // whether it is there: under Wine each costs a good part of a millisecond, so the work before a
    // sequence's first frames is counted in these.
    unsigned long long FilesOpened() const { return m_filesOpened; }

    // The first entry whose stream id is id; exception "No matching stream found." otherwise.
    size_t FindMatchingStreamById(unsigned long long id) const;
    // Appends one stream described by the probe of the type; a probe that yields no stream
    // leaves no entry.
    void SetUpNonXMLHeader(KYVByteStreamType type, const string& pattern, unsigned long long firstIndex);
    // The name of file number in pattern (data_exception when it cannot be formed).
    static string GetFirstFilename(const string& pattern, unsigned long long number);
    // The pattern of a numbered path and its first file number.
    static string ExtractFilenamePattern(const string& path, unsigned long long& firstIndex);

private:
    void SetUpFromHeader(const string& path);
    // kind: the still-image kind whose files the stream holds, or kByteStreamXMLHeader for a
    // header's stream (whose files are taken as they are).
    void Append(IMediaStream* stream, const FileNamePattern& pattern, unsigned long long firstIndex,
                KYVByteStreamType kind);
    // Refuses a sample file that is empty or, for a still-image stream, not a picture of the kind,
    // subtype and size of the stream's first file.
    void CheckSampleFile(size_t index, const string& name, const unsigned char* data, size_t size) const;
    // The name of the stream's file at position; false when none can be formed.
    bool FileName(size_t index, unsigned long long position, string& name) const;
    // The position of the file that reading from position goes on with: that file when it opens,
    // else, in a fractal stream, the next one that opens before the declared samples end, past no
    // more than kMaxMissingRun missing files (missing of them met already before position). kNoFile
    // when there is none.
    unsigned long long PresentFile(size_t index, unsigned long long position,
                                   unsigned long long missing = 0) const;
    // A fractal stream: the position of the key frame at or before position (see SetPosition).
    unsigned long long KeyFrameAtOrBefore(size_t index, unsigned long long position);
    // A fractal stream: whether the file at position, whose bytes these are, is a key frame.
    bool IsKeyFrameAt(size_t index, unsigned long long position, const unsigned char* bytes, size_t size);
    // A fractal stream: what the file at position holds: nothing (missing or empty), a key frame or
    // another frame. Reads the file whole only when its frame type is the I-frame's.
    enum class FileHolds { Nothing, KeyFrame, OtherFrame };
    FileHolds FileAt(size_t index, unsigned long long position);
    // Whether a missing file at position is damage before the declared samples end.
    bool WithinDeclared(size_t index, unsigned long long position) const;
    // A buffer of at least size bytes, kept for later samples.
    unsigned char* ReadBuffer(size_t size);
    void Release();

    // Runs of missing files longer than this end a fractal stream: the end is found without
    // trying every name up to a declared count that may be far too high.
    static constexpr unsigned long long kMaxMissingRun = 256;
    static constexpr unsigned long long kNoFile = ~0ull;

    MediaStreamCollection m_streams;  // owned
    std::vector<unsigned long long> m_firstFileIndices;
    std::vector<unsigned long long> m_positions;
    std::vector<FileNamePattern> m_fileNamePatterns;
    std::vector<KYVByteStreamType> m_kinds;
    std::vector<bool> m_codedFrames;  // a header's fractal stream: one coded frame a file
    // Per fractal stream (null for the others): the probe, and what it found of each position.
    std::vector<std::unique_ptr<IndependentFrameProbe>> m_probes;
    std::vector<std::unordered_map<unsigned long long, bool>> m_keyFrames;
    // A file was read since the stream was last positioned (or made).
    std::vector<bool> m_readSincePositioning;
    mutable unsigned long long m_filesOpened = 0;  // also when a file is only looked for
    unsigned char* m_readBuffer = nullptr;  // from media_malloc
    size_t m_readBufferSize = 0;
    HandedOutAdapters<IMediaStreamReader> m_readers;
};

}  // namespace KYV
