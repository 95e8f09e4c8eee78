/*
 * Picks a container reader for opened byte streams: the first stream's kind is looked up among the
 * reader kinds, and the row found builds the reader. A guard over the same list deletes whatever
 * is still in it on return or throw, so a row's make must take out or null the streams its reader
 * keeps.
 */
#include "media/MediaContainerFactory.h"

#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaThrow.h"
#include "media/ReaderKinds.h"

namespace KYV {

namespace {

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
    // Set up before the null check, so that a throw there still deletes the other streams;
    // deleting the null entry does nothing.
    LeftoverByteStreams leftovers(byteStreams);
    if (byteStreams[0] == nullptr)
        media_throw<bad_pointer_exception>(L"byteStreams[0] cannot be null", "CreateMediaContainerReader",
                                           18);
    const KYVByteStreamType kind = ByteStreamTypeDiscoverer::GetByteStreamType(*byteStreams[0]);
    if (const ReaderKind* row = FindReaderKind(kind)) return row->make(byteStreams);
    media_throw<data_exception>(L"Not a valid KYV file", "CreateMediaContainerReader", 44);
}

}  // namespace KYV
