/*
 * Produces a stream one frame at a time: Next picks a kind from the frame's place in its group,
 * has the random or the pattern encoder code it, and packs the bytes into a sample. State carries
 * what one frame leaves for later ones: the stream position, whether the group has sent a
 * colour-fill code, the pattern frame on show and the reference model's picture. Frames must
 * therefore be drawn in order from one generator. The free functions collect a whole stream, wrap
 * a frame as a media sample and name the kinds.
 */
#include "devkit/media/ZerovurStream.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "devkit/zerovur/PatternEncoder.h"
#include "devkit/zerovur/QTableSource.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/colour_fill_reference.h"

namespace KYV::devkit {

namespace {

// Cuts the kCodedFramePadding bytes off the end of a coded frame, so the packed sample holds the
// coded data alone. An empty frame is returned as it is, since the subtraction would step before
// its start.
std::vector<uint8_t> Unpadded(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return bytes;
    return std::vector<uint8_t>(bytes.begin(), bytes.end() - kCodedFramePadding);
}

// Judges by the recorded operations, not the coded bytes, so the encoders must list each fill in
// ops for the key-frame check in Next to work.
bool UsesColourFillMethods(const ZerovurEncodedFrame& f) {
    return std::any_of(f.ops.begin(), f.ops.end(),
                       [](const ZerovurOp& op) { return op.kind == ZerovurOpKind::ColourFill; });
}

}  // namespace

struct ZerovurStreamGenerator::State {
    // Both random sources derive from the one seed, so equal options give an equal stream.
    State(const ZerovurGeometry& g, uint32_t seed) : encoder(g, seed), rng(seed ^ 0x5bd1e995u) {}

    ZerovurEncoder encoder;
    std::mt19937 rng;  // kinds and Qbits, apart from the encoder's own draws
    unsigned int index = 0;
    // Set to 0 at a key frame and raised after each frame, so the first frame after a key frame
    // sees 1.
    unsigned int positionInGroup = 0;
    bool codeInGroup = false;  // a frame of the current group carried a colour-fill code
    // The q vector tables of a decoding context, for the reference model and the pattern coder.
    std::unique_ptr<QTableSource> tableSource;
    ZerovurQTables tables;
    std::vector<uint32_t> model;  // the reference model's picture (with references on)
    // Test-pattern content.
    std::unique_ptr<TestPattern> pattern;
    std::unique_ptr<PatternEncoder> patternEncoder;
    unsigned int shownIndex = 0;  // the pattern frame that the picture shows now
};

// The geometry is the native size times the starting zoom: 64x48 with blocks of 16 at zoom 2
// becomes 128x96 with blocks of 32. The checks below throw before the tables and the pattern coder
// are built.
ZerovurStreamGenerator::ZerovurStreamGenerator(const ZerovurStreamOptions& options)
    : m_options(options),
      m_geometry{static_cast<int>(options.width * options.zoom),
                 static_cast<int>(options.height * options.zoom),
                 static_cast<int>(options.blockWidth * options.zoom), static_cast<int>(options.zoom)} {
    // Next takes the frame index modulo this interval, so 0 would divide by zero.
    if (options.keyFrameInterval == 0) throw std::invalid_argument("key-frame interval 0");
    m_state = std::make_unique<State>(m_geometry, options.seed);
    const bool pattern = options.content == ZerovurContent::TestPattern;
    // Uses the largest zoom offered, not the starting one. A block width of 16 with maxZoom 0
    // gives 16 * 2 = 32 and is refused, while 8 gives 16 and passes.
    if (pattern && options.blockWidth * MaxZoom() > 16)
        throw std::invalid_argument(
            "test-pattern frames need a block width times the largest zoom of 16 at most");
    // The pattern coder needs the tables even when no reference pictures are asked for. The model
    // starts as an all-zero picture of the zoomed size.
    if (options.references || pattern) {
        m_state->tableSource = std::make_unique<QTableSource>(m_geometry);
        m_state->tables = m_state->tableSource->Tables();
        m_state->model.assign(static_cast<size_t>(m_geometry.width) * static_cast<size_t>(m_geometry.height),
                              0);
    }
    // The pattern is drawn at the native size, while the coder gets the zoomed geometry and scales
    // its operations itself.
    if (pattern) {
        m_state->pattern =
            std::make_unique<TestPattern>(static_cast<int>(options.width), static_cast<int>(options.height),
                                          static_cast<int>(DisplayWidth()), static_cast<int>(DisplayHeight()),
                                          options.frameCount, options.seed);
        m_state->patternEncoder =
            std::make_unique<PatternEncoder>(m_geometry, m_state->tables, options.tolerance, options.rememberBlocks);
    }
}

unsigned int ZerovurStreamGenerator::DisplayWidth() const {
    return m_options.displayWidth != 0 ? m_options.displayWidth : m_options.width;
}

unsigned int ZerovurStreamGenerator::DisplayHeight() const {
    return m_options.displayHeight != 0 ? m_options.displayHeight : m_options.height;
}

// With maxZoom 0 and zoom 1 the result is 2, and with maxZoom 1 and zoom 4 it is 4: the starting
// zoom is always among the levels offered.
unsigned int MaxZoomOf(const ZerovurStreamOptions& options) {
    if (options.maxZoom == 1 && options.zoom == 1) return 1;
    return std::max({2u, options.zoom, options.maxZoom});
}

unsigned int ZerovurStreamGenerator::MaxZoom() const { return MaxZoomOf(m_options); }

const TestPattern* ZerovurStreamGenerator::Pattern() const { return m_state->pattern.get(); }

// Turns a kind into the random encoder's options. A colour-fill code may be reused only once
// codeInGroup is set, which keeps the group decodable from its key frame.
ZerovurEncodedFrame ZerovurStreamGenerator::EncodeRandom(ZerovurFrameKind kind) {
    State& s = *m_state;
    ZerovurFrameOptions o;
    // The draw comes before the switch, so with qbits at -1 each kind takes this one number from
    // rng, a repeated frame included.
    o.qbits = m_options.qbits >= 0 ? m_options.qbits : static_cast<int>(s.rng() % 17);
    switch (kind) {
        case ZerovurFrameKind::Key:
            o.frameType = 1;
            // Weight 0 keeps out the two methods that copy through an earlier code; Next throws if
            // a key frame contains a fill.
            o.methodWeight[3] = o.methodWeight[7] = 0;
            o.reuseColourFillCode = false;
            break;
        case ZerovurFrameKind::Predicted:
            o.frameType = 0;
            o.cfEntries = 1 + static_cast<int>(s.rng() % 30);
            break;
        case ZerovurFrameKind::PredictedNoCode:
            o.frameType = 0;
            o.cfEntries = 0;
            o.reuseColourFillCode = s.codeInGroup;
            break;
        case ZerovurFrameKind::Fresh:
            o.frameType = 1;
            o.reuseColourFillCode = s.codeInGroup;
            break;
        case ZerovurFrameKind::Repeated:
            o.frameType = 2;
            break;
    }
    return s.encoder.Encode(o);
}

ZerovurEncodedFrame ZerovurStreamGenerator::EncodePattern(ZerovurFrameKind kind) {
    State& s = *m_state;
    PatternEncoder& coder = *s.patternEncoder;
    // Returns before shownIndex changes, because a repeat leaves the old picture on show. If frame
    // 4 is coded and 5 repeated, frame 6 takes its motion from frame 4.
    if (kind == ZerovurFrameKind::Repeated) return coder.EncodeRepeated();
    const std::vector<uint32_t> target = s.pattern->Picture(s.index);
    const PatternPoint shown = s.pattern->BlockPosition(s.shownIndex);
    const PatternPoint now = s.pattern->BlockPosition(s.index);
    // The vector leads from the block's new place back to where the shown picture has it: a block
    // that went from x = 10 to x = 14 gives dx = -4.
    const std::vector<CfVector> motion{CfVector{shown.x - now.x, shown.y - now.y}};
    s.shownIndex = s.index;
    switch (kind) {
        case ZerovurFrameKind::Key:
            return coder.EncodeKey(target);
        case ZerovurFrameKind::Predicted:
            return coder.EncodePredicted(target, motion, true);
        case ZerovurFrameKind::PredictedNoCode:
            return coder.EncodePredicted(target, motion, false);
        case ZerovurFrameKind::Fresh:
            // Copies through the last code only when a frame of this group sent one: a seek to the
            // group's key frame must find every frame after it decodable.
            return s.codeInGroup && !m_options.independentType1 ? coder.EncodeFresh(target, motion)
                                                                : coder.EncodeKey(target);
        case ZerovurFrameKind::Repeated:
            break;
    }
    return coder.EncodeRepeated();
}

// Defined here because the unique_ptr can delete State only where that type is complete.
ZerovurStreamGenerator::~ZerovurStreamGenerator() = default;

bool ZerovurStreamGenerator::Done() const { return m_state->index >= m_options.frameCount; }

// Chooses the kind, encodes, checks the key-frame rule, packs the sample and then steps the
// reference model. It does not ask Done itself, so callers do that first.
ZerovurStreamFrame ZerovurStreamGenerator::Next() {
    State& s = *m_state;
    ZerovurStreamFrame frame;
    frame.index = s.index;
    // Index 0 is a key frame for any interval, so positionInGroup is at least 1 when the pattern
    // lookup below subtracts 1.
    frame.keyFrame = s.index % m_options.keyFrameInterval == 0;
    if (frame.keyFrame) {
        frame.kind = ZerovurFrameKind::Key;
        s.positionInGroup = 0;
        s.codeInGroup = false;
    } else if (!m_options.groupPattern.empty()) {
        // The list starts over after each key frame. With P, P, R and an interval of 8, the seven
        // frames between key frames are P P R P P R P.
        frame.kind = m_options.groupPattern[(s.positionInGroup - 1) % m_options.groupPattern.size()];
    } else {
        std::discrete_distribution<int> pick({static_cast<double>(m_options.weightPredicted),
                                              static_cast<double>(m_options.weightPredictedNoCode),
                                              static_cast<double>(m_options.weightFresh),
                                              static_cast<double>(m_options.weightRepeated)});
        // The order must match the weights above, since the drawn number indexes this table.
        static const ZerovurFrameKind kKinds[] = {ZerovurFrameKind::Predicted,
                                                  ZerovurFrameKind::PredictedNoCode, ZerovurFrameKind::Fresh,
                                                  ZerovurFrameKind::Repeated};
        frame.kind = kKinds[pick(s.rng)];
    }
    // A Key entry in groupPattern becomes Fresh, so the kind Key appears only where the interval
    // puts it.
    if (!frame.keyFrame && frame.kind == ZerovurFrameKind::Key) frame.kind = ZerovurFrameKind::Fresh;

    const ZerovurEncodedFrame f = m_options.content == ZerovurContent::TestPattern ? EncodePattern(frame.kind)
                                                                                   : EncodeRandom(frame.kind);
    frame.frameType = f.frameType;
    frame.usesColourFillMethods = UsesColourFillMethods(f);
    // Such a frame keeps its kind, and the group's position and code flag run on; only the
    // sample's key-frame flag changes.
    if (m_options.independentType1 && f.frameType == 1) frame.keyFrame = true;
    if (frame.keyFrame && frame.usesColourFillMethods)
        throw std::logic_error("a key frame would depend on an earlier frame");
    // Set after encoding, so a code counts for the frames after this one and not for the frame
    // that sends it.
    if (f.hasColourFillCode) s.codeInGroup = true;
    frame.sample = BuildEncodedFrame(Unpadded(f.bytes), f.frameType, m_options.packing);

    if (m_options.references) {
        const CfGeometry cg{m_geometry.width, m_geometry.height, m_geometry.blockWidth, m_geometry.zoom};
        // The model builds the starting picture from the last one and reads the coded bytes from
        // the second on. A frame without bytes passes null.
        CfReferenceResult start =
            ReferenceColourFill(cg, s.model, f.frameType, f.bytes.empty() ? nullptr : f.bytes.data() + 1);
        if (start.result != 0) throw std::logic_error("the reference model refused a frame of the encoder");
        if (f.frameType != 2)
            ZerovurApplyOps(m_geometry, s.tables, f.qbits, 0xFF, true, s.model, start.next, f.ops);
        // The operations above read the old model while they write start.next, so the move has to
        // come after them.
        s.model = std::move(start.next);
        frame.reference = s.model;
    }
    ++s.index;
    ++s.positionInGroup;
    return frame;
}

std::vector<unsigned char> ZerovurStreamGenerator::CodecPrivateData() const {
    std::vector<unsigned char> bytes;
    // Without zoom levels, the flag and both zoom values go into the record as 0.
    const bool zoomLevels = MaxZoom() > 1;
    // The record is wanted only as bytes, so the object that the factory returns is deleted at
    // once.
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(
        bytes, 24, m_options.blockWidth, m_options.minBlockWidth, zoomLevels ? 1 : 0,
        zoomLevels ? MaxZoom() : 0, zoomLevels ? m_options.zoom : 0, 1, 1, 0, 0);
    return bytes;
}

std::unique_ptr<VELOMAVideoMediaStream> ZerovurStreamGenerator::MakeStream() const {
    return std::make_unique<VELOMAVideoMediaStream>(
        1, kSubtypeFourCC, m_options.frameCount, m_options.rate, DisplayWidth(), DisplayHeight(),
        m_options.width, m_options.height, 0, 0, 1, 1, kVideoInterlaceModeProgressive, CodecPrivateData(),
        KYV2_Payload_FOURCC_CODE);
}

std::vector<ZerovurStreamFrame> MakeZerovurStream(const ZerovurStreamOptions& options) {
    ZerovurStreamGenerator generator(options);
    std::vector<ZerovurStreamFrame> frames;
    frames.reserve(options.frameCount);
    while (!generator.Done()) frames.push_back(generator.Next());
    return frames;
}

BaseMediaSample* MakeZerovurSample(const ZerovurStreamFrame& frame, Ratio<unsigned int> rate) {
    // Rate numerator 0 gives zero durations, as the media model does. The time is computed from
    // the index, not as a sum of rounded durations, so 60 frames at 60 per second start at 1 s.
    const unsigned long long duration =
        rate.Numerator() == 0 ? 0 : 1000000000ULL * rate.Denominator() / rate.Numerator();
    // The product is taken in 128 bits: at 30000/1001 it passes 64 bits after about 18 million
    // frames. There index 3 starts at 100100000 ns, while three rounded durations of 33366666 add
    // up to 100099998.
    const unsigned long long time =
        rate.Numerator() == 0 ? 0
                              : static_cast<unsigned long long>(
                                    static_cast<unsigned __int128>(1000000000ULL * rate.Denominator()) *
                                    frame.index / rate.Numerator());
    // The caller owns the new sample. The cast only fits the constructor's parameter, as copy mode
    // gives the sample bytes of its own.
    return new BaseMediaSample(Time(time), Time(duration), frame.index + 1ULL, frame.keyFrame,
                               static_cast<unsigned int>(frame.sample.size()),
                               const_cast<unsigned char*>(frame.sample.data()), kCopyModeCopied);
}

const char* ZerovurFrameKindName(ZerovurFrameKind kind) {
    switch (kind) {
        case ZerovurFrameKind::Key:
            return "Key";
        case ZerovurFrameKind::Predicted:
            return "Predicted";
        case ZerovurFrameKind::PredictedNoCode:
            return "PredictedNoCode";
        case ZerovurFrameKind::Fresh:
            return "Fresh";
        case ZerovurFrameKind::Repeated:
            return "Repeated";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace KYV::devkit
