// Still-image probes: each tells whether a file is of its kind and describes it as a plain video
// stream of the picture's size, without decoding it. The streams have id 1, 0 samples, 24 samples
// per second, no crop, square pixels, progressive scan, no codec private data and FourCC 0.
// Every probe opens the file by its wide name. A test answers false for anything it cannot read;
// createVideoMediaStream throws data_exception saying why it cannot describe the file.
#pragma once

#include "common/kyv_string.h"
#include "media/VideoMediaStream.h"

namespace KYV {

// A plain still-image stream of that subtype and size, owned by the caller.
VideoMediaStream* NewStillImageStream(MediaStreamSubtype subtype, unsigned int width, unsigned int height);

// Reads the file and info headers only. Every BMP is described with subtype 3 ("BMP24").
class ContainerBmp {
public:
    static bool IsContainerBmpFile(const string& path);
    VideoMediaStream* createVideoMediaStream(const string& path);
};

// Subtype 8 ("DNG24") for 3 colour channels, 9 ("DNG32") for 4; others are refused.
class ContainerDng {
public:
    static bool IsContainerDngFile(const string& path);
    VideoMediaStream* createVideoMediaStream(const string& path);
};

// DPX is not read: never accepted, never a stream.
class ContainerDpx {
public:
    static bool IsContainerDpxFile(const string&) { return false; }
    VideoMediaStream* createVideoMediaStream(const string&) { return nullptr; }
};

// Only the header is read. 8-bit RGB is subtype 12 ("PNG24"), 8-bit RGBA subtype 13 ("PNG32");
// grey, palette and 16-bit pictures are refused.
class ContainerPNG {
public:
    static bool IsContainerPNGFile(const string& path);
    VideoMediaStream* createVideoMediaStream(const string& path);
};

// Subtype 6 for 3 samples per pixel, 7 for any other count; no SamplesPerPixel tag is refused.
class ContainerTiff {
public:
    static bool IsContainerTiffFile(const string& path);
    VideoMediaStream* createVideoMediaStream(const string& path);
};

}  // namespace KYV
