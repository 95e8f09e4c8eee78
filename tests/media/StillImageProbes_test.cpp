/*
 * Writes small BMP, PNG, TIFF and DNG files into a scratch folder and checks what the container
 * classes report about them. Each format has two entry points: a static test that answers whether
 * a file is of that kind, and createVideoMediaStream, which returns a stream with subtype and size
 * or throws data_exception. Good files go through ExpectDescribed, which takes over the returned
 * stream; bad ones go through ExpectFailure with the expected message. The two entry points need
 * not agree: a PNG can pass the first and still be refused by the second.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <functional>
#include <memory>

#include "support/MediaAllocationProbe.h"
#include "media/StillImageProbes.h"
#include "support/ImageFiles.h"
#include "support/MediaTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::DngImage;
using mediatest::ExpectFailure;

namespace {

// Holds the three values that differ from picture to picture; Describe checks the others itself.
struct Described {
    MediaStreamSubtype subtype;
    unsigned int width;
    unsigned int height;
};

// Checks every property the probes fix, and returns what varies.
Described Describe(VideoMediaStream* made) {
    // The probes return a raw pointer that the caller owns, so it is wrapped at once and freed on
    // each way out.
    std::unique_ptr<VideoMediaStream> stream(made);
    EXPECT_NE(stream, nullptr);
    // ASSERT macros can't be used in a function that returns a value, so null is handled by hand.
    // The size 0 x 0 makes the caller's comparisons fail as well.
    if (stream == nullptr) return {kSubtypeFourCC, 0, 0};
    EXPECT_EQ(stream->GetId(), 1u);
    EXPECT_EQ(stream->GetNumberOfSamples(), 0u);
    // A still picture has no frame rate of its own; the probes give 24 per second, together with 0
    // samples.
    EXPECT_EQ(stream->GetNumberOfSamplesPerSecond(), Ratio<unsigned int>(24, 1));
    EXPECT_EQ(stream->GetDisplayWidth(), stream->GetPixelWidth());
    EXPECT_EQ(stream->GetDisplayHeight(), stream->GetPixelHeight());
    EXPECT_EQ(stream->GetPixelCropTop(), 0u);
    EXPECT_EQ(stream->GetPixelCropLeft(), 0u);
    EXPECT_EQ(stream->GetPixelAspectRatioNumerator(), 1u);
    EXPECT_EQ(stream->GetPixelAspectRatioDenominator(), 1u);
    EXPECT_EQ(stream->GetVideoInterlaceMode(), kVideoInterlaceModeProgressive);
    EXPECT_TRUE(stream->GetCodecPrivateData().empty());
    EXPECT_EQ(stream->GetFourCCCode(), 0u);
    return {stream->GetMediaStreamSubtype(), stream->GetPixelWidth(), stream->GetPixelHeight()};
}

// Takes ownership of made through Describe, so callers pass the result of createVideoMediaStream
// straight in and never delete it.
void ExpectDescribed(VideoMediaStream* made, MediaStreamSubtype subtype, unsigned int width,
                     unsigned int height) {
    const Described d = Describe(made);
    EXPECT_EQ(d.subtype, subtype);
    EXPECT_EQ(d.width, width);
    EXPECT_EQ(d.height, height);
}

}  // namespace

TEST(StillImageProbes, BmpFilesOfEveryDepthAreBmp24) {
    kyvtest::TempFolder folder;
    // The 32-bit file is described as BMP24 too: the depth in the file does not reach the subtype.
    for (uint16_t bits : {24, 32}) {
        const std::wstring path = folder.write(L"a.bmp", mediatest::BmpBytes(640, 480, bits));
        EXPECT_TRUE(ContainerBmp::IsContainerBmpFile(path));
        ExpectDescribed(ContainerBmp().createVideoMediaStream(path), kSubtypeBMP24, 640, 480);
    }
    // A negative height in a BMP means that the rows are stored from top to bottom. The stream
    // must report the plain number of rows, so -3 becomes 3.
    const std::wstring topDown = folder.write(L"t.bmp", mediatest::BmpBytes(5, -3, 24));
    ExpectDescribed(ContainerBmp().createVideoMediaStream(topDown), kSubtypeBMP24, 5, 3);
}

TEST(StillImageProbes, UnreadableBmpFilesAreRefused) {
    kyvtest::TempFolder folder;
    Bytes notBm = mediatest::BmpBytes(8, 8, 24);
    // Breaks the "BM" signature in its second letter and leaves everything else valid.
    notBm[1] = 'X';
    const Bytes good = mediatest::BmpBytes(8, 8, 24);
    struct Case {
        const wchar_t* name;
        Bytes bytes;
        const wchar_t* message;
    };
    // 20 bytes end inside the headers, which take 14 + 40 bytes in a common BMP. A width of 0 is
    // read without trouble but has a message of its own.
    const Case cases[] = {
        {L"notbm.bmp", notBm, L"Not a readable BMP file"},
        {L"short.bmp", Bytes(good.begin(), good.begin() + 20), L"Not a readable BMP file"},
        {L"zero.bmp", mediatest::BmpBytes(0, 8, 24), L"BMP picture without pixels in"},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder.write(c.name, c.bytes);
        EXPECT_FALSE(ContainerBmp::IsContainerBmpFile(path));
        // The delete matters only if nothing is thrown: the stream is then freed while the test
        // fails.
        ExpectFailure<data_exception>([&] { delete ContainerBmp().createVideoMediaStream(path); },
                                      std::wstring(c.message) + L" '" + path + L"'");
    }
    // A file that does not exist gives false, not an exception.
    EXPECT_FALSE(ContainerBmp::IsContainerBmpFile(folder.path(L"missing.bmp")));
}

TEST(StillImageProbes, PngRgbAndRgbaAreDescribed) {
    kyvtest::TempFolder folder;
    const std::wstring rgb = folder.path(L"rgb.png");
    mediatest::WritePng(rgb, 33, 17, PNG_COLOR_TYPE_RGB, 8);
    EXPECT_TRUE(ContainerPNG::IsContainerPNGFile(rgb));
    ExpectDescribed(ContainerPNG().createVideoMediaStream(rgb), kSubtypePNG24, 33, 17);
    const std::wstring rgba = folder.path(L"rgba.png");
    mediatest::WritePng(rgba, 4, 300, PNG_COLOR_TYPE_RGBA, 8);
    // Reset after WritePng, so that the largest allocation measured below is one made during the
    // probe.
    ResetLargestMediaAllocation();
    ExpectDescribed(ContainerPNG().createVideoMediaStream(rgba), kSubtypePNG32, 4, 300);
    EXPECT_LT(LargestMediaAllocation(), 64u * 1024);  // libpng's own structures, nothing of the picture
}

TEST(StillImageProbes, PngKindsOutsideTheTableAreRefused) {
    kyvtest::TempFolder folder;
    const struct {
        int colorType;
        int bitDepth;
    } kinds[] = {{PNG_COLOR_TYPE_GRAY, 8},
                 {PNG_COLOR_TYPE_GRAY_ALPHA, 16},  // 32 bits per pixel, yet no RGBA
                 {PNG_COLOR_TYPE_PALETTE, 8},
                 {PNG_COLOR_TYPE_RGB, 16},
                 {PNG_COLOR_TYPE_RGBA, 16}};
    for (const auto& kind : kinds) {
        const std::wstring path = folder.path(L"k.png");
        mediatest::WritePng(path, 4, 4, kind.colorType, kind.bitDepth);
        // The kind test accepts these files, as they are real PNGs; only the description refuses
        // them.
        EXPECT_TRUE(ContainerPNG::IsContainerPNGFile(path));
        string message;
        // The path is appended after formatting, so a percent sign in it can't be taken for a
        // placeholder.
        message.format(
            L"Only 8-bit RGB and RGBA PNG pictures are described (colour type %d, bit depth %d): '",
            kind.colorType, kind.bitDepth);
        ExpectFailure<data_exception>([&] { delete ContainerPNG().createVideoMediaStream(path); },
                                      message + path + L"'");
    }
}

TEST(StillImageProbes, DamagedPngFilesAreDataErrors) {
    kyvtest::TempFolder folder;
    const Bytes good = mediatest::WritePng(folder.path(L"good.png"), 16, 16, PNG_COLOR_TYPE_RGB, 8);
    Bytes badCrc = good;
    // The signature takes 8 bytes, the chunk length 4, the type 4 and the IHDR data 13, so the CRC
    // starts at byte 29.
    badCrc[29] ^= 0xFF;  // inside the IHDR chunk's CRC
    Bytes hugeWidth = good;
    // The width is stored in bytes 16 to 19, highest byte first, so 16 becomes 0x7F000010.
    hugeWidth[16] = 0x7F;  // width beyond libpng's limits (and the CRC no longer matches)
    // Ends right after the width, in the middle of the IHDR chunk.
    const Bytes cut(good.begin(), good.begin() + 20);
    for (const Bytes& bytes : {badCrc, hugeWidth, cut}) {
        const std::wstring path = folder.write(L"bad.png", bytes);
        // The damage lies behind the 8-byte signature, so the kind test still says yes. Callers
        // must therefore expect createVideoMediaStream to throw even after it.
        EXPECT_TRUE(ContainerPNG::IsContainerPNGFile(path));
        ExpectFailure<data_exception>([&] { delete ContainerPNG().createVideoMediaStream(path); },
                                      L"'" + path + L"'");
    }
    // The content decides, not the extension: BMP bytes under a .png name are no PNG.
    const std::wstring notPng = folder.write(L"not.png", mediatest::BmpBytes(4, 4, 24));
    EXPECT_FALSE(ContainerPNG::IsContainerPNGFile(notPng));
    ExpectFailure<data_exception>([&] { delete ContainerPNG().createVideoMediaStream(notPng); },
                                  L"Not a readable PNG file '" + notPng + L"'");
}

TEST(StillImageProbes, TiffInBothByteOrders) {
    kyvtest::TempFolder folder;
    // Besides 3 and 4 samples there is a picture with a single one, which is described as TIFF32,
    // not TIFF24.
    const struct {
        uint16_t samples;
        bool bigEndian;
        MediaStreamSubtype subtype;
    } cases[] = {{3, false, kSubtypeTIFF24},
                 {3, true, kSubtypeTIFF24},
                 {4, false, kSubtypeTIFF32},
                 {4, true, kSubtypeTIFF32},
                 {1, false, kSubtypeTIFF32}};
    for (const auto& c : cases) {
        const std::wstring path = folder.path(L"p.tif");
        mediatest::WriteTiff(path, 31, 7, c.samples, c.bigEndian);
        // Checks the test file itself: "II" opens a little-endian TIFF and "MM" a big-endian one,
        // so both orders are really covered.
        EXPECT_EQ(mediatest::ReadFile(path)[0], c.bigEndian ? 'M' : 'I');
        EXPECT_TRUE(ContainerTiff::IsContainerTiffFile(path));
        EXPECT_FALSE(ContainerDng::IsContainerDngFile(path));  // no DNGVersion
        ExpectDescribed(ContainerTiff().createVideoMediaStream(path), c.subtype, 31, 7);
    }
}

TEST(StillImageProbes, TiffWithoutWhatTheProbeNeedsIsRefused) {
    kyvtest::TempFolder folder;
    // Width, length, bits per sample, no compression, photometric grey, strip offset, rows, strip
    // bytes: everything but SamplesPerPixel.
    const std::vector<mediatest::TiffEntry> entries = {{256, 4, 1, 4}, {257, 4, 1, 2},
                                                       {258, 3, 1, 8}, {259, 3, 1, 1},
                                                       {262, 3, 1, 1}, {273, 4, 1, 8 + 2 + 8 * 12 + 4},
                                                       {278, 4, 1, 2}, {279, 4, 1, 8}};
    // The strip offset is 110: 8 bytes of header, 2 for the entry count, 8 entries of 12 and 4 for
    // the next directory. The strip holds 4 x 2 pixels of one byte, hence 8 bytes.
    const std::wstring noSamples = folder.write(L"ns.tif", mediatest::HandMadeTiff(entries, 8));
    EXPECT_TRUE(ContainerTiff::IsContainerTiffFile(noSamples));
    ExpectFailure<data_exception>([&] { delete ContainerTiff().createVideoMediaStream(noSamples); },
                                  L"No SamplesPerPixel in the TIFF file '" + noSamples + L"'");
    // The first four bytes form a valid little-endian header, but the directory offset is
    // 0x7FFFFFFF, far behind the end of this 8-byte file.
    const std::wstring garbage = folder.write(L"g.tif", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    // For TIFF the header alone is not enough: the kind test refuses a file whose directory can't
    // be read.
    EXPECT_FALSE(ContainerTiff::IsContainerTiffFile(garbage));
    ExpectFailure<data_exception>([&] { delete ContainerTiff().createVideoMediaStream(garbage); },
                                  L"'" + garbage + L"'");
}

TEST(StillImageProbes, DngFilesGiveTheirRenderedSize) {
    struct Case {
        const char* name;
        // Alters a default DngImage before it is written. The first case changes nothing and so
        // shows the defaults: a colour filter array of 64 x 48.
        std::function<void(DngImage&)> change;
        MediaStreamSubtype subtype;
        unsigned int width;
        unsigned int height;
    };
    const Case cases[] = {
        {"CFA RGGB", [](DngImage&) {}, kSubtypeDNG24, 64, 48},
        {"CFA turned by 90 degrees", [](DngImage& s) { s.orientation = 6; }, kSubtypeDNG24, 48, 64},
        {"CFA of four colours",
         [](DngImage& s) {
             // Four different colour codes instead of three, so the rendered picture has four
             // channels and becomes DNG32.
             s.cfaPattern = {0, 1, 3, 2};
         },
         kSubtypeDNG32, 64, 48},
        {"LinearRaw RGB",
         [](DngImage& s) {
             // 34892 is LinearRaw, where each pixel already has all its channels. There is no
             // filter pattern to count colours from, so SamplesPerPixel decides: 3 gives DNG24,
             // and 4 in a later case gives DNG32.
             s.photometric = 34892;
             s.samplesPerPixel = 3;
             s.writeCfaTags = false;
         },
         kSubtypeDNG24, 64, 48},
        {"LinearRaw of four channels",
         [](DngImage& s) {
             s.photometric = 34892;
             s.samplesPerPixel = 4;
             s.writeCfaTags = false;
         },
         kSubtypeDNG32, 64, 48},
        {"crop and scale",
         [](DngImage& s) {
             // The crop comes first, then the scale: 60 x 1.5 = 90 wide and 40 x 1 = 40 high. The
             // full 64 x 48 pixels play no part in the result.
             s.defaultCropSize = std::vector<float>{60, 40};
             s.defaultScale = std::vector<float>{1.5f, 1};
         },
         kSubtypeDNG24, 90, 40},
        {"crop and scale, turned",
         [](DngImage& s) {
             s.defaultCropSize = std::vector<float>{60, 40};
             s.defaultScale = std::vector<float>{1.5f, 1};
             // Orientation 6 is a quarter turn and is applied last, so the 90 x 40 of the case
             // before becomes 40 x 90.
             s.orientation = 6;
         },
         kSubtypeDNG24, 40, 90},
        {"scale rounds",
         [](DngImage& s) {
             // 48 x 0.33 is 15.84 and must give 16; cutting off the fraction would give 15. The
             // width is exact: 64 x 0.5 = 32.
             s.defaultScale = std::vector<float>{0.5f, 0.33f};
         },
         kSubtypeDNG24, 32, 16},
        {"raw image in a SubIFD", [](DngImage& s) { s.rawInSubIfd = true; }, kSubtypeDNG24, 64, 48},
        {"backward version by default", [](DngImage& s) { s.dngBackwardVersion.reset(); }, kSubtypeDNG24, 64,
         48},
    };
    kyvtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new DngImage for each case, so that no change carries over to the next one.
        DngImage raw;
        c.change(raw);
        const std::wstring path = folder.path(L"raw.dng");
        mediatest::WriteDng(path, raw);
        EXPECT_TRUE(ContainerDng::IsContainerDngFile(path));
        ExpectDescribed(ContainerDng().createVideoMediaStream(path), c.subtype, c.width, c.height);
    }
}

TEST(StillImageProbes, FilesThatAreNoValidDngAreRefused) {
    struct Case {
        const char* name;
        std::function<void(DngImage&)> change;
        const wchar_t* why;
    };
    const Case cases[] = {
        {"version 0",
         [](DngImage& s) {
             s.dngVersion = {0, 0, 0, 0};
         },
         L"its DNGVersion is 0"},
        {"needs a newer reader",
         [](DngImage& s) {
             s.dngBackwardVersion = Bytes{2, 0, 0, 0};
         },
         L"it needs a reader of DNG version 2"},
        {"no CFA pattern", [](DngImage& s) { s.writeCfaTags = false; },
         L"the CFA image has no CFARepeatPatternDim"},
        {"pattern of the wrong size",
         [](DngImage& s) {
             // Three codes, where the valid patterns of the test above have four.
             s.cfaPattern = {0, 1, 2};
         },
         L"the CFA image has no CFAPattern of CFARepeatPatternDim's size"},
        {"RGB photometric", [](DngImage& s) { s.photometric = 2; },
         L"photometric 2 is neither CFA nor LinearRaw"},
        {"no scale",
         [](DngImage& s) {
             // A scale of 0 makes the width 0 whatever the crop is.
             s.defaultScale = std::vector<float>{0, 1};
         },
         L"the default crop or scale gives no size"},
    };
    kyvtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DngImage raw;
        c.change(raw);
        const std::wstring path = folder.path(L"bad.dng");
        mediatest::WriteDng(path, raw);
        // Unlike the PNG test, this one goes beyond the signature: each of these defects already
        // makes it say no.
        EXPECT_FALSE(ContainerDng::IsContainerDngFile(path));
        ExpectFailure<data_exception>([&] { delete ContainerDng().createVideoMediaStream(path); },
                                      L"Not a valid DNG file '" + path + L"': " + c.why);
    }
    // An ordinary TIFF has the same structure as a DNG; the missing DNGVersion tag is what tells
    // them apart.
    const std::wstring plain = folder.path(L"plain.tif");
    mediatest::WriteTiff(plain, 4, 4, 3, false);
    ExpectFailure<data_exception>([&] { delete ContainerDng().createVideoMediaStream(plain); },
                                  L"Not a valid DNG file '" + plain + L"': it has no DNGVersion");
    // A valid DNG of two channels: accepted by the test, yet outside the subtype table.
    DngImage two;
    two.photometric = 34892;
    two.samplesPerPixel = 2;
    two.writeCfaTags = false;
    const std::wstring path = folder.path(L"two.dng");
    mediatest::WriteDng(path, two);
    EXPECT_TRUE(ContainerDng::IsContainerDngFile(path));
    // The message differs from the "Not a valid DNG file" ones above, since the file is in order
    // and only its channel count can't be expressed.
    ExpectFailure<data_exception>(
        [&] { delete ContainerDng().createVideoMediaStream(path); },
        L"DNG pictures of 2 colour channels are not described (only 3 or 4): '" + path + L"'");
}

TEST(StillImageProbes, NonAsciiPathsOpenTheRightFile) {
    kyvtest::TempFolder folder;
    // Greek letters in the folder and accented Latin ones in the file names, so that a conversion
    // to a narrow Western code page would lose part of the path.
    const std::wstring dir = folder.folder(L"Bilder_\u039a\u03b1\u03c1\u03ad");
    const std::wstring png = dir + L"\\\u00e9t\u00e9.png";
    mediatest::WritePng(png, 5, 6, PNG_COLOR_TYPE_RGBA, 8);
    ExpectDescribed(ContainerPNG().createVideoMediaStream(png), kSubtypePNG32, 5, 6);
    const std::wstring tif = dir + L"\\\u00e9t\u00e9.tif";
    mediatest::WriteTiff(tif, 7, 8, 3, true);
    ExpectDescribed(ContainerTiff().createVideoMediaStream(tif), kSubtypeTIFF24, 7, 8);
    const std::wstring dng = dir + L"\\\u00e9t\u00e9.dng";
    DngImage raw;
    // Orientation 8 is a quarter turn the other way, so 64 x 48 again becomes 48 x 64.
    raw.orientation = 8;
    mediatest::WriteDng(dng, raw);
    ExpectDescribed(ContainerDng().createVideoMediaStream(dng), kSubtypeDNG24, 48, 64);
    const std::wstring bmp = dir + L"\\\u00e9t\u00e9.bmp";
    mediatest::WriteFile(bmp, mediatest::BmpBytes(9, 10, 24));
    ExpectDescribed(ContainerBmp().createVideoMediaStream(bmp), kSubtypeBMP24, 9, 10);
    // The narrowed name would be another file.
    EXPECT_FALSE(mediatest::FileExists(folder.path(L"Bilder_____\\_t_.png")));
}

TEST(StillImageProbes, DpxIsNeverDescribed) {
    // No such file is created: the answer must be false without one, and the description below is
    // a null pointer, not an exception as for the other formats.
    EXPECT_FALSE(ContainerDpx::IsContainerDpxFile(L"any.dpx"));
    EXPECT_EQ(ContainerDpx().createVideoMediaStream(L"any.dpx"), nullptr);
}
