// The BMP, TIFF and DNG probes and the stream every probe makes.
#include "media/StillImageProbes.h"

#include "common/kyv_bitmap.h"
#include "media/DngInfo.h"
#include "media/MediaThrow.h"
#include "media/TiffFile.h"

namespace KYV {

// The shared last step of the BMP, TIFF and DNG probes: only subtype and size differ between
// pictures, so everything else is fixed here.
VideoMediaStream* NewStillImageStream(MediaStreamSubtype subtype, unsigned int width, unsigned int height) {
    return new VideoMediaStream(1, subtype, 0, Ratio<unsigned int>(24, 1), width, height, width, height, 0, 0,
                                1, 1, kVideoInterlaceModeProgressive, {}, 0);
}

// The width and height of the headers are all the stream needs, so the picture is not loaded: a
// damaged file cannot make the probe allocate what its header claims.
bool ContainerBmp::IsContainerBmpFile(const string& path) {
    uint32_t width = 0;
    uint32_t height = 0;
    // A zero side fails the test too, which keeps it in step with the refusals in
    // createVideoMediaStream: a 0 x 480 header is not accepted.
    return CBitmap::GetPixelDimensions(path.c_str(), width, height) && width != 0 && height != 0;
}

VideoMediaStream* ContainerBmp::createVideoMediaStream(const string& path) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!CBitmap::GetPixelDimensions(path.c_str(), width, height))
        RefuseFile(L"Not a readable BMP file", path, "createVideoMediaStream");
    if (width == 0 || height == 0)
        RefuseFile(L"BMP picture without pixels in", path, "createVideoMediaStream");
    return NewStillImageStream(kSubtypeBMP24, width, height);
}

// The temporary closes the file again when the expression ends. No tag is looked at, so true does
// not promise that createVideoMediaStream will succeed.
bool ContainerTiff::IsContainerTiffFile(const string& path) { return TiffFile(path).IsOpen(); }

VideoMediaStream* ContainerTiff::createVideoMediaStream(const string& path) {
    TiffFile file(path);
    if (!file.IsOpen())
        RefuseFile(L"Not a readable TIFF file (" + file.FirstError() + L"):", path, "createVideoMediaStream");
    uint32_t width = 0;
    uint32_t height = 0;
    // TIFFGetField takes untyped variable arguments, so these widths must match what the library
    // writes: 32 bits for the two sizes, 16 for the sample count.
    uint16_t samples = 0;
    if (!TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &width) || width == 0)
        RefuseFile(L"No ImageWidth in the TIFF file", path, "createVideoMediaStream");
    if (!TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &height) || height == 0)
        RefuseFile(L"No ImageLength in the TIFF file", path, "createVideoMediaStream");
    // This getter reports an absent tag instead of supplying a default.
    if (!TIFFGetField(file.get(), TIFFTAG_SAMPLESPERPIXEL, &samples))
        RefuseFile(L"No SamplesPerPixel in the TIFF file", path, "createVideoMediaStream");
    // A grey picture of 1 sample becomes TIFF32, just as one of 4 does.
    return NewStillImageStream(samples == 3 ? kSubtypeTIFF24 : kSubtypeTIFF32, width, height);
}

// The info and the reason are both dropped; only success counts.
bool ContainerDng::IsContainerDngFile(const string& path) {
    DngInfo info;
    string why;
    return TryReadDngInfo(path, info, why);
}

VideoMediaStream* ContainerDng::createVideoMediaStream(const string& path) {
    const DngInfo info = ReadDngInfo(path);
    // Must come before the choice of subtype below, which takes whatever is not 3 as DNG32: a
    // count of 1 would pass for 4 channels.
    if (info.colorChannels != 3 && info.colorChannels != 4) {
        string message;
        message.format(L"DNG pictures of %u colour channels are not described (only 3 or 4):",
                       info.colorChannels);
        RefuseFile(message, path, "createVideoMediaStream");
    }
    return NewStillImageStream(info.colorChannels == 3 ? kSubtypeDNG24 : kSubtypeDNG32, info.width,
                               info.height);
}

}  // namespace KYV
