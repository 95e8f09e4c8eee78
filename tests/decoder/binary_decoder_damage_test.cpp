// Damaged encoded frames give decoder exceptions, never a crash or a hang.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decoder/BinaryDecoder.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/coded_frame.h"
#include "support/decoder_context.h"
#include "support/dump_file.h"
#include "devkit/zerovur/encoded_frame_builder.h"

namespace {

using namespace KYV::test;
using namespace KYV::devkit;
using Bytes = std::vector<uint8_t>;

// Packs one coded frame in several ways, spoils the packed bytes and checks how the decoder
// reports the damage. Damages() pairs each way of spoiling with a packing and an expected outcome;
// the tests that walk this table first check that the frame decodes undamaged, then spoil it and
// decode again. DecodeDamaged() and CodeOfDamaged() put the same bytes through the throwing and
// the code-returning decode, which must agree on failure. Each call sets up its own decoder and
// decodes a plain frame first, so no decoder state passes from one damaged frame to the next.
const ZerovurGeometry kGeometry{64, 48, 16, 1};

// Zoom 0 as the engine leaves it for streams at their own size.
Init_decode_info_typeEX Record() {
    return MakeInitInfo(kGeometry.width, kGeometry.height, kGeometry.blockWidth, 0);
}

// A coded frame of type 0 with a colour-fill code and a busy fractal section.
Bytes GoodCoded() {
    ZerovurEncoder encoder(kGeometry, 5);
    ZerovurFrameOptions o;
    o.frameType = 0;
    o.cfEntries = 12;
    o.codedPercent = 90;
    const ZerovurEncodedFrame f = encoder.Encode(o);
    // The encoder's trailing padding is dropped, so that cutting a stored frame removes coded data
    // and not spare bytes.
    return Bytes(f.bytes.begin(), f.bytes.end() - kCodedFramePadding);
}

// ThrowsOrDecodes sets no expectation in the table test: there it is enough that the decode
// returns or throws a decoder exception.
enum class Outcome { Throws, ThrowsOrDecodes, Decodes };

struct Damage {
    const char* name;
    Packing packing;
    std::function<void(Bytes&)> spoil;  // applied to the whole encoded frame
    Outcome outcome;
};

// Writes the lowest byte first: 0x7FFFFFFF becomes FF FF FF 7F. The range is not checked, so f
// must hold at least at + 4 bytes.
void SetLe32(Bytes& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets inside the encoded frame: 2 header bytes, then the payload.
constexpr size_t kLz4SizeWord = 2 + 7;
// The field is eight bytes long, payload offsets 5 to 12, so the deflate stream starts at payload
// offset 13.
constexpr size_t kDeflateSizeField = 2 + 5;

std::vector<Damage> Damages() {
    std::vector<Damage> d;
    for (Packing p : {Packing::Lz4Type1, Packing::Lz4Type2, Packing::Lz4StoredBlock, Packing::Deflate}) {
        d.push_back({"truncated to half", p, [](Bytes& f) { f.resize(f.size() / 2); }, Outcome::Throws});
        d.push_back({"truncated by one byte", p, [](Bytes& f) { f.resize(f.size() - 9); }, Outcome::Throws});
        // Indices 0 to 7 remain: the LZ4 size word at 9 is gone, and only the first byte of the
        // deflate size field is left.
        d.push_back({"payload header only", p, [](Bytes& f) { f.resize(2 + 6); }, Outcome::Throws});
    }
    for (Packing p : {Packing::Lz4Type1, Packing::Lz4Type2}) {
        d.push_back(
            {"huge block size", p, [](Bytes& f) { SetLe32(f, kLz4SizeWord, 0x7FFFFFFF); }, Outcome::Throws});
        // The block starts at index 13, after the size word, so claiming the whole frame's size
        // overruns by 13 bytes: a frame of 100 has 87 left.
        d.push_back({"block size past the sample", p,
                     [](Bytes& f) { SetLe32(f, kLz4SizeWord, static_cast<uint32_t>(f.size())); },
                     Outcome::Throws});
        d.push_back({"block cut after its first sequences", p,
                     [](Bytes& f) {
                         // Size word and frame length agree here (9 block bytes, 22 in all), so
                         // the error has to show in the sequences and not in a size that overruns
                         // the sample.
                         SetLe32(f, kLz4SizeWord, 9);
                         f.resize(2 + 11 + 9);
                     },
                     Outcome::Throws});
    }
    d.push_back({"huge stored block", Packing::Lz4StoredBlock,
                 [](Bytes& f) { SetLe32(f, kLz4SizeWord, 0xFFFFFFFF); }, Outcome::Throws});
    // The size field is the packer's record only: the stream decides.
    d.push_back({"huge declared deflate size", Packing::Deflate,
                 [](Bytes& f) {
                     for (int i = 0; i < 8; ++i) f[kDeflateSizeField + i] = 0x7F;
                 },
                 Outcome::Decodes});
    d.push_back({"declared deflate size too small", Packing::Deflate,
                 [](Bytes& f) {
                     // Lowest byte first this reads 3, far less than the coded frame; output
                     // limited to the declared size would be cut short.
                     for (int i = 0; i < 8; ++i) f[kDeflateSizeField + i] = i == 0 ? 3 : 0;
                 },
                 Outcome::Decodes});
    d.push_back({"declared deflate size 0", Packing::Deflate,
                 [](Bytes& f) {
                     for (int i = 0; i < 8; ++i) f[kDeflateSizeField + i] = 0;
                 },
                 Outcome::Decodes});
    d.push_back({"deflate magic", Packing::Deflate, [](Bytes& f) { f[2 + 3] = '1'; }, Outcome::Throws});
    // Index 19 is the fifth byte of the deflate stream, past the size field, so the flip damages
    // compressed data and not the payload header.
    d.push_back({"deflate stream bit flip", Packing::Deflate, [](Bytes& f) { f[2 + 13 + 4] ^= 0x10; },
                 Outcome::Throws});
    // The compression type sits in the upper four bits of the second header byte: 0x30 gives 3,
    // and 0x51 in the next row gives 5.
    d.push_back({"compression type 3", Packing::Stored, [](Bytes& f) { f[1] = 0x30; }, Outcome::Throws});
    d.push_back({"compression type 5", Packing::Stored, [](Bytes& f) { f[1] = 0x51; }, Outcome::Throws});
    d.push_back({"one byte sample", Packing::Stored, [](Bytes& f) { f.resize(1); }, Outcome::Throws});
    d.push_back({"stored coded frame cut to its first bytes", Packing::Stored,
                 [](Bytes& f) { f.resize(2 + 3); }, Outcome::Throws});
    // Two thirds of the frame stay. Either outcome is accepted, but the throwing and the
    // code-returning decode must still agree on it.
    d.push_back({"stored coded frame cut short", Packing::Stored,
                 [](Bytes& f) { f.resize(f.size() * 2 / 3); }, Outcome::ThrowsOrDecodes});
    // The first coded byte, at index 2, is Qbits; the colour-fill header follows it at index 3.
    d.push_back({"colour-fill header out of range", Packing::Stored, [](Bytes& f) { f[2 + 1] = 200; },
                 Outcome::Throws});
    return d;
}

// Decodes a good frame first (so predicted frames have a reference), then
// the damaged one; returns whether it threw a decoder exception.
bool DecodeDamaged(const Bytes& frame) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record();
    decoder.Init(&info);
    // Static, so all calls share one dump file, and it outlives the decoder of each call.
    static const ScratchDumpFile dumps("damage");  // post-mortems of the failed frames
    dumps.AttachTo(static_cast<KYVDecodingContext*>(decoder.GetContext()));
    uint8_t* out = nullptr;
    const Bytes grey = {0, 0x01, 8, 0, 0};  // Qbits, then 12 blocks without a method
    // Stays outside the try: an exception from this plain frame fails the test instead of counting
    // as found damage.
    decoder.Decode(grey.data(), grey.size(), &out);
    try {
        decoder.Decode(frame.data(), frame.size(), &out);
    } catch (const KYV::decoder_exception&) {
        return true;
    }
    return false;
}

TEST(BinaryDecoderDamage, DamagedFramesThrowDecoderExceptions) {
    const Bytes coded = GoodCoded();
    for (const Damage& d : Damages()) {
        Bytes frame = BuildEncodedFrame(coded, 0, d.packing);
        // Without this check a throw after the spoiling could come from the packing itself and
        // would prove nothing about the damage.
        ASSERT_FALSE(DecodeDamaged(frame)) << "undamaged " << PackingName(d.packing);
        d.spoil(frame);
        const bool threw = DecodeDamaged(frame);
        if (d.outcome == Outcome::Throws) {
            EXPECT_TRUE(threw) << d.name << " / " << PackingName(d.packing);
        } else if (d.outcome == Outcome::Decodes) {
            EXPECT_FALSE(threw) << d.name << " / " << PackingName(d.packing);
        }
    }
}

// The same as DecodeDamaged through the decode that returns its failure as a code: whether it
// returned one.
bool CodeOfDamaged(const Bytes& frame) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record();
    decoder.Init(&info);
    uint8_t* out = nullptr;
    const Bytes grey = {0, 0x01, 8, 0, 0};
    decoder.Decode(grey.data(), grey.size(), &out);
    // There is no try here: an exception leaving this call fails the test, since failures must
    // come back as a code.
    return decoder.DecodeReturningCode(frame.data(), frame.size(), &out) != KYVDEC_OK;
}

TEST(BinaryDecoderDamage, TheDecodeReturningItsCodeFailsWhereTheThrowingOneThrows) {
    const Bytes coded = GoodCoded();
    for (const Damage& d : Damages()) {
        Bytes frame = BuildEncodedFrame(coded, 0, d.packing);
        EXPECT_FALSE(CodeOfDamaged(frame)) << "undamaged " << PackingName(d.packing);
        d.spoil(frame);
        EXPECT_EQ(CodeOfDamaged(frame), DecodeDamaged(frame)) << d.name << " / " << PackingName(d.packing);
    }
    std::mt19937 rng(77);
    const Bytes good = BuildEncodedFrame(coded, 0, Packing::Lz4Type2);
    for (int trial = 0; trial < 40; ++trial) {
        Bytes bad = good;
        // The position runs from 2 to the last byte, so both header bytes stay intact and the
        // packing is still recognised.
        bad[2 + rng() % (bad.size() - 2)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        EXPECT_EQ(CodeOfDamaged(bad), DecodeDamaged(bad)) << trial;
    }
}

TEST(BinaryDecoderDamage, RandomBitFlipsNeverCrash) {
    const Bytes coded = GoodCoded();
    std::mt19937 rng(2024);
    for (Packing p : {Packing::Stored, Packing::Lz4Type2, Packing::Lz4StoredBlock, Packing::Deflate}) {
        const Bytes good = BuildEncodedFrame(coded, 0, p);
        int thrown = 0;
        for (int trial = 0; trial < 60; ++trial) {
            Bytes bad = good;
            // One to six flips, by trial number: trial 7 makes two. Draws may repeat, and the same
            // bit flipped twice is restored.
            for (int f = 0; f < 1 + trial % 6; ++f) {
                const size_t at = 2 + rng() % (bad.size() - 2);
                bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
            thrown += DecodeDamaged(bad);
        }
        // Flips in compressed streams mostly break them; coded data mostly
        // still decodes to some picture.
        if (p == Packing::Deflate) {
            // More than half of the 60 trials must throw. The other packings have no threshold;
            // for them the test only requires that nothing but decoder exceptions comes out.
            EXPECT_GT(thrown, 30) << PackingName(p);
        }
    }
}

TEST(BinaryDecoderDamage, NullFrameIsRefused) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record();
    decoder.Init(&info);
    uint8_t* out = nullptr;
    // The length is 10 and not 0, so the refusal has to rest on the null pointer and not on an
    // empty frame.
    EXPECT_THROW(decoder.Decode(static_cast<const uint8_t*>(nullptr), 10, &out),
                 KYV::decoder_continuable_minor_exception);
}

}  // namespace
