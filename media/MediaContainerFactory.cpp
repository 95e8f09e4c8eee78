#include "media/MediaContainerFactory.h"

#include "media/ByteStreamTypeDiscoverer.h"
#include "media/FragmentedContainerReader.h"
#include "media/HWOContainerReader.h"
#include "media/MKVContainerReader.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

// A maker takes over the entries of the list it keeps by setting them to null, also when it
// throws; whatever is left in the list is deleted by the factory.
using ReaderMaker = IMediaContainerReader* (*)(std::vector<IByteStream*>& byteStreams);

struct ReaderKind {
    KYVByteStreamType kind;
    ReaderMaker make;
};

// One row per kind of file that has a reader.
const ReaderKind kReaderKinds[] = {
    {kByteStreamLegacyHWO, &HWOContainerReader::Create},
    {kByteStreamMKV, &MKVContainerReader::Create},
    {kByteStreamWAVE, &HWOContainerReader::Create},
    {kByteStreamXMLHeader, &FragmentedContainerReader::Create<kByteStreamXMLHeader>},
    {kByteStreamBMP, &FragmentedContainerReader::Create<kByteStreamBMP>},
    {kByteStreamTIFF, &FragmentedContainerReader::Create<kByteStreamTIFF>},
    {kByteStreamDNG, &FragmentedContainerReader::Create<kByteStreamDNG>},
    {kByteStreamDPX, &FragmentedContainerReader::Create<kByteStreamDPX>},
    {kByteStreamPNG, &FragmentedContainerReader::Create<kByteStreamPNG>},
};

// Deletes the byte streams still in the list when the factory returns or throws.
class LeftoverByteStreams {
public:
    explicit LeftoverByteStreams(std::vector<IByteStream*>& byteStreams) : m_byteStreams(byteStreams) {}
    ~LeftoverByteStreams() {
        for (IByteStream* byteStream : m_byteStreams) delete byteStream;
    }
    LeftoverByteStreams(const LeftoverByteStreams&) = delete;
    LeftoverByteStreams& operator=(const LeftoverByteStreams&) = delete;

private:
    std::vector<IByteStream*>& m_byteStreams;
};

}  // namespace

IMediaContainerReader* MediaContainerFactory::CreateMediaContainerReader(
    std::vector<IByteStream*> byteStreams) {
    if (byteStreams.empty())
        media_throw<data_exception>(L"Byte stream is empty", "CreateMediaContainerReader", 13);
    LeftoverByteStreams leftovers(byteStreams);
    if (byteStreams[0] == nullptr)
        media_throw<bad_pointer_exception>(L"byteStreams[0] cannot be null", "CreateMediaContainerReader",
                                           18);
    const KYVByteStreamType kind = ByteStreamTypeDiscoverer::GetByteStreamType(*byteStreams[0]);
    for (const ReaderKind& row : kReaderKinds) {
        if (row.kind == kind) return row.make(byteStreams);
    }
    media_throw<data_exception>(L"Not a valid KYV file", "CreateMediaContainerReader", 44);
}

}  // namespace KYV
