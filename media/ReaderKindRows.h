// The kinds of file the media layer reads, one row each. A new reader of outside data is a row
// here beside its reader: the kind's enumerator and stored number (ByteStreamTypeDiscoverer.h),
// discovery's order of tests, the container factory's maker, the image-sequence reader's probe of
// a still image, the fuzz target that must read the kind and the tests over every row all follow
// from it (docs/ARCHITECTURE.md, "A reader of outside data").
//
// X(name, number, head, discovered, make, probe, fuzz):
//   name        the enumerator is kByteStream<name>
//   number      stored (saved statistics, the player's account of its file): never renumbered and
//               never reused; 0 (unknown) and 4 (given once, refused) have no row
//   head        the test of the first 100 bytes: a ByteStreamTypeDiscoverer static, or a static of
//               the kind's own class (declared with it, defined in the reader's own file);
//               discovery tries the rows' tests in this order, so a test that another kind's bytes
//               also pass comes after it
//   discovered  false for a kind only its probe tells apart (a DNG begins as a TIFF)
//   make        the container factory's maker (media/ReaderKinds.cpp)
//   probe       a still image's stream from the first file of a sequence (media/ReaderKinds.cpp),
//               or nullptr for a kind that is not a still image
//   fuzz        the name of the fuzz driver's target that reads files of the kind
// The rows name their functions as tokens only: they are resolved where the rows are expanded.
#pragma once

#define KYV_READER_KIND_ROWS(X)                                                                             \
    X(LegacyHWO, 1, IsLegacyHWOByteStream, true, &HWOContainerReader::Create, nullptr, "hwo")               \
    X(MKV, 2, IsMKVByteStream, true, &MKVContainerReader::Create, nullptr, "mkv")                           \
    X(XMLHeader, 5, IsContainerXMLHeaderFile, true, &FragmentedContainerReader::Create<kByteStreamXMLHeader>, \
      nullptr, "xml_header")                                                                                \
    X(BMP, 6, IsBitmapByteStream, true, &FragmentedContainerReader::Create<kByteStreamBMP>,                  \
      &ProbeStill<ContainerBmp>, "image_sequence")                                                          \
    X(WAVE, 3, IsWaveByteStream, true, &HWOContainerReader::Create, nullptr, "wave")                        \
    X(TIFF, 7, IsTiffByteStream, true, &FragmentedContainerReader::Create<kByteStreamTIFF>, &ProbeTiffOrDng, \
      "image_sequence")                                                                                     \
    X(DNG, 8, IsTiffByteStream, false, &FragmentedContainerReader::Create<kByteStreamDNG>,                   \
      &ProbeStill<ContainerDng>, "image_sequence")                                                          \
    X(DPX, 9, IsDpxByteStream, true, &FragmentedContainerReader::Create<kByteStreamDPX>,                     \
      &ProbeStill<ContainerDpx>, "image_sequence")                                                          \
    X(PNG, 10, IsPngByteStream, true, &FragmentedContainerReader::Create<kByteStreamPNG>,                    \
      &ProbeStill<ContainerPNG>, "image_sequence")
