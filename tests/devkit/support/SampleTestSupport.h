// Helpers of the development kit's tests: reference pictures of a stream's options at a zoom,
// one decoder on this thread, the decoding engine fed with samples read from a container, and
// the comparison of a picture with the test pattern.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "devkit/media/ZerovurStream.h"
#include "media/KYVDecoderEx.h"
#include "tests/media/support/EngineTestSupport.h"

namespace samplegentest {

using Picture = std::vector<uint32_t>;
using KYV::devkit::ZerovurStreamFrame;
using KYV::devkit::ZerovurStreamOptions;

// The frames of the options coded for zoom (operations and reference pictures at that zoom).
inline std::vector<ZerovurStreamFrame> FramesAtZoom(ZerovurStreamOptions options, unsigned int zoom) {
    options.zoom = zoom;
    options.references = true;
    return KYV::devkit::MakeZerovurStream(options);
}

// Samples decoded one after another by one decoder set up as the engine sets up its workers.
inline std::vector<Picture> DecodeOnOneDecoder(KYV::VELOMAVideoMediaStream& stream,
                                               const std::vector<std::vector<uint8_t>>& samples) {
    KYV::KYVDecoderEx engine(stream, 1, 1, nullptr);
    return enginetest::DecodeOnThisThread(engine, samples,
                                          [](const std::vector<uint8_t>& sample) -> const std::vector<uint8_t>& {
                                              return sample;
                                          });
}

// Samples (taken over) through an engine of the given workers, as the frame loader feeds it.
inline std::vector<Picture> DecodeWithEngine(KYV::VELOMAVideoMediaStream& stream,
                                             std::vector<std::unique_ptr<KYV::IMediaSample>> samples,
                                             unsigned short workers) {
    KYV::KYVDecoderEx engine(stream, workers, static_cast<unsigned short>(2 * workers), nullptr);
    std::vector<Picture> out;
    for (std::unique_ptr<KYV::IMediaSample>& sample : samples) {
        while (!engine.SetNextSample(*sample)) {
            std::optional<enginetest::Retrieved> r = enginetest::RetrieveOne(engine);
            if (!r) {
                ADD_FAILURE() << "the engine accepts nothing and holds nothing";
                return out;
            }
            out.push_back(std::move(r->picture));
        }
        sample.release();
    }
    while (std::optional<enginetest::Retrieved> r = enginetest::RetrieveOne(engine))
        out.push_back(std::move(r->picture));
    return out;
}

// The largest difference of a colour channel between a decoded picture (at zoom 1) and the pattern
// over the coded picture.
inline int LargestDifference(const Picture& decoded, const Picture& pattern) {
    int worst = 0;
    for (size_t i = 0; i < decoded.size() && i < pattern.size(); ++i)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(static_cast<int>(decoded[i] >> (8 * k) & 0xFF) -
                                             static_cast<int>(pattern[i] >> (8 * k) & 0xFF)));
    return worst;
}

}  // namespace samplegentest
