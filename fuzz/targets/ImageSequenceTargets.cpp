// The image-sequence targets (XML container header; the sequence reader with a header or a still
// image as its first file, probes included), with seeds from the media tests' writers. Both work
// on files of one scratch folder per process.

#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz/driver/FuzzTarget.h"
#include "fuzz/media/MediaFuzzTargets.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/ReaderKinds.h"
#include "tests/media/support/HeaderText.h"
#include "tests/media/support/ImageFiles.h"

namespace {

using KYV::fuzz::Bytes;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The kinds of file, each with the target its row names.
struct KindOfTarget {
    KYV::KYVByteStreamType kind;
    const char* name;
    const char* target;
};
#define KYV_KIND_OF_TARGET(name, number, head, discovered, make, probe, fuzz) {KYV::kByteStream##name, #name, fuzz},
const KindOfTarget kKinds[] = {KYV_READER_KIND_ROWS(KYV_KIND_OF_TARGET)};
#undef KYV_KIND_OF_TARGET

// The seeds, once every kind that discovery tells and whose row names the target has one that
// passes its test of the first bytes: a new kind's row is not fuzzed without a file of its own.
// Throws naming the first kind without one (the run then fails before its first input).
std::vector<Bytes> WithASeedOfEveryKind(const char* target, std::vector<Bytes> seeds) {
    for (const KindOfTarget& k : kKinds) {
        const KYV::ReaderKind* row = KYV::FindReaderKind(k.kind);
        if (std::strcmp(k.target, target) != 0 || row == nullptr || !row->discovered) continue;
        bool seeded = false;
        for (const Bytes& seed : seeds) {
            unsigned char head[KYV::ByteStreamTypeDiscoverer::kDiscoveryLength] = {};
            std::memcpy(head, seed.data(), std::min(seed.size(), sizeof head));
            seeded = seeded || row->head(head);
        }
        if (!seeded)
            throw std::runtime_error(std::string("kind ") + k.name + " is fuzzed by the target " + target +
                                     ", whose seeds hold no file of it (fuzz/targets/ImageSequenceTargets.cpp)");
    }
    return seeds;
}

// A DPX file's head: the reader refuses every DPX file, which is what the fuzzing checks.
Bytes DpxHead() {
    Bytes bytes(2048, 0);
    std::memcpy(bytes.data(), "SDPX", 4);
    return bytes;
}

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
    return WithASeedOfEveryKind("image_sequence", {AsBytes(mediatest::SequenceHeaderXml()),
                                                   AsBytes(mediatest::FractalHeaderXml()),
                                                   mediatest::BmpBytes(8, 2, 24),
                                                   mediatest::PngBytes(4, 2, PNG_COLOR_TYPE_RGBA, 8),
                                                   mediatest::TiffBytes(2, 2, 3, true),
                                                   mediatest::DngBytes(cfa),
                                                   mediatest::DngBytes(linear),
                                                   DpxHead()});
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
