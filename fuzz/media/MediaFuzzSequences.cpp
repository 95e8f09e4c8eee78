// Fuzz targets of image sequences: the XML container header and the sequence reader with its
// still-image probes. Both work on files, which they keep in a scratch folder of their own.
#include <algorithm>
#include <memory>
#include <vector>

#include "common/kyv_file_bytestream.h"
#include "media/ContainerXMLHeader.h"
#include "media/FragmentedContainerReader.h"
#include "media/MediaContainerFactory.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "fuzz/media/MediaFuzzTargets.h"
#include "media/StillImageProbes.h"

namespace KYV {

using namespace fuzzsupport;

namespace {

// A sequence ends at its first missing file; this bounds one whose files all exist.
constexpr size_t kMaxSamplesPerRead = 16;

// The streams a header read, deleted with this object.
class OwnedStreams {
public:
    explicit OwnedStreams(const ContainerXMLHeader& header) {
        for (BaseMediaStream* stream : header.GetMediaStreams()) m_streams.emplace_back(stream);
    }
    const std::vector<std::unique_ptr<BaseMediaStream>>& streams() const { return m_streams; }

private:
    std::vector<std::unique_ptr<BaseMediaStream>> m_streams;
};

void ExerciseContainer(IMediaContainerReader& reader) {
    reader.IsStillImage();
    for (IMediaStream* stream : reader.GetStreams()) {
        double seconds = 0;
        SwallowFailures([&] { seconds = stream->GetDuration().TotalSeconds(); });
        Exercise(*reader.GetMediaStreamReader(*stream), seconds, kMaxSamplesPerRead);
    }
}

template <class Probe>
void RunProbe(const string& path) {
    SwallowFailures([&] { delete Probe().createVideoMediaStream(path); });
}

}  // namespace

int FuzzContainerXMLHeader(const unsigned char* data, size_t size) {
    const ScratchFolder& scratch = ScratchFolder::Get();
    const string path = scratch.Write(L"header.xml", data, size);
    scratch.Remove(L"copy.xml");
    ContainerXMLHeader::IsContainerXMLHeaderFile(path);
    SwallowFailures([&] {
        ContainerXMLHeader header;
        header.Read(path);
        const OwnedStreams read(header);
        // Written again stream by stream, and read back.
        ContainerXMLHeader copy;
        copy.SetContainerType(header.GetContainerType());
        copy.SetFileNamePatterns(header.GetFileNamePatterns());
        copy.GetFirstFileIndicies() = header.GetFirstFileIndicies();
        const string copyPath = scratch.Path(L"copy.xml");
        for (const auto& stream : read.streams()) {
            copy.AddMediaStream(*stream);
            SwallowFailures([&] { copy.Write(copyPath); });
        }
        ContainerXMLHeader again;
        again.Read(copyPath);
        const OwnedStreams readAgain(again);
    });
    return 0;
}

int FuzzImageSequence(const unsigned char* data, size_t size) {
    const ScratchFolder& scratch = ScratchFolder::Get();
    const string first = scratch.Write(L"seq_0001.img", data, size);
    scratch.Write(L"seq_0002.img", data, std::min<size_t>(size, 16));
    static const bool framesWritten = [&] {
        // A fractal header's frames: the second of the I-frame's type, so that it is asked whether
        // it decodes alone; a gap after the third.
        const unsigned char frame[] = {'K', 'Y', 'V'};
        const unsigned char iFrame[] = {0, 0x11, 0, 4, 7, 9};
        scratch.Write(L"frame_0000.kyv", frame, sizeof frame);
        scratch.Write(L"frame_0001.kyv", iFrame, sizeof iFrame);
        scratch.Write(L"frame_0002.kyv", frame, sizeof frame);
        scratch.Write(L"frame_0004.kyv", iFrame, sizeof iFrame);
        return true;
    }();
    (void)framesWritten;

    for (bool partialReads : kPartialReadPolicies) {
        SwallowFailures([&] {
            auto* file = new FileByteStream(first, bytestream::mode_read);
            file->SetPartialReadPolicy(partialReads);
            std::unique_ptr<IMediaContainerReader> reader(
                MediaContainerFactory::CreateMediaContainerReader({file}));
            ExerciseContainer(*reader);
        });
    }
    ContainerBmp::IsContainerBmpFile(first);
    ContainerDng::IsContainerDngFile(first);
    ContainerPNG::IsContainerPNGFile(first);
    ContainerTiff::IsContainerTiffFile(first);
    RunProbe<ContainerBmp>(first);
    RunProbe<ContainerDng>(first);
    RunProbe<ContainerPNG>(first);
    RunProbe<ContainerTiff>(first);
    SwallowFailures([&] {
        FragmentedContainerReader reader(first, kByteStreamDNG);
        ExerciseContainer(reader);
    });
    return 0;
}

}  // namespace KYV
