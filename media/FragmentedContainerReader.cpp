#include "media/FragmentedContainerReader.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <io.h>
#include <memory>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "media/CodedFrame.h"
#include "media/ContainerXMLHeader.h"
#include "media/ContainerXMLHeaderNames.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"
#include "media/SaturatingConversions.h"
#include "media/ReaderKinds.h"

namespace KYV {

namespace {

// The probe's stream of the first file, or null when the type has none.
VideoMediaStream* ProbeFirstFile(KYVByteStreamType type, const string& firstFile) {
    const ReaderKind* row = FindReaderKind(type);
    return row != nullptr && row->probe != nullptr ? row->probe(firstFile) : nullptr;
}

// Whether the head of a file's bytes is of the still-image kind, as discovery would see it.
bool OfKind(KYVByteStreamType kind, const unsigned char* data, size_t size) {
    const ReaderKind* row = FindReaderKind(kind);
    if (row == nullptr || row->probe == nullptr) return false;
    unsigned char head[ByteStreamTypeDiscoverer::kDiscoveryLength] = {};
    std::memcpy(head, data, size < sizeof head ? size : sizeof head);
    return row->head(head);
}

bool CanOpen(const string& name, unsigned long long& opened) {
    ++opened;
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// The bytes of a file (up to limit, or its first two when head), into bytes; false when it does
// not open.
bool ReadFile(const string& name, bool head, size_t limit, std::vector<unsigned char>& bytes,
              unsigned long long& opened) {
    ++opened;
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr) return false;
    const long long size = _filelengthi64(_fileno(file));
    if (!head && size > 0) AllowReaderWorkForFile(static_cast<uint64_t>(size));
    bytes.resize(head ? 2 : 65536);
    size_t got = 0;
    for (;;) {
        const size_t read = std::fread(bytes.data() + got, 1, bytes.size() - got, file);
        CountReaderWork(read);
        got += read;
        if (head || got < bytes.size() || bytes.size() >= limit) break;
        bytes.resize(std::min(bytes.size() * 2, limit));
    }
    std::fclose(file);
    bytes.resize(got);
    return true;
}

}  // namespace

FragmentedContainerReader::FragmentedContainerReader(const string& path, KYVByteStreamType type) {
    try {
        if (type == kByteStreamXMLHeader) {
            SetUpFromHeader(path);
        } else {
            unsigned long long firstIndex = 0;
            const string pattern = ExtractFilenamePattern(path, firstIndex);
            SetUpNonXMLHeader(type, pattern, firstIndex);
        }
    } catch (...) {
        Release();
        throw;
    }
}

FragmentedContainerReader::FragmentedContainerReader(const string& pattern, KYVByteStreamType type,
                                                     unsigned long long firstIndex) {
    try {
        SetUpNonXMLHeader(type, pattern, firstIndex);
    } catch (...) {
        Release();
        throw;
    }
}

FragmentedContainerReader::~FragmentedContainerReader() { Release(); }

void FragmentedContainerReader::Release() {
    m_probes.clear();  // they read the streams
    for (IMediaStream* stream : m_streams) delete stream;
    m_streams = MediaStreamCollection();
    std::free(m_readBuffer);
    m_readBuffer = nullptr;
    m_readBufferSize = 0;
}

void FragmentedContainerReader::SetUpFromHeader(const string& path) {
    ContainerXMLHeader header;
    header.Read(path);
    // The header's streams are ours from here on, whatever fails next.
    std::vector<std::unique_ptr<IMediaStream>> streams;
    for (BaseMediaStream* stream : header.GetMediaStreams()) streams.emplace_back(stream);
    if (header.GetContainerType() != XMLElementValue::ContainerType_fragmented)
        media_throw<data_exception>(L"Invalid Fragmented header file", "FragmentedContainerReader", __LINE__);
    // The header's own folder, so that its relative patterns name the same files however the
    // player was started.
    const string folder = FolderOfFile(path);
    const std::vector<string>& patterns = header.GetFileNamePatterns();
    const std::vector<unsigned long long>& firstIndices = header.GetFirstFileIndicies();
    for (size_t i = 0; i < patterns.size() && i < streams.size(); ++i) {
        const FileNamePattern pattern = FileNamePattern::FromFormat(patterns[i]).ResolvedAgainst(folder);
        pattern.Name(firstIndices[i]);  // refuses a first name that cannot be formed
        Append(streams[i].get(), pattern, firstIndices[i], kByteStreamXMLHeader);
        streams[i].release();
    }
}

void FragmentedContainerReader::SetUpNonXMLHeader(KYVByteStreamType type, const string& pattern,
                                                  unsigned long long firstIndex) {
    const FileNamePattern parsed = FileNamePattern::FromFormatOrName(pattern);
    std::unique_ptr<IMediaStream> stream(ProbeFirstFile(type, parsed.Name(firstIndex)));
    if (stream == nullptr) return;
    Append(stream.get(), parsed, firstIndex, type);
    stream.release();
}

void FragmentedContainerReader::Append(IMediaStream* stream, const FileNamePattern& pattern,
                                       unsigned long long firstIndex, KYVByteStreamType kind) {
    m_firstFileIndices.reserve(m_firstFileIndices.size() + 1);
    m_kinds.reserve(m_kinds.size() + 1);
    m_positions.reserve(m_positions.size() + 1);
    m_fileNamePatterns.reserve(m_fileNamePatterns.size() + 1);
    m_codedFrames.reserve(m_codedFrames.size() + 1);
    m_readSincePositioning.reserve(m_readSincePositioning.size() + 1);
    m_probes.reserve(m_probes.size() + 1);
    m_keyFrames.reserve(m_keyFrames.size() + 1);
    auto* fractal = kind == kByteStreamXMLHeader ? dynamic_cast<VELOMAVideoMediaStream*>(stream) : nullptr;
    std::unique_ptr<IndependentFrameProbe> probe(fractal ? new IndependentFrameProbe(*fractal) : nullptr);
    m_streams.push_back(stream);
    m_firstFileIndices.push_back(firstIndex);
    m_positions.push_back(0);
    m_fileNamePatterns.push_back(pattern);
    m_kinds.push_back(kind);
    m_codedFrames.push_back(fractal != nullptr);
    m_readSincePositioning.push_back(false);
    m_probes.push_back(std::move(probe));
    m_keyFrames.emplace_back();
}

string FragmentedContainerReader::GetFirstFilename(const string& pattern, unsigned long long number) {
    return FileNamePattern::FromFormatOrName(pattern).Name(number);
}

string FragmentedContainerReader::ExtractFilenamePattern(const string& path, unsigned long long& firstIndex) {
    return FileNamePattern::FromPath(path, firstIndex).Text();
}

IMediaStreamReader* FragmentedContainerReader::GetMediaStreamReader(IMediaStream& stream) {
    return m_readers.Keep(std::make_unique<ContainerMediaStreamReader>(*this, stream));
}

size_t FragmentedContainerReader::FindMatchingStreamById(unsigned long long id) const {
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i] != nullptr && static_cast<unsigned long long>(m_streams[i]->GetId()) == id) return i;
    }
    media_throw<exception>(L"No matching stream found.", "FindMatchingStreamById", __LINE__);
}

bool FragmentedContainerReader::FileName(size_t index, unsigned long long position, string& name) const {
    const unsigned long long first = m_firstFileIndices[index];
    if (!m_fileNamePatterns[index].HasNumber())
        return position == 0 && m_fileNamePatterns[index].TryName(0, name);
    if (position > ~0ull - first) return false;
    return m_fileNamePatterns[index].TryName(first + position, name);
}

bool FragmentedContainerReader::WithinDeclared(size_t index, unsigned long long position) const {
    return m_codedFrames[index] && position < m_streams[index]->GetNumberOfSamples();
}

unsigned long long FragmentedContainerReader::PresentFile(size_t index, unsigned long long position,
                                                         unsigned long long missing) const {
    string name;
    for (unsigned long long at = position;; ++at) {
        if (!FileName(index, at, name)) return kNoFile;
        if (CanOpen(name, m_filesOpened)) return at;
        if (!WithinDeclared(index, at) || ++missing > kMaxMissingRun) return kNoFile;
    }
}

bool FragmentedContainerReader::IsKeyFrameAt(size_t index, unsigned long long position,
                                             const unsigned char* bytes, size_t size) {
    // The sequence starts with a key frame: its first file is one whatever its bytes, which, when
    // they do not decode, are damage.
    if (position == 0) return true;
    if (!coded_frame::IsKeyFrame(bytes, size)) return false;
    auto known = m_keyFrames[index].find(position);
    if (known != m_keyFrames[index].end()) return known->second;
    const bool key = m_probes[index]->DecodesAlone(bytes, size);
    m_keyFrames[index].emplace(position, key);
    return key;
}

FragmentedContainerReader::FileHolds FragmentedContainerReader::FileAt(size_t index,
                                                                       unsigned long long position) {
    string name;
    std::vector<unsigned char> bytes;
    if (!FileName(index, position, name) || !ReadFile(name, true, 2, bytes, m_filesOpened) || bytes.empty())
        return FileHolds::Nothing;
    if (position == 0) return FileHolds::KeyFrame;
    if (!coded_frame::IsKeyFrame(bytes.data(), bytes.size())) return FileHolds::OtherFrame;
    auto known = m_keyFrames[index].find(position);
    if (known == m_keyFrames[index].end()) {
        if (!ReadFile(name, false, kMaxSampleFileSize, bytes, m_filesOpened) || bytes.empty())
            return FileHolds::Nothing;
        IsKeyFrameAt(index, position, bytes.data(), bytes.size());
        known = m_keyFrames[index].find(position);
    }
    return known->second ? FileHolds::KeyFrame : FileHolds::OtherFrame;
}

unsigned long long FragmentedContainerReader::KeyFrameAtOrBefore(size_t index, unsigned long long position) {
    // Back file by file: a group is read anyway when it is decoded. Without a key frame before it
    // (the first file missing), the first position.
    for (unsigned long long at = position, missing = 0;; --at) {
        // The first file is the key frame whatever it holds: unless it would end a run of missing
        // files too long, it need not be looked at.
        if (at == 0 && missing < kMaxMissingRun) return 0;
        const FileHolds holds = FileAt(index, at);
        if (holds == FileHolds::KeyFrame) return at;
        if (holds != FileHolds::Nothing)
            missing = 0;
        else if (++missing > kMaxMissingRun)
            return position;  // no file before it in reach: reading finds what there is
        if (at == 0) return 0;
    }
}

bool FragmentedContainerReader::IsEndOfStream(IMediaStream& stream) {
    const size_t index = FindMatchingStreamById(stream.GetId());
    return PresentFile(index, m_positions[index]) == kNoFile;
}

unsigned char* FragmentedContainerReader::ReadBuffer(size_t size) {
    if (size > m_readBufferSize) {
        std::free(m_readBuffer);
        m_readBuffer = nullptr;
        m_readBufferSize = 0;
        m_readBuffer = static_cast<unsigned char*>(media_malloc(size));
        if (m_readBuffer == nullptr)
            media_throw<out_of_memory_exception>(L"Failed to allocate the read buffer", "GetNextSample",
                                                 __LINE__);
        m_readBufferSize = size;
    }
    return m_readBuffer;
}

IMediaSample* FragmentedContainerReader::GetNextSample(IMediaStream& stream) {
    const size_t index = FindMatchingStreamById(stream.GetId());
    const unsigned long long from = m_positions[index];
    string name;
    for (;;) {
        // The file due is opened once, to be read: only when it does not open are the names after
        // it tried (damage, or the end).
        unsigned long long position = m_positions[index];
        std::unique_ptr<FileByteStream> opened;
        const bool named = FileName(index, position, name);
        if (named) {
            ++m_filesOpened;
            opened = FileByteStream::OpenForReadingIfPresent(name);
        }
        if (opened == nullptr)
            position =
                named && WithinDeclared(index, position) ? PresentFile(index, position + 1, 1) : kNoFile;
        if (position == kNoFile) {
            // Right after positioning it is the end, as beyond the last file; empty files passed
            // over before the missing ones are part of the cut.
            if (!m_readSincePositioning[index] || !WithinDeclared(index, from)) return nullptr;
            m_positions[index] = from;
            FileName(index, from, name);
            const string message = L"The frame files from '" + name + L"' on are missing or empty";
            media_throw<file_not_found>(message.c_str(), "GetNextSample", __LINE__);
        }
        m_positions[index] = position;
        if (opened == nullptr) {
            FileName(index, position, name);
            ++m_filesOpened;
            opened = std::make_unique<FileByteStream>(name, bytestream::mode_read);
        }
        FileByteStream& file = *opened;
        file.SetPartialReadPolicy(true);
        file.SetPosition(0, kSeekEnd);
        const unsigned long long size = file.GetPosition();
        if (size >= kMaxSampleFileSize)
            media_throw<exception>(L"File is too big (not supported)", "GetNextSample", __LINE__);
        file.SetPosition(0ull);
        unsigned char* buffer = ReadBuffer(static_cast<size_t>(size));
        const auto bytesRead = static_cast<unsigned int>(file.Read(buffer, size));
        if (bytesRead == 0 && WithinDeclared(index, position)) {
            ++m_positions[index];  // a frame without bytes: lost, as a missing one
            continue;
        }
        CheckSampleFile(index, name, buffer, bytesRead);

        const Time duration = m_streams[index]->GetSampleDuration();
        Time timeStamp;
        timeStamp.SetTotalSeconds(static_cast<double>(position) * duration.TotalSeconds());
        const bool key =
            m_codedFrames[index] ? IsKeyFrameAt(index, position, buffer, bytesRead) : position == 0;
        auto* sample =
            new BaseMediaSample(timeStamp, duration, position + 1, key, bytesRead, buffer, kCopyModeCopied);
        ++m_positions[index];
        m_readSincePositioning[index] = true;
        return sample;
    }
}

// A sample is never empty, and a still-image sequence holds pictures of one kind and size: a file
// that breaks this ends nothing, but is refused as a file too big is (the position stays).
void FragmentedContainerReader::CheckSampleFile(size_t index, const string& name, const unsigned char* data,
                                                size_t size) const {
    if (size == 0) media_throw<exception>(L"File is empty (not supported)", "GetNextSample", __LINE__);
    const KYVByteStreamType kind = m_kinds[index];
    if (kind == kByteStreamXMLHeader) return;
    if (!OfKind(kind, data, size))
        media_throw<exception>(L"File is not of the sequence's kind (not supported)", "GetNextSample",
                               __LINE__);
    std::unique_ptr<VideoMediaStream> probed;
    try {
        probed.reset(ProbeFirstFile(kind, name));
    } catch (const exception&) {
        // Described below as any other picture that is not the sequence's.
    }
    const auto* first = dynamic_cast<const VideoMediaStream*>(m_streams[index]);
    if (probed == nullptr || first == nullptr ||
        probed->GetMediaStreamSubtype() != first->GetMediaStreamSubtype())
        media_throw<exception>(L"File is not of the sequence's kind (not supported)", "GetNextSample",
                               __LINE__);
    if (probed->GetPixelWidth() != first->GetPixelWidth() ||
        probed->GetPixelHeight() != first->GetPixelHeight())
        media_throw<exception>(L"Picture size differs from the sequence's (not supported)", "GetNextSample",
                               __LINE__);
}

void FragmentedContainerReader::SetPosition(IMediaStream& stream, Time time) {
    const size_t index = FindMatchingStreamById(stream.GetId());
    const double seconds = time.TotalSeconds() * m_streams[index]->GetNumberOfSamplesPerSecond().AsDouble();
    // Saturated: a time beyond every file is simply the end.
    unsigned long long position = TruncatedUInt64(seconds);
    // A fractal stream's frame is decoded from its group's key frame on; beyond the declared
    // samples and the files there are, it is the end all the same.
    if (m_codedFrames[index] && (WithinDeclared(index, position) || PresentFile(index, position) == position))
        position = KeyFrameAtOrBefore(index, position);
    m_positions[index] = position;
    m_readSincePositioning[index] = false;
}

}  // namespace KYV
