#include "media/ReaderKinds.h"

#include "media/FragmentedContainerReader.h"
#include "media/HWOContainerReader.h"
#include "media/MKVContainerReader.h"
#include "media/ReaderKindRows.h"
#include "media/StillImageProbes.h"

namespace KYV {

namespace {

using D = ByteStreamTypeDiscoverer;

template <class Probe>
VideoMediaStream* ProbeStill(const string& firstFile) {
    return Probe().createVideoMediaStream(firstFile);
}

// Discovery reports DNG files as TIFF: the DNG test tells them apart.
VideoMediaStream* ProbeTiffOrDng(const string& firstFile) {
    if (ContainerDng::IsContainerDngFile(firstFile)) return ContainerDng().createVideoMediaStream(firstFile);
    if (ContainerTiff::IsContainerTiffFile(firstFile)) return ContainerTiff().createVideoMediaStream(firstFile);
    return nullptr;
}

// The rows are resolved in the discoverer's scope: a head test is one of its own, or a function
// declared beside the kind's reader (a probe class's static). The fuzz target is checked where the
// build lists the targets (fuzz/CMakeLists.txt).
struct Rows : D {
    static const ReaderKind all[];
};
#define KYV_READER_KIND(name, number, head, discovered, make, probe, fuzz) \
    ReaderKind{kByteStream##name, #name, &head, discovered, make, probe},
const ReaderKind Rows::all[] = {KYV_READER_KIND_ROWS(KYV_READER_KIND)};
#undef KYV_READER_KIND
const std::span<const ReaderKind> kRows(Rows::all);

}  // namespace

std::span<const ReaderKind> ReaderKinds() { return kRows; }

const ReaderKind* FindReaderKind(KYVByteStreamType kind) {
    for (const ReaderKind& row : kRows)
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace KYV
