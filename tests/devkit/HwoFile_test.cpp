// The legacy HWO header of a stream written with given options, as the sample writer and the
// player tests' fixtures both write it: the bytes by hand, and what the header cannot hold.
#include <gtest/gtest.h>

#include <stdexcept>

#include "devkit/media/HwoFile.h"

using namespace KYV::devkit;

namespace {

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(HwoFile, TheHeaderOfAStreamHoldsItsOptions) {
    ZerovurStreamOptions o;
    o.rate = {30000, 1001};
    o.width = 640;
    o.height = 368;
    o.displayHeight = 360;  // the display width is the coded one
    o.blockWidth = 8;
    o.minBlockWidth = 2;
    o.frameCount = 90;
    o.zoom = 1;  // levels 1 and 2 starting at 1: the word 1
    const Bytes b = HwoHeaderBytes(HwoHeaderOf(o), 0);
    ASSERT_EQ(b.size(), 72u);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[20] | b[21] << 8, 30000);
    EXPECT_EQ(b[22] | b[23] << 8, 1001);
    const uint32_t words[] = {640, 368, 640, 360, 0, 0, 24, 90, 8, 2, 1, 1};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Le32(b, 24 + 4 * i), words[i]) << "word at " << 24 + 4 * i;

    o.zoom = 4;  // levels up to 4 starting there: the word 4
    EXPECT_EQ(HwoHeaderOf(o).zoom, 4u);
}

TEST(HwoFile, WhatTheHeaderCannotHoldIsRefused) {
    ZerovurStreamOptions rate;
    rate.rate = {65536, 1};
    EXPECT_THROW(HwoHeaderOf(rate), std::invalid_argument);
    ZerovurStreamOptions levels;
    levels.zoom = 1;
    levels.maxZoom = 4;  // levels 1 to 4 starting at 1: no word names them
    EXPECT_THROW(HwoHeaderOf(levels), std::invalid_argument);
}
