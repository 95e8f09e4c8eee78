// The image-sequence targets (XML container header; the sequence reader with a header or a still
// image as its first file, probes included), with seeds from the media tests' writers. Both work
// on files of one scratch folder per process.

#include <png.h>

#include "fuzz/driver/FuzzTarget.h"
#include "fuzz/media/MediaFuzzTargets.h"
#include "tests/media/support/HeaderText.h"
#include "tests/media/support/ImageFiles.h"

namespace {

using KYV::fuzz::Bytes;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::vector<Bytes> HeaderSeeds() {
    return {AsBytes(mediatest::FractalHeaderXml()), AsBytes(mediatest::SequenceHeaderXml())};
}

std::vector<Bytes> SequenceSeeds() {
    mediatest::DngImage cfa;
    cfa.width = 4;
    cfa.height = 2;
    cfa.orientation = 6;
    cfa.defaultScale = std::vector<float>{1.5f, 1};
    mediatest::DngImage linear = cfa;
    linear.photometric = 34892;
    linear.samplesPerPixel = 3;
    linear.writeCfaTags = false;
    linear.rawInSubIfd = true;
    return {AsBytes(mediatest::SequenceHeaderXml()),
            AsBytes(mediatest::FractalHeaderXml()),
            mediatest::BmpBytes(8, 2, 24),
            mediatest::PngBytes(4, 2, PNG_COLOR_TYPE_RGBA, 8),
            mediatest::TiffBytes(2, 2, 3, true),
            mediatest::DngBytes(cfa),
            mediatest::DngBytes(linear)};
}

template <int (*Target)(const unsigned char*, size_t)>
void Run(const uint8_t* data, size_t size) {
    Target(data, size);
}

// Every input is written to a file and opened by name several times: a few thousand inputs keep
// a brief run short under Wine.
KYV_FUZZ_TARGET(xml_header, "XML container header: read, written again and read back",
                Run<KYV::FuzzContainerXMLHeader>, HeaderSeeds, 1500, false);
KYV_FUZZ_TARGET(image_sequence, "image sequences through the container factory, and the still-image probes",
                Run<KYV::FuzzImageSequence>, SequenceSeeds, 1000, false);

}  // namespace
