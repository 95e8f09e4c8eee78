// The rows of media/ReaderKindRows.h as data: what discovery, the container factory and the
// image-sequence reader look up for a kind, and what the tests take over every row.
#pragma once

#include <span>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_string.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaContainer.h"

namespace KYV {

class VideoMediaStream;

struct ReaderKind {
    KYVByteStreamType kind;
    const char* name;
    bool (*head)(const unsigned char* buffer);
    bool discovered;
    // Takes over the entries of the list it keeps by setting them to null, also when it throws.
    IMediaContainerReader* (*make)(std::vector<IByteStream*>& byteStreams);
    // Null for a kind that is not a still image; a probe may give null (no stream of the kind).
    VideoMediaStream* (*probe)(const string& firstFile);
};

// Every row, in discovery's order.
std::span<const ReaderKind> ReaderKinds();
// The row of a kind, or null (unknown, 4, or a number no row has).
const ReaderKind* FindReaderKind(KYVByteStreamType kind);

}  // namespace KYV
