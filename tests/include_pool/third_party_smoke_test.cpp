// One check per third-party library: each is linked and does real work, so a
// broken dependency recipe fails here before anything depends on it.
#include <gtest/gtest.h>

#include <lz4.h>
#include <png.h>
#include <pugixml.hpp>
#include <tiffio.h>
#include <xxhash.h>
#include <zlib.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

// The length argument of compress2 and uncompress goes both ways: it holds the buffer's capacity
// on entry and the bytes written on return. compressBound gives the worst case, so the packed
// buffer cannot be too small, and a run of 1000 equal letters must come out shorter than it went
// in.
TEST(ThirdParty, ZlibRoundTrip) {
  const std::string text(1000, 'k');
  uLongf packedSize = compressBound(text.size());
  std::vector<Bytef> packed(packedSize);
  ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
  EXPECT_LT(packedSize, text.size());
  std::string back(text.size(), '\0');
  uLongf backSize = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packedSize), Z_OK);
  EXPECT_EQ(back, text);
}

// LZ4 reports through its return value: 0 for a failed compression, a negative number for
// malformed input to the decoder. The decoder needs the exact packed length n, not the capacity of
// the vector, and must return all 1007 bytes (500 + 7 + 500).
TEST(ThirdParty, Lz4RoundTrip) {
  const std::string text = std::string(500, 'a') + "fractal" + std::string(500, 'b');
  std::vector<char> packed(LZ4_compressBound(static_cast<int>(text.size())));
  const int n = LZ4_compress_default(text.data(), packed.data(), static_cast<int>(text.size()), static_cast<int>(packed.size()));
  ASSERT_GT(n, 0);
  std::string back(text.size(), '\0');
  EXPECT_EQ(LZ4_decompress_safe(packed.data(), back.data(), n, static_cast<int>(back.size())), static_cast<int>(text.size()));
  EXPECT_EQ(back, text);
}

TEST(ThirdParty, XxHash32KnownValue) {
  // XXH32 of the empty input with seed 0 is a published constant.
  EXPECT_EQ(XXH32("", 0, 0), 0x02CC5D05u);
}

// png_sig_cmp returns 0 for a match, as memcmp does. Creating the read struct also compares the
// version string of the header with that of the linked library, and gives null if the two do not
// fit.
TEST(ThirdParty, PngSignature) {
  const png_byte sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(png_sig_cmp(sig, 0, 8), 0);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  ASSERT_NE(png, nullptr);
  png_destroy_read_struct(&png, nullptr, nullptr);
}

TEST(ThirdParty, TiffWriteAndRead) {
  wchar_t dir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  wchar_t path[MAX_PATH];
  // With 0 as its number GetTempFileNameW picks a free name and creates the empty file, which the
  // "w" below then overwrites.
  ASSERT_NE(GetTempFileNameW(dir, L"tif", 0, path), 0u);
  TIFF* out = TIFFOpenW(path, "w");
  ASSERT_NE(out, nullptr);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 3);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // Deflate makes libtiff go through its zlib codec, so a build without that codec fails here.
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // One row is 3 pixels of 1 sample of 8 bits, hence 3 bytes; the tags must be set before the
  // first row is written.
  unsigned char row[3] = {1, 2, 3};
  ASSERT_EQ(TIFFWriteScanline(out, row, 0, 0), 1);
  ASSERT_EQ(TIFFWriteScanline(out, row, 1, 0), 1);
  // Closing writes the directory with the tags, so it has to come before the file is opened again.
  TIFFClose(out);

  TIFF* in = TIFFOpenW(path, "r");
  ASSERT_NE(in, nullptr);
  uint32_t width = 0, height = 0;
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height), 1);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  TIFFClose(in);
  DeleteFileW(path);
}

// Wide literals compile only against a pugixml built in its wide character mode.
TEST(ThirdParty, PugixmlWideDom) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(L"<seq first=\"7\"><frame>\u00e9</frame></seq>"));
  EXPECT_EQ(doc.child(L"seq").attribute(L"first").as_int(), 7);
  EXPECT_EQ(std::wstring(doc.child(L"seq").child(L"frame").text().get()), L"\u00e9");
}

// In a picture of one colour, interpolation and blur give that colour again whatever their
// weights, so the expected pixel needs no tolerance.
TEST(ThirdParty, OpenCvResizeAndBlur) {
  cv::Mat src(4, 4, CV_8UC3, cv::Scalar(10, 20, 30));
  cv::Mat big;
  cv::resize(src, big, cv::Size(8, 8), 0, 0, cv::INTER_LINEAR);
  EXPECT_EQ(big.cols, 8);
  cv::Mat blurred;
  cv::GaussianBlur(big, blurred, cv::Size(3, 3), 0);
  EXPECT_EQ(blurred.at<cv::Vec3b>(4, 4), cv::Vec3b(10, 20, 30));
}
