// Whether a picture of the video window is the reference decode of a frame (playback_harness.h's
// ReferenceFrames), as a GoogleTest assertion that names the frame on failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/playback_harness.h"

namespace playertest {

inline ::testing::AssertionResult ShowsReference(TestVideoWindow& window, const KYV::dibsection& picture,
                                                 const std::vector<std::vector<uint8_t>>& reference,
                                                 int zeroBased) {
    GdiFlush();
    const int width =
        static_cast<int>(window.content.video.stream->GetPixelWidth() * window.CurrentZoomScale());
    if (zeroBased < 0 || static_cast<size_t>(zeroBased) >= reference.size())
        return ::testing::AssertionFailure() << "frame " << zeroBased;
    if (SamePixels(picture.pixel_addr(), picture.rowbytes(), picture.width(), picture.height(),
                   reference[static_cast<size_t>(zeroBased)], width))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "picture differs from frame " << zeroBased;
}

}  // namespace playertest
