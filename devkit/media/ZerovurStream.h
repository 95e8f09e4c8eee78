// Streams of the fractal codec: frames packed as encoded samples with key-frame flags, the codec
// private data record and the stream description that go with them, and, on request, the
// reference model's picture of every frame. The frames are random ones of the test encoder (the
// engine's tests and benchmarks) or the moving test pattern (the sample videos, which the sample
// generator writes into containers).
//
// Groups of pictures are closed: a key frame is a type-1 frame that uses nothing of an earlier
// frame (no methods 3 and 7), and no frame after it uses anything from before it (a frame reuses a
// colour-fill code only when a frame of its own group carried one), so decoding can start at any
// key frame, and each group can go to another decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "devkit/zerovur/TestPattern.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/encoded_frame_builder.h"
#include "media/MediaSample.h"
#include "media/Ratio.h"
#include "media/VideoMediaStream.h"

namespace KYV::devkit {

enum class ZerovurContent {
    Random,       // random frames of the test encoder, decodable at the coded zoom only
    TestPattern,  // the moving test pattern, decodable at every zoom level the stream offers
};

// What a frame after the key frame of its group is.
enum class ZerovurFrameKind {
    Key,              // type 1, independent (only at the start of a group)
    Predicted,        // type 0 with a colour-fill code of its own
    PredictedNoCode,  // type 0 with an empty colour-fill header
    Fresh,            // type 1, not a key frame: may use methods 3 and 7 with the group's last code
    Repeated,         // type 2
};

struct ZerovurStreamOptions {
    ZerovurContent content = ZerovurContent::Random;
    unsigned int width = 64;  // pixels at zoom 1 (the stream's pixel size)
    unsigned int height = 48;
    unsigned int displayWidth = 0;  // 0: the pixel size; less crops the right and bottom
    unsigned int displayHeight = 0;
    unsigned int blockWidth = 16;  // largest block at zoom 1
    unsigned int minBlockWidth = 4;
    // The zoom the operations and reference pictures are given for and the stream's starting level
    // (a power of 2). Test-pattern frames are the same bytes at every zoom.
    unsigned int zoom = 1;
    // The largest zoom level the record offers: 0 gives max(2, zoom); 1 (with zoom 1) clears the
    // record's zoom flag. Test-pattern frames need blockWidth * maxZoom <= 16.
    unsigned int maxZoom = 0;
    int tolerance = 3;  // test pattern: how far a pixel may stay from the pattern
    // Every type-1 frame uses nothing of an earlier frame and is a key frame (test pattern): a
    // legacy HWO stream marks every type-1 frame as one.
    bool independentType1 = false;
    unsigned int frameCount = 24;
    unsigned int keyFrameInterval = 8;  // frame i is a key frame when i % interval == 0
    uint32_t seed = 1;
    Packing packing = Packing::Lz4Type1;
    Ratio<unsigned int> rate{25, 1};
    // Kinds of the frames after each key frame, in turn; empty: drawn at random by the weights.
    std::vector<ZerovurFrameKind> groupPattern;
    int weightPredicted = 3;
    int weightPredictedNoCode = 1;
    int weightFresh = 2;
    int weightRepeated = 1;
    int qbits = -1;  // the frames' Qbits byte; -1 draws 0 to 16 per frame
    // Test pattern: a block met again is coded as before, not searched afresh (the same bytes;
    // off only to compare with the search).
    bool rememberBlocks = true;
    bool references = false;
};

// The largest zoom level a stream of these options offers (1 when it has no zoom levels).
unsigned int MaxZoomOf(const ZerovurStreamOptions& options);

struct ZerovurStreamFrame {
    unsigned int index = 0;  // from 0; the sample number is index + 1
    ZerovurFrameKind kind = ZerovurFrameKind::Key;
    int frameType = 1;  // coded type: 0, 1 or 2
    bool keyFrame = false;
    bool usesColourFillMethods = false;  // methods 3 or 7 in the fractal section
    std::vector<uint8_t> sample;         // the encoded frame: display flag, types, payload
    std::vector<uint32_t> reference;     // the reference picture, zoomed (with references on)
};

class ZerovurStreamGenerator {
public:
    explicit ZerovurStreamGenerator(const ZerovurStreamOptions& options);
    ~ZerovurStreamGenerator();
    ZerovurStreamGenerator(const ZerovurStreamGenerator&) = delete;
    ZerovurStreamGenerator& operator=(const ZerovurStreamGenerator&) = delete;

    bool Done() const;
    // The next frame, in stream order.
    ZerovurStreamFrame Next();

    const ZerovurStreamOptions& Options() const { return m_options; }
    // The geometry of a decoded frame (at the coded zoom).
    const ZerovurGeometry& Geometry() const { return m_geometry; }
    // A version-2 record: the block widths and the zoom levels up to the largest offered.
    std::vector<unsigned char> CodecPrivateData() const;
    // The largest zoom level the record offers (1 when it has no zoom levels).
    unsigned int MaxZoom() const;
    // The test pattern (test-pattern content only, else null).
    const TestPattern* Pattern() const;
    // The stream as a container describes it (identifier 1), at the coded zoom.
    std::unique_ptr<VELOMAVideoMediaStream> MakeStream() const;

private:
    struct State;
    unsigned int DisplayWidth() const;
    unsigned int DisplayHeight() const;
    ZerovurEncodedFrame EncodeRandom(ZerovurFrameKind kind);
    ZerovurEncodedFrame EncodePattern(ZerovurFrameKind kind);

    ZerovurStreamOptions m_options;
    ZerovurGeometry m_geometry;
    std::unique_ptr<State> m_state;
};

// Every frame of a stream.
std::vector<ZerovurStreamFrame> MakeZerovurStream(const ZerovurStreamOptions& options);

// A new encoded sample with a copy of the frame's bytes (copy mode 1), the number index + 1, its
// time (index / rate, in whole nanoseconds rounded down) and duration (1 / rate) at rate, and the
// key-frame flag.
BaseMediaSample* MakeZerovurSample(const ZerovurStreamFrame& frame, Ratio<unsigned int> rate);

const char* ZerovurFrameKindName(ZerovurFrameKind kind);

}  // namespace KYV::devkit
