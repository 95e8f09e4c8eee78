// The decoder object's own operations and its exception classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "decoder/BinaryDecoder.h"
#include "support/decoder_context.h"

namespace {

// Keeps the low byte of each wide character, which is lossless for ASCII text such as the messages
// compared here.
std::string Narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t ch : w) out += static_cast<char>(ch);
    return out;
}

// Zoom 0: Init writes the 1 it stands for back into the record.
Init_decode_info_typeEX Record(int width = 32, int height = 16, int block = 16) {
    return KYV::test::MakeInitInfo(width, height, block, 0);
}

// One row of the table: the code handed to ThrowException, the exact class that must come out, and
// the text and number it must carry.
struct ThrowCase {
    int code;
    const std::type_info* type;
    const char* message;  // describe_simple()
    // Must equal both line() and the number inside describe(), so a change to the number
    // ThrowException reports has to be repeated in this table.
    int line;
};

// Adds KYV:: to the class name and stores the address of its type_info. Those objects live until
// the program ends, so a static table can point to them.
#define CASE(code, cls, msg, line) \
    ThrowCase { code, &typeid(KYV::cls), msg, line }
// Each text is the class's fixed message, the code, and then the message given at the throw. For
// -1 the fixed message itself begins with "-1: ", which is why that number appears twice in its
// row.
const ThrowCase kThrowCases[] = {
    CASE(-1, decoder_memory_exception, "-1: Unable to allocate memory, -1: : memory allocation exception",
         1130),
    CASE(-2, decoder_max_blockwidth_exception,
         "Exceed maximum allowed block width, -2: : max blockwidth exception", 1133),
    CASE(-3, decoder_stubcall_exception, "deprecated or a stubcall, -3: : stubcall exception", 1135),
    CASE(-4, decoder_decoding_context_exception, "Invalid decoding context, -4: : decoding context exception",
         1137),
    CASE(-5, decoder_critical_exception, "Critical, restart please, -5: : critical exception", 1139),
    CASE(-6, decoder_incorrect_frametype_exception,
         "Incorrect frame type, -6: : incorrect frametype exception", 1141),
    CASE(-7, decoder_continuable_minor_exception, "Minor continuable, -7: : minor continuable exception",
         1143),
    CASE(-8, decoder_invalid_huffman_codelength_exception,
         "Invalid Huffman codelength, -8: : invalid huffman codelength exception", 1145),
    CASE(-9, decoder_no_decoder_info_exception,
         "Missing decoder initialization information, -9: : no decoder info exception", 1147),
    CASE(-10, decoder_unsupported_color_depth_exception,
         "Unsupported color depth, -10: : unsupported color depth exception", 1149),
    CASE(-11, decoder_small_frame_buffer_exception,
         "Insufficient frame buffer memory, -11: : small frame buffer exception", 1151),
    CASE(-12, decoder_invalid_frame_buffer_exception,
         "Invalid user-allocated frame buffers, -12: : invalid frame buffer exception", 1153),
    CASE(-13, decoder_concurrency_exception, "unable to get concurrent lock, -13: : Concurrency exception",
         1155),
};
#undef CASE

// Recovers the code from a base reference by casting to one concrete class after another and
// calling Code() on the first that fits. An exception of none of these classes gives 0, which no
// row of either table expects, so it fails the comparison. A new exception class needs its own TRY
// line here.
int CodeOf(const KYV::decoder_exception& e) {
// The pointer is scoped to the if, so the macro can be repeated in one function; its return leaves
// CodeOf at the first match.
#define TRY(cls) \
    if (auto* p = dynamic_cast<const KYV::cls*>(&e)) return p->Code();
    TRY(decoder_memory_exception)
    TRY(decoder_max_blockwidth_exception)
    TRY(decoder_stubcall_exception)
    TRY(decoder_decoding_context_exception)
    TRY(decoder_critical_exception)
    TRY(decoder_incorrect_frametype_exception)
    TRY(decoder_continuable_minor_exception)
    TRY(decoder_invalid_huffman_codelength_exception)
    TRY(decoder_no_decoder_info_exception)
    TRY(decoder_unsupported_color_depth_exception)
    TRY(decoder_small_frame_buffer_exception)
    TRY(decoder_invalid_frame_buffer_exception)
    TRY(decoder_concurrency_exception)
#undef TRY
    return 0;
}

// Catching by reference keeps the thrown object whole, so its dynamic type and overridden texts
// can be checked through the base class.
TEST(BinaryDecoderObject, EachFailureCodeThrowsItsOwnClass) {
    KYV::BinaryDecoder decoder;
    for (const ThrowCase& c : kThrowCases) {
        try {
            decoder.ThrowException(static_cast<short>(c.code));
            // Reached when ThrowException returns normally. The failure is recorded and the loop
            // goes on, so one run reports every code that does not throw.
            ADD_FAILURE() << "no throw for " << c.code;
        } catch (const KYV::decoder_exception& e) {
            // typeid on a polymorphic reference gives the dynamic type, and the comparison is
            // exact: a class derived from the expected one would fail as well.
            EXPECT_EQ(typeid(e), *c.type) << c.code;
            EXPECT_EQ(CodeOf(e), c.code);
            EXPECT_EQ(Narrow(e.describe_simple()), c.message);
            // The long form puts file, number and function before the short form. For -5 it reads
            // "Unknown file(1139), ThrowException: Critical, restart please, -5: : critical
            // exception".
            EXPECT_EQ(Narrow(e.describe()),
                      "Unknown file(" + std::to_string(c.line) + "), ThrowException: " + c.message);
            EXPECT_EQ(e.line(), c.line);
            EXPECT_STREQ(e.function(), "ThrowException");
        }
    }
}

TEST(BinaryDecoderObject, OtherCodesReturnNormally) {
    KYV::BinaryDecoder decoder;
    // Covers success, the first value below the last known code -13, positive values, and -32768,
    // the smallest value a 16-bit short holds.
    for (short code : {0, -14, 1, 7, -32768}) EXPECT_NO_THROW(decoder.ThrowException(code)) << code;
}

TEST(BinaryDecoderObject, DecoderExceptionsAreFamilyMembers) {
    // Built directly instead of through ThrowException, to show which text comes from where:
    // what() gives the class's fixed message, narrow_message() the one passed in.
    const KYV::decoder_invalid_frame_buffer_exception e(L"x", L"Unknown file", 1, "f");
    EXPECT_STREQ(e.what(), "Invalid user-allocated frame buffers");
    EXPECT_EQ(e.Code(), -12);
    // Through the root class the call must still reach the derived text and code, so a handler
    // that knows just KYV::exception loses nothing.
    const KYV::exception& root = e;
    EXPECT_EQ(Narrow(root.describe_simple()), "Invalid user-allocated frame buffers, -12: : x");
    EXPECT_STREQ(root.narrow_message(), "x");
    const KYV::decoder_concurrency_exception copy(KYV::decoder_concurrency_exception(L"y", L"f", 2, "g"));
    EXPECT_EQ(copy.Code(), -13);
}

TEST(BinaryDecoderObject, InitRefusesInvalidRecordsWithoutAContext) {
    struct Bad {
        const char* what;
        // A lambda without captures converts to this plain function pointer; one with captures
        // would not compile here.
        void (*spoil)(Init_decode_info_typeEX&);
        int code;
    } cases[] = {
        {"channel order 2", [](Init_decode_info_typeEX& r) { r.bgrFlag = 2; }, -4},
        {"width 0", [](Init_decode_info_typeEX& r) { r.width = 0; }, -4},
        {"height -1", [](Init_decode_info_typeEX& r) { r.height = -1; }, -4},
        {"block 0", [](Init_decode_info_typeEX& r) { r.maxBlockWidth = 0; }, -4},
        {"block 64", [](Init_decode_info_typeEX& r) { r.maxBlockWidth = 64; }, -2},
    };
    // Each row gets a new decoder and a valid record with one field spoiled, so a refusal can be
    // put down to that field, and a context left by another row cannot affect the check for null.
    for (const Bad& c : cases) {
        KYV::BinaryDecoder decoder;
        Init_decode_info_typeEX r = Record();
        c.spoil(r);
        try {
            decoder.Init(&r);
            ADD_FAILURE() << c.what;
        } catch (const KYV::decoder_exception& e) {
            EXPECT_EQ(CodeOf(e), c.code) << c.what;
        }
        // A refused record must leave the decoder as it was before Init, without a half-built
        // context.
        EXPECT_EQ(decoder.GetContext(), nullptr) << c.what;
    }
    KYV::BinaryDecoder decoder;
    // The cast selects the overload for the EX record; a bare nullptr would fit both record
    // pointers and be ambiguous.
    EXPECT_THROW(decoder.Init(static_cast<Init_decode_info_typeEX*>(nullptr)),
                 KYV::decoder_decoding_context_exception);
}

TEST(BinaryDecoderObject, InitRaisesZoomAndReinitialises) {
    KYV::BinaryDecoder decoder;
    EXPECT_EQ(decoder.GetContext(), nullptr);
    EXPECT_EQ(decoder.GetCompressedFramePtr(), nullptr);
    Init_decode_info_typeEX r = Record();
    decoder.Init(&r);
    // Init writes into the caller's record: the 0 that Record() put there comes back as 1, and the
    // context holds the same value.
    EXPECT_EQ(r.zoomFactor, 1);
    auto* ctx = static_cast<KYVDecodingContext*>(decoder.GetContext());
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->Zoomflg, 1);
    ASSERT_NE(decoder.GetCompressedFramePtr(), nullptr);
    // 32 x 16 pixels at 3 bytes each, 1536 bytes, although decoded pictures use 4 bytes per pixel.
    EXPECT_EQ(decoder.GetCompressedFramePtr()->payloadSize(), 32u * 16 * 3);
    EXPECT_EQ(decoder.GetCompressedFramePtr()->deflateAdvantage(), 2.0);

    Init_decode_info_typeEX bigger = Record(64, 32, 8);
    // With the EX record a second Init takes over the new settings, unlike the older record in the
    // next test.
    decoder.Init(&bigger);
    // Fetched again, because the pointer from before the second Init cannot be relied on to refer
    // to the current context.
    ctx = static_cast<KYVDecodingContext*>(decoder.GetContext());
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->Framewidth, 64);
    EXPECT_EQ(ctx->Maxblockwidth, 8);
}

TEST(BinaryDecoderObject, OldRecordInitialisesOnlyOnce) {
    KYV::BinaryDecoder decoder;
    // Filled by position, so the order of the fields in the record type matters to this test.
    Init_decode_info_type old{32, 16, 32, 16, 1, 0, 0, 1};
    EXPECT_EQ(decoder.Init(&old), 0);
    auto* ctx = static_cast<KYVDecodingContext*>(decoder.GetContext());
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->Zoomflg, 1);
    // Without a SetAlpha or GetAlpha call the alpha is 255, kept in the top byte of a pixel.
    EXPECT_EQ(ctx->alpha, 0xFF000000u);
    Init_decode_info_type other{64, 64, 32, 8, 1, 0, 1, 1};
    // Init reports success although nothing of this record is used: the context pointer stays the
    // same and the width remains 32, not 64.
    EXPECT_EQ(decoder.Init(&other), 0);
    EXPECT_EQ(decoder.GetContext(), ctx) << "an existing context stays";
    EXPECT_EQ(static_cast<KYVDecodingContext*>(decoder.GetContext())->Framewidth, 32);
    Init_decode_info_type bad{32, 16, 32, 16, 1, 0, 0, 5};
    // The refusal comes although a context exists, so the record is checked before Init settles
    // for the existing context.
    EXPECT_THROW(decoder.Init(&bad), KYV::decoder_decoding_context_exception);
}

TEST(BinaryDecoderObject, QueriesWithoutAContext) {
    KYV::BinaryDecoder decoder("ignored");
    // Non-zero start values make a write visible. The call must return 0 and leave both alone,
    // whereas the procedural GetFrameBufferInformation sets both to 0 for a null context.
    uint64_t size = 7, extra = 9;
    EXPECT_EQ(decoder.GetFrameBufferInfo(size, extra), 0u);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(extra, 9u);
    tag_KYVDecodingStatusInfo status{};
    // A marker: with no context to report on, the caller's status block must stay unwritten.
    status.statsEnabled = 42;
    EXPECT_EQ(decoder.GetStatusInfo(&status), nullptr);
    EXPECT_EQ(status.statsEnabled, 42);
    EXPECT_EQ(decoder.GetStatsBlock(), nullptr);
    EXPECT_EQ(decoder.InitStats(), nullptr);
    EXPECT_FALSE(decoder.EnableStats(true));
    uint8_t previous = 1;
    EXPECT_EQ(decoder.GetAlpha(3, &previous), -4);
    EXPECT_EQ(decoder.OutputBBP(), 32);
    EXPECT_STREQ(decoder.GetErrorDescription(-7), "Minor Continuable Error");
    // The second byte, 0x10, means frame type 0 in the low nibble and compression type 1 in the
    // high one.
    const uint8_t frame[3] = {1, 0x10, 0};
    uint8_t* out = nullptr;
    // The missing context shows up as the memory exception, code -1, and not as the context
    // exception that Init throws for a bad record.
    EXPECT_THROW(decoder.Decode(frame, 3, &out), KYV::decoder_memory_exception);
}

TEST(BinaryDecoderObject, QueriesWithAContext) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX r = Record(16, 16, 16);
    decoder.Init(&r);
    uint64_t size = 0, extra = 0;
    // 16 x 16 pixels at 4 bytes are 1024, plus 68 extra bytes. The total is both returned and
    // stored in size.
    EXPECT_EQ(decoder.GetFrameBufferInfo(size, extra), 1092u);
    EXPECT_EQ(size, 1092u);
    EXPECT_EQ(extra, 68u);
    // The result is the previous setting, not the new one: false for the first call, then true
    // when the second switches statistics off again.
    EXPECT_FALSE(decoder.EnableStats(true));
    EXPECT_TRUE(decoder.EnableStats(false));
    KYVDecodingContextStats* stats = decoder.GetStatsBlock();
    ASSERT_NE(stats, nullptr);
    // A non-zero counter makes the clearing visible. InitStats empties the existing block and
    // returns the same pointer, so pointers held by callers stay usable.
    stats->method_1 = 5;
    EXPECT_EQ(decoder.InitStats(), stats);
    EXPECT_EQ(stats->method_1, 0u);
    uint8_t previous = 0;
    // Despite its name the call also sets the alpha. It returns 0, stores the old value 255, and
    // 200, which is 0xC8, goes to the top byte as 0xC8000000.
    EXPECT_EQ(decoder.GetAlpha(200, &previous), 0);
    EXPECT_EQ(previous, 255);
    EXPECT_EQ(static_cast<KYVDecodingContext*>(decoder.GetContext())->alpha, 0xC8000000u);
}

TEST(BinaryDecoderObject, VersionNeedsMoreThanEightyCharacters) {
    char small[80];
    // A buffer of exactly 80 is still refused with null, and 81 is the smallest size accepted.
    EXPECT_EQ(KYV::BinaryDecoder::GetVersion(small, sizeof small), nullptr);
    EXPECT_EQ(KYV::BinaryDecoder::GetVersion(nullptr, 100), nullptr);
    char buf[81];
    ASSERT_EQ(KYV::BinaryDecoder::GetVersion(buf, sizeof buf), buf);
    EXPECT_NE(std::strstr(buf, " VELOMA Decoder Version 1.  7 (Zoom 4X)"), nullptr) << buf;
}

TEST(BinaryDecoderObject, FrameHeaderNibbles) {
    KYV::BinaryDecoder decoder;
    // 0x42 splits into the low nibble 2, the frame type, and the high nibble 4, the compression
    // type.
    const uint8_t frame[2] = {1, 0x42};
    EXPECT_EQ(decoder.GetFrameType(frame), 2);
    EXPECT_EQ(decoder.GetCompressionType(frame), 4);
}

TEST(BinaryDecoderObject, RepeatedFrameReturnsThePreviousPictureWithoutReadingThePayload) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX r = Record(16, 16, 16);
    decoder.Init(&r);
    const uint8_t grey[4] = {0, 0x01, 8, 0};  // type 1 from grey, stored, Qbits, the block's flag 0
    uint8_t* first = nullptr;
    ASSERT_NO_THROW(decoder.Decode(grey, sizeof grey, &first));
    // Type 2 carries a payload, which the decode does not read.
    const uint8_t repeat[4] = {0, 0x02, 0xFF, 0xFF};
    uint8_t* second = nullptr;
    ASSERT_NO_THROW(decoder.Decode(repeat, sizeof repeat, &second));
    // The two decodes must land in different buffers; otherwise the comparison below would hold a
    // picture against itself.
    ASSERT_NE(first, second);
    // Compares the 1024 bytes of the picture and leaves out the extra 68 bytes of the buffer.
    EXPECT_EQ(std::memcmp(first, second, 16 * 16 * 4), 0);
    uint32_t px;
    // Copying the bytes avoids reading a uint32_t through a byte pointer, with its alignment and
    // aliasing rules.
    std::memcpy(&px, second, 4);
    EXPECT_EQ(px, 0x80808080u);
}

// A repeated frame's payload is never unpacked, so one that could not be
// (an empty LZ4 payload, a reserved compression type) does not fail it.
TEST(BinaryDecoderObject, RepeatedFrameIgnoresAPayloadThatCannotBeUnpacked) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX r = Record(16, 16, 16);
    decoder.Init(&r);
    const uint8_t grey[4] = {0, 0x01, 8, 0};
    uint8_t* previous = nullptr;
    ASSERT_NO_THROW(decoder.Decode(grey, sizeof grey, &previous));
    // The low nibble of each second byte is 2, a repeated frame, while the high nibble runs
    // through compression types 1 to 4.
    const std::vector<uint8_t> repeats[] = {
        {0, 0x12}, {0, 0x22, 1, 2, 3}, {1, 0x32, 9, 9}, {0, 0x42, 'D', 'E'}};
    for (const std::vector<uint8_t>& repeat : repeats) {
        uint8_t* out = nullptr;
        ASSERT_NO_THROW(decoder.Decode(repeat.data(), repeat.size(), &out)) << int{repeat[1]};
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::memcmp(out, previous, 16 * 16 * 4), 0) << int{repeat[1]};
        // The decoder alternates between two buffers. If this stayed on the grey frame's buffer,
        // the second repeat would be written into that same buffer and compared with itself.
        previous = out;
    }
    // A predicted frame with the same unusable payload still fails.
    const uint8_t predicted[4] = {0, 0x30, 9, 9};
    uint8_t* out = nullptr;
    // Type 0 has to unpack its payload, so here the failure comes through as code -7.
    EXPECT_THROW(decoder.Decode(predicted, sizeof predicted, &out), KYV::decoder_continuable_minor_exception);
}

}  // namespace
