// Fuzz targets of the media layer: each runs one parser over the input bytes and swallows the
// errors of the exception family (and the system's bare texts). Anything else (a crash, another
// exception, a hang, an allocation beyond the input's size) is a finding. Each input runs twice,
// once over a stream that throws on a short read and once over one that returns the short count.
#pragma once

#include <cstddef>

namespace KYV {

// The container factory over the bytes as one stream: discovery, then the legacy HWO reader (or
// WAVE on its own); every frame is read, then the stream is positioned and read again.
int FuzzLegacyHwoStream(const unsigned char* data, size_t size);
// The WAVE parser: every piece, then positioning.
int FuzzWaveParser(const unsigned char* data, size_t size);
// The fractal codec private data record: the factory, every field, and a fractal stream over it;
// then the bytes as the CodecPrivate of Matroska tracks: a bitmap header, an AVC configuration
// record (and an H.264 frame to convert), and audio tracks whose format block is derived.
int FuzzCodecPrivateData(const unsigned char* data, size_t size);
// File-type discovery; the position must come back where it was.
int FuzzFileTypeDiscovery(const unsigned char* data, size_t size);
// The XML container header: the bytes as a header file are read, their streams written into a
// new header, and that read back. Bare texts of bad numbers are swallowed too.
int FuzzContainerXMLHeader(const unsigned char* data, size_t size);
// Image sequences: the bytes are the first file of a numbered sequence (beside three small
// frames that a header's relative pattern may name), opened through the container factory and
// read; then every still-image probe and the DNG reading of the file.
int FuzzImageSequence(const unsigned char* data, size_t size);

struct MediaFuzzTarget {
    const char* name;
    int (*run)(const unsigned char* data, size_t size);
};

// For the fuzz driver to register.
extern const MediaFuzzTarget kMediaFuzzTargets[];
extern const size_t kMediaFuzzTargetCount;

}  // namespace KYV
