// The procedural decoding interface beneath the decoder object.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "decoder/FrameDec.h"
#include "support/decoder_context.h"
#include "support/dump_file.h"

namespace {

using KYV::test::DecoderContext;
using KYV::test::MakeInitInfo;
using KYV::test::ReadFrame;
using KYV::test::ScratchDumpFile;
using KYV::test::WriteFrame;
using Bytes = std::vector<uint8_t>;

// Qbits and the flags of a 16 x 16 frame's one block: no method. Padded.
const Bytes kEmptyFractalSection = {8, 0, 0, 0, 0, 0};
// One byte of Qbits and one that holds the block's flag; the remaining bytes of the vector are
// padding and not part of the coded data.
constexpr uint64_t kEmptyFractalSectionSize = 2;

// The two entry points report a null context differently: -1 from the plain decode, -4 from the
// one with caller buffers.
TEST(FrameDecode, NullContextIsAMemoryError) {
    uint8_t* out = nullptr;
    EXPECT_EQ(DecodeFrameEX(nullptr, nullptr, 0, 1, &out), -1);
    EXPECT_EQ(DecodeFrameAlternateFrameBuffersEX(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, 0, &out), -4);
}

TEST(FrameDecode, GreyFrameWithoutDataAndAlternatingBuffers) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    // A type 1 frame needs no data at all: a null pointer with size 0 gives a complete grey
    // picture.
    ASSERT_EQ(DecodeFrameEX(ctx.get(), nullptr, 0, 1, &first), 0);
    for (uint32_t px : ReadFrame(ctx.get(), first)) ASSERT_EQ(px, 0x80808080u);
    ASSERT_EQ(DecodeFrameEX(ctx.get(), kEmptyFractalSection.data(), kEmptyFractalSectionSize, 1, &second), 0);
    EXPECT_NE(first, second);
    // After a decode the current pointer is the picture just returned, and the next pointer is the
    // one before it, which the following frame will overwrite.
    EXPECT_EQ(ctx->Current_framebufptr, second);
    EXPECT_EQ(ctx->Next_framebufptr, first);
    EXPECT_EQ(ctx->Qbits, 8);
}

TEST(FrameDecode, RepeatedFrameReadsNoData) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    uint8_t* out = nullptr;
    ASSERT_EQ(DecodeFrameEX(ctx.get(), nullptr, 0, 1, &out), 0);
    const std::vector<uint32_t> pattern = KYV::test::PatternFrame(ctx.get(), 3);
    // A pattern in the current frame tells a true copy from a grey fill, which would also pass if
    // the previous picture were still grey.
    WriteFrame(ctx.get(), ctx->Current_framebufptr, pattern);
    // A marker: had the decode read the data, Qbits would now be 5, the first byte below.
    ctx->Qbits = 77;
    const Bytes data = {5, 1, 2, 3};
    ASSERT_EQ(DecodeFrameEX(ctx.get(), data.data(), data.size(), 2, &out), 0);
    EXPECT_EQ(ctx->Qbits, 77);
    EXPECT_EQ(ctx->totalBytesDecoded, 0u);
    EXPECT_EQ(ctx->Videocodeptr, nullptr);
    EXPECT_EQ(ReadFrame(ctx.get(), out), pattern);
}

TEST(FrameDecode, ReadingPastTheCodedDataIsAFailure) {
    // A 64 x 48 frame has 12 largest blocks: 12 flag bits, 2 bytes.
    DecoderContext ctx(MakeInitInfo(64, 48, 16));
    ScratchDumpFile dump("overread");
    dump.AttachTo(ctx.get());
    // The vector is longer than the sizes passed below, so the size argument alone decides where
    // the coded data ends, and a pass that read too far would still find zero bytes and wrongly
    // succeed.
    const Bytes data = {8, 0, 0, 0, 0, 0, 0, 0};
    uint8_t* out = nullptr;
    // Three bytes are just enough: one of Qbits and two for the 12 flags.
    EXPECT_EQ(DecodeFrameEX(ctx.get(), data.data(), 3, 1, &out), 0);
    EXPECT_EQ(DecodeFrameEX(ctx.get(), data.data(), 1, 1, &out), -7) << "Qbits only";
    // The dump file names the pass that failed, which the shared result -7 does not tell.
    EXPECT_NE(dump.Text().find("do_fractals_alpha() failed"), std::string::npos);
    EXPECT_EQ(DecodeFrameEX(ctx.get(), data.data(), 0, 1, &out), -7) << "not even Qbits";
    // Frame type 0 with an empty colour-fill header needs 2 header bytes.
    EXPECT_EQ(DecodeFrameEX(ctx.get(), data.data(), 2, 0, &out), -7);
    EXPECT_NE(dump.Text().find("do_cfs() failed"), std::string::npos);
    EXPECT_EQ(out, ctx->Current_framebufptr) << "a failed frame still swaps";
}

// Coded data placed right before an inaccessible page, with 4 readable bytes
// of 0xFF between them: a pass that read on past the data would take those
// bits as coded blocks and run into the page.
class DataBeforeGuardPage {
public:
    // Uses two pages of 4096 bytes and makes the second inaccessible. For 3 bytes of data, the
    // data starts at offset 4089, the 0xFF bytes fill 4092 to 4095, and offset 4096 faults. The
    // data may be at most 4092 bytes long.
    explicit DataBeforeGuardPage(const Bytes& data) {
        m_block =
            static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        // VirtualProtect fails if it gets no place to store the old protection, so the variable is
        // needed although its value is not used.
        VirtualProtect(m_block + 4096, 4096, PAGE_NOACCESS, &old);
        std::memset(m_block + 4096 - 4, 0xFF, 4);
        m_data = m_block + 4096 - 4 - data.size();
        std::memcpy(m_data, data.data(), data.size());
    }
    // MEM_RELEASE requires the address VirtualAlloc returned and a size of 0, hence m_block and
    // not m_data.
    ~DataBeforeGuardPage() { VirtualFree(m_block, 0, MEM_RELEASE); }
    // A copy would release the same pages a second time, so copying is ruled out.
    DataBeforeGuardPage(const DataBeforeGuardPage&) = delete;
    DataBeforeGuardPage& operator=(const DataBeforeGuardPage&) = delete;
    const uint8_t* data() const { return m_data; }

private:
    uint8_t* m_block = nullptr;
    // Points into m_block and is not released on its own.
    uint8_t* m_data = nullptr;
};

TEST(FrameDecode, PassesStopAtTheEndOfTheCodedData) {
    // 64 x 48 in blocks of 16: 12 largest blocks.
    const struct {
        // After Qbits, a type 0 row holds the entry count, the escape length and three bytes per
        // entry, the last being its code length. With one 1-bit entry, 12 blocks take 12 bits and
        // the flags 12 more, exactly the 3 zero bytes of the row that succeeds. The cut-off row
        // announces 2 entries, 6 bytes, but has 5.
        const char* what;
        int frameType;
        Bytes data;
        int want;
    } cases[] = {
        {"12 flags in 2 bytes", 1, {8, 0x00, 0x00}, 0},
        {"8 of 12 flags", 1, {8, 0x00}, -7},
        {"Qbits only", 1, {8}, -7},
        {"colour-fill codes of 8 of 12 blocks", 0, {8, 1, 1, 0, 0, 1, 0x00}, -7},
        {"colour-fill codes of all 12 blocks",
         0,
         {8, 1, 1, 0, 0, 1, 0x00, 0x00, 0x00},
         0},  // and 12 zero flags
        {"colour-fill entries cut off", 0, {8, 2, 1, 0, 0, 2, 0, 0}, -7},
        {"colour-fill header cut off", 0, {8, 1}, -7},
    };
    for (const auto& c : cases) {
        // A new context for each row keeps the buffers and code tables of a failed frame out of
        // the next one.
        DecoderContext ctx(MakeInitInfo(64, 48, 16));
        ASSERT_EQ(ctx.Result(), 0);
        ScratchDumpFile dump("stopatend");
        dump.AttachTo(ctx.get());
        const DataBeforeGuardPage placed(c.data);
        uint8_t* out = nullptr;
        EXPECT_EQ(DecodeFrameEX(ctx.get(), placed.data(), c.data.size(), c.frameType, &out), c.want)
            << c.what;
        // The result -7 alone would not tell a pass that checked its bounds from one that ran into
        // the guard page, since a caught fault can give the same result.
        EXPECT_EQ(ctx->exceptionCode, 0u) << c.what << ": stopped by itself, not by a fault";
        // The end-of-data pointer is back to null after success and failure alike, so it does not
        // linger into a later call.
        EXPECT_EQ(ctx->codeEnd, nullptr) << c.what;
    }
}

TEST(FrameDecode, CallerBuffers) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    // 1024 bytes of pixels plus the 68 extra bytes, 1092 in all, the same total
    // GetFrameBufferInformation gives for this frame size.
    const uint64_t need = 16 * 16 * 4 + 68;
    std::vector<uint8_t> a(need, 0), b(need, 0);
    uint8_t* out = nullptr;
    void* c = ctx.get();
    // The second buffer receives the picture, and the first holds the previous one, which types 0
    // and 2 read. A missing buffer gives -12, and one that is a single byte too small gives -11.
    const struct {
        const char* what;
        int type;
        uint8_t* first;
        uint64_t firstSize;
        uint8_t* second;
        uint64_t secondSize;
        int want;
    } refused[] = {
        {"no second", 1, a.data(), need, nullptr, need, -12},
        {"second too small", 1, a.data(), need, b.data(), need - 1, -11},
        {"predicted without first", 0, nullptr, 0, b.data(), need, -12},
        {"repeated without first", 2, nullptr, 0, b.data(), need, -12},
        {"first too small", 0, a.data(), need - 1, b.data(), need, -11},
    };
    // Saved before the refused calls, to prove that none of them has swapped or replaced the
    // context's own buffers.
    uint8_t* const ownCurrent = ctx->Current_framebufptr;
    for (const auto& r : refused) {
        EXPECT_EQ(DecodeFrameAlternateFrameBuffersEX(c, nullptr, 0, r.type, r.first, r.firstSize, r.second,
                                                     r.secondSize, &out),
                  r.want)
            << r.what;
        EXPECT_EQ(ctx->frameBufferOwnerFlag, 0) << r.what << ": context unchanged";
        EXPECT_EQ(ctx->Current_framebufptr, ownCurrent) << r.what;
    }
    // Once accepted, the caller's buffers replace the context's own: the owner flag changes and
    // the context counts no allocations. The vectors must therefore outlive the later decodes that
    // use them.
    ASSERT_EQ(DecodeFrameAlternateFrameBuffersEX(c, nullptr, 0, 1, a.data(), need, b.data(), need, &out), 0);
    EXPECT_EQ(out, b.data());
    EXPECT_EQ(ctx->frameBufferOwnerFlag, 1);
    EXPECT_EQ(ctx->Numallocs, 0);
    uint32_t px;
    std::memcpy(&px, b.data(), 4);
    EXPECT_EQ(px, 0x80808080u);
    // From now on plain decodes alternate between the caller's buffers.
    ASSERT_EQ(DecodeFrameEX(c, nullptr, 0, 2, &out), 0);
    EXPECT_EQ(out, a.data());
    ASSERT_EQ(DecodeFrameEX(c, nullptr, 0, 2, &out), 0);
    EXPECT_EQ(out, b.data());
}

TEST(FrameDecode, GreyFrameIntoASingleCallerBufferLeavesNoBufferForTheNext) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    const uint64_t need = 16 * 16 * 4 + 68;
    std::vector<uint8_t> b(need, 0);
    uint8_t* out = nullptr;
    // Type 1 builds on grey and reads no previous picture, so a null first buffer is accepted
    // here.
    ASSERT_EQ(DecodeFrameAlternateFrameBuffersEX(ctx.get(), nullptr, 0, 1, nullptr, 0, b.data(), need, &out),
              0);
    EXPECT_EQ(out, b.data());
    // After the swap b is the current picture and the null first buffer is next in line, so the
    // following frame has nowhere to go and is refused with -12.
    EXPECT_EQ(DecodeFrameEX(ctx.get(), nullptr, 0, 2, &out), -12);
}

TEST(FrameDecode, StatisticsSwitchCountersAndGetters) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    // Returns the previous setting and stores the number as given: the second call gets back 5,
    // not 1. For a null context the result is 0.
    EXPECT_EQ(EnableStatsCollection(ctx.get(), 5), 0);
    EXPECT_EQ(EnableStatsCollection(ctx.get(), 1), 5);
    EXPECT_EQ(EnableStatsCollection(nullptr, 1), 0);
    EXPECT_EQ(GetStatsBlock(ctx.get()), ctx->stats);
    EXPECT_EQ(GetStatsBlock(nullptr), nullptr);
    uint8_t* out = nullptr;
    ASSERT_EQ(DecodeFrameEX(ctx.get(), nullptr, 0, 1, &out), 0);
    EXPECT_EQ(Get_do_cfs(ctx.get()), 1u);
    EXPECT_EQ(Get_start_from_gray(ctx.get()), 1u);
    // Written directly into the block, with different values, so a getter that read the wrong
    // counter would be noticed.
    ctx->stats->B2_SplitBlock3 = 9;
    ctx->stats->method_7 = 4;
    EXPECT_EQ(Get_B2_SplitBlock3(ctx.get()), 9u);
    EXPECT_EQ(Get_method_7(ctx.get()), 4u);
    EXPECT_EQ(Get_do_cfs(nullptr), 0u);
    ZeroStatsCounters(ctx.get());
    ZeroStatsCounters(nullptr);
    const KYVDecodingContextStats zero{};
    // Comparing the whole block also catches a counter that the reset leaves out.
    EXPECT_EQ(std::memcmp(ctx->stats, &zero, sizeof zero), 0);
}

TEST(FrameDecode, StatusAlphaAndBufferInformation) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    uint64_t size = 1, extra = 1;
    EXPECT_EQ(GetFrameBufferInformation(ctx.get(), &size, &extra), 1092u);
    EXPECT_EQ(size, 1092u);
    EXPECT_EQ(extra, 68u);
    // With a null context both outputs are set to 0, so the caller does not go on with old sizes.
    EXPECT_EQ(GetFrameBufferInformation(nullptr, &size, &extra), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(extra, 0u);

    uint8_t previous = 0;
    // 200 is 0xC8 and lands in the top byte; the value it replaces, 255, goes to the caller.
    EXPECT_EQ(SetAlphaValue(ctx.get(), 200, &previous), 0);
    EXPECT_EQ(previous, 255);
    EXPECT_EQ(ctx->alpha, 0xC8000000u);
    EXPECT_EQ(ctx->alphaIsMax, 1);
    EXPECT_EQ(SetAlphaValue(nullptr, 1, &previous), -4);

    uint8_t* out = nullptr;
    ASSERT_EQ(DecodeFrameEX(ctx.get(), kEmptyFractalSection.data(), kEmptyFractalSectionSize, 1, &out), 0);
    tag_KYVDecodingStatusInfo status{};
    // A marker that the call must overwrite with the context's own code, 0 after a successful
    // decode.
    status.exceptionCode = 99;
    GetDecoderStatus(ctx.get(), &status);
    EXPECT_EQ(status.totalBytesDecoded, ctx->totalBytesDecoded);
    EXPECT_EQ(status.currentBitPosition, ctx->currentBitPosition);
    EXPECT_EQ(status.exceptionCode, 0u);
    EXPECT_EQ(status.statsEnabled, 0);
    // A null on either side must simply be tolerated; there is no result to check.
    GetDecoderStatus(nullptr, &status);
    GetDecoderStatus(ctx.get(), nullptr);
}

TEST(FrameDecode, VersionTitleAndOlderEntryPoints) {
    EXPECT_EQ(DecoderMajorVersion(), 1);
    EXPECT_EQ(DecoderMinorVersion(), 7);
    char buf[100];
    EXPECT_STREQ(DecoderVersionFullString(buf, sizeof buf), "KYV VELOMA Decoder Version 1.  7 (Zoom 4X)");
    char tiny[8];
    // The text is cut to 7 characters and the terminator, where the decoder object's GetVersion
    // returns null for a small buffer.
    EXPECT_STREQ(DecoderVersionFullString(tiny, sizeof tiny), "KYV VEL");
    EXPECT_STREQ(GetDecoderTitle(), "VELOMA Doravel");
    EXPECT_EQ(DrawingSurfaceBitsPerPixel(), 32);
    Init_decode_info_type old{};
    uint8_t* out = nullptr;
    // The older entry points without a context do nothing but return -3, the code that
    // ThrowException turns into the stubcall exception.
    EXPECT_EQ(InitDecode(&old), -3);
    EXPECT_EQ(DecodeFrame(nullptr, 0, &out), -3);
    EXPECT_EQ(DecodeFrame(static_cast<void*>(nullptr), nullptr, 0, &out), -3);
    CloseDecode();
}

TEST(FrameDecode, MidGrayFillWritesWholePixelPairs) {
    // 15 pixels for 3 rows of 5, and one more to catch a write past the end.
    std::vector<uint32_t> buf(3 * 5 + 1, 0);
    // Returns the number of pixel pairs: 5 / 2 gives 2 pairs per row, times 3 rows is 6. They are
    // written without gaps, so the first 12 pixels are filled and the last 3 of the picture stay
    // 0.
    EXPECT_EQ(fillFrameBufferWithMidGray(reinterpret_cast<uint8_t*>(buf.data()), 5, 3, 0x80808080u), 6u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(buf[i], 0x80808080u) << i;
    for (size_t i = 12; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0u) << i;
}

}  // namespace
