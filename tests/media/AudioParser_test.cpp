/*
 * Builds WAVE files in memory and checks how AudioParser reads them: the header and chunk walk in
 * the constructor, then pieces of one second from GetNextSample, and positioning by time.
 * ParserOver is the way in for files that must open, ExpectRefused for files that the constructor
 * must reject, and ReadAll drains a parser into plain values. Times are cut to whole seconds in
 * durations, which shapes many of the expected numbers. The allocation probe is state shared by
 * the tests, so a test resets it before measuring and puts its limit back after use.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/AudioParser.h"
#include "support/MediaAllocationProbe.h"
#include "support/WaveWriter.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::DataChunk;
using mediatest::ExpectFailure;
using mediatest::FormatChunk;
using mediatest::Seconds;
using mediatest::WaveChunk;
using mediatest::WaveFormat;
using mediatest::WriteRiff;

namespace {

// The parser owns the stream once its constructor has returned. Until then the unique_ptr keeps
// it, so a constructor that throws does not leak it; releasing before the construction would.
std::unique_ptr<AudioParser> ParserOver(const Bytes& file, bool partialReads = false) {
    auto stream = std::make_unique<ReadOnlyMemoryByteStream>(file);
    stream->SetPartialReadPolicy(partialReads);
    auto parser = std::make_unique<AudioParser>(stream.get());
    stream.release();
    return parser;
}

// Expects the construction over file to fail with E and text; the stream stays ours.
template <class E>
void ExpectRefused(const Bytes& file, const std::wstring& text, const char* function = nullptr,
                   int line = -1) {
    // Both read policies must end in the same refusal. The stream lives on the stack, so a
    // constructor that failed and still deleted it would break the test.
    for (bool partialReads : {false, true}) {
        ReadOnlyMemoryByteStream stream(file);
        stream.SetPartialReadPolicy(partialReads);
        ExpectFailure<E>([&] { AudioParser parser(&stream); }, text, function, line);
    }
}

// Plain values of one sample, times in seconds, kept because ReadAll deletes the sample itself.
struct Piece {
    unsigned int size;
    double timeStamp, duration;
};

// Reads until GetNextSample gives null, which leaves the parser at the end of its data. The caller
// owns each sample, hence the delete.
std::vector<Piece> ReadAll(AudioParser& parser) {
    std::vector<Piece> pieces;
    while (IMediaSample* sample = parser.GetNextSample()) {
        pieces.push_back({sample->GetDataSize(), sample->GetTimeStamp().TotalSeconds(),
                          sample->GetDuration().TotalSeconds()});
        // The number is 0 for later pieces too: the parser does not count them.
        EXPECT_EQ(sample->GetNumber(), 0u);
        EXPECT_TRUE(sample->IsKeyFrame());
        EXPECT_EQ(sample->GetCopyMode(), kCopyModeAdopted);
        delete sample;
    }
    return pieces;
}

}  // namespace

// At 176400 bytes a second, 441000 bytes last 2.5 s. They come as pieces of 176400, 176400 and
// 88200 bytes starting at 0, 1 and 2 s. Durations are cut to whole seconds, so the file reports 2
// s and the last half second reports 0 s.
TEST(AudioParser, TheWorkedExampleOfTwoAndAHalfSeconds) {
    const Bytes file = mediatest::PcmWave(WaveFormat(), 441000);
    auto parser = ParserOver(file);
    EXPECT_EQ(parser->FileDuration().TotalSeconds(), 2.0);
    // The four letters read as a little-endian number, 'd' in the lowest byte: 0x61746164.
    EXPECT_EQ(parser->Chunk().FourCC(), 1635017060u);  // "data"
    EXPECT_EQ(parser->BytesRemainingInChunk(), 441000u);
    std::unique_ptr<IMediaSample> first(parser->GetNextSample());
    // The samples start at byte 44: 12 bytes of RIFF header, 8 + 16 of the format chunk and 8 of
    // the data chunk's header.
    EXPECT_EQ(Bytes(first->GetData(), first->GetData() + 176400),
              Bytes(file.begin() + 44, file.begin() + 44 + 176400));
    std::vector<Piece> rest = ReadAll(*parser);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(first->GetDataSize(), 176400u);
    EXPECT_EQ(first->GetTimeStamp().TotalSeconds(), 0.0);
    EXPECT_EQ(first->GetDuration().TotalSeconds(), 1.0);
    EXPECT_EQ(rest[0].size, 176400u);
    EXPECT_EQ(rest[0].timeStamp, 1.0);
    EXPECT_EQ(rest[0].duration, 1.0);
    EXPECT_EQ(rest[1].size, 88200u);
    EXPECT_EQ(rest[1].timeStamp, 2.0);
    EXPECT_EQ(rest[1].duration, 0.0);
    EXPECT_TRUE(parser->IsEndOfStream());
    EXPECT_EQ(parser->GetNextSample(), nullptr);
}

// One second takes 176400 bytes in both files. The 2 bytes left over in the first yield no sample,
// while the 6 left over in the second come as a piece of their own.
TEST(AudioParser, ALastPartialBlockIsNeverHandedOut) {
    std::vector<Piece> two = ReadAll(*ParserOver(mediatest::PcmWave(WaveFormat(), 176402)));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].size, 176400u);
    std::vector<Piece> six = ReadAll(*ParserOver(mediatest::PcmWave(WaveFormat(), 176406)));
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[1].size, 6u);
}

// Positions turn into byte offsets through the byte rate: 1.3 s is 1.3 * 176400 = 229320 bytes
// into the data.
TEST(AudioParser, PositionsByTime) {
    const Bytes file = mediatest::PcmWave(WaveFormat(), 441000);
    auto parser = ParserOver(file);
    parser->SetPosition(Seconds(1.3));
    std::unique_ptr<IMediaSample> piece(parser->GetNextSample());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetTimeStamp().TotalSeconds(), 1.3);
    // Reading the piece moved the parser on by a whole second of data, which leaves 35280 bytes.
    EXPECT_EQ(parser->BytesRemainingInChunk(), 441000u - 229320u - 176400u);
    EXPECT_EQ(piece->GetData()[0], file[44 + 229320]);
    parser->SetPosition(Seconds(10));  // clamps to the file duration of 2 s
    piece.reset(parser->GetNextSample());
    EXPECT_EQ(piece->GetTimeStamp().TotalSeconds(), 2.0);
    // 2 s is byte 352800 of the data, so the clamped position still has the last 88200 bytes to
    // give.
    EXPECT_EQ(piece->GetData()[0], file[44 + 352800]);
    parser->SetPosition(Seconds(2));  // the last piece lasted "0 s": back to its start
    EXPECT_EQ(parser->BytesRemainingInChunk(), 88200u);
    parser->SetPosition(Seconds(1));
    parser->SetPosition(Seconds(1));  // the current time: nothing moves
    EXPECT_EQ(parser->BytesRemainingInChunk(), 441000u - 176400u);
    // 0.3 * 176400 = 52920, which needs no rounding, unlike the odd format below.
    EXPECT_EQ(AudioParser::BufferSizeFromAudioDuration(parser->Format(), Seconds(0.3)), 52920u);
    WaveFormat odd;
    odd.avgBytesPerSec = 10;
    odd.blockAlign = 4;
    auto oddParser = ParserOver(mediatest::PcmWave(odd, 100));
    EXPECT_EQ(AudioParser::BufferSizeFromAudioDuration(oddParser->Format(), Seconds(0.5)), 8u);  // 5 up to 8
}

// The file is shorter than a second, so its only piece starts at 0 s and lasts 0 s. Time alone
// cannot tell the parser after that piece from the parser before it. A request for 0 s must
// therefore go back to the start of the data and not pass for the current position, or the second
// ReadAll would find nothing.
TEST(AudioParser, PositioningAfterTheLastPieceOfAShortFileGoesBack) {
    const Bytes file = mediatest::PcmWave(WaveFormat(), 176400 / 2);  // half a second: the piece lasts "0 s"
    auto parser = ParserOver(file);
    ASSERT_EQ(ReadAll(*parser).size(), 1u);
    parser->SetPosition(Seconds(0));
    std::vector<Piece> again = ReadAll(*parser);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].size, 88200u);
}

// A format chunk of 16 bytes grows to 18, the size of a WAVEFORMATEX, with cbSize 0 in the two
// added bytes; this lets callers read cbSize whatever the file held. A longer block is kept whole:
// 16 bytes and 24 extra ones make 40.
TEST(AudioParser, FormatBlocksArriveWholeAndAtLeastEighteenBytes) {
    auto plain = ParserOver(mediatest::PcmWave(WaveFormat(), 100));
    ASSERT_EQ(plain->FormatSize(), 18u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(plain->Format());
    Bytes expected = mediatest::FormatChunkData(WaveFormat());
    expected.resize(18, 0);
    EXPECT_EQ(Bytes(bytes, bytes + 18), expected);
    EXPECT_EQ(plain->Format()->nAvgBytesPerSec, 176400u);
    EXPECT_EQ(plain->Format()->cbSize, 0);

    WaveFormat extensible;
    extensible.formatTag = 0xFFFE;
    const Bytes extra = {22, 0, 16, 0, 3,    0, 0, 0,    1, 0,    0,    0,
                         0,  0, 16, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    auto wide = ParserOver(WriteRiff({FormatChunk(extensible, extra), DataChunk(Bytes(16, 1))}));
    ASSERT_EQ(wide->FormatSize(), 40u);
    const auto* wideBytes = reinterpret_cast<const unsigned char*>(wide->Format());
    EXPECT_EQ(Bytes(wideBytes, wideBytes + 40), mediatest::FormatChunkData(extensible, extra));
}

// The LIST chunk takes 8 + 13 + 1 bytes. Without the step over the pad byte the next header would
// be read one byte too early, and the format chunk would not be found.
TEST(AudioParser, StepsOverOtherChunksAndPadBytes) {
    WaveChunk list{"LIST", Bytes(13, 'x'), std::nullopt};  // odd: followed by a pad byte
    WaveChunk fact{"fact", Bytes(4, 0), std::nullopt};
    auto parser = ParserOver(WriteRiff({list, FormatChunk(WaveFormat()), fact, DataChunk(Bytes(400, 9))}));
    EXPECT_EQ(parser->BytesRemainingInChunk(), 400u);
    // The actual size counts the chunk's header as well: 400 + 8.
    EXPECT_EQ(parser->ChunkActualSize(), 408u);
    std::unique_ptr<IMediaSample> piece(parser->GetNextSample());
    EXPECT_EQ(Bytes(piece->GetData(), piece->GetData() + 400), Bytes(400, 9));
}

// Each file breaks one rule of the layout: the format comes before the data, both are present,
// there is only one format, the list is a RIFF, and the format block is not too short.
TEST(AudioParser, StructuralRefusals) {
    const WaveChunk fmt = FormatChunk(WaveFormat());
    const WaveChunk data = DataChunk(Bytes(100, 0));
    ExpectRefused<data_exception>(WriteRiff({data, fmt}), L"Format or data chunk missing", "ParseWAVEHeader",
                                  311);
    ExpectRefused<exception>(WriteRiff({fmt}), L"at the end of container", "MoveToNextChunk", 182);
    ExpectRefused<variable_already_initialized_exception>(
        WriteRiff({fmt, fmt, data}), L"wave format already initialized", "ReadFormatBlock", 329);
    // Turns "RIFF" into "RIFX".
    Bytes notRiff = WriteRiff({fmt, data});
    notRiff[3] = 'X';
    ExpectRefused<exception>(notRiff, L" ", "ReadRiffHeader", 120);
    WaveChunk shortFmt{"fmt ", Bytes(14, 1), std::nullopt};
    ExpectRefused<data_exception>(WriteRiff({shortFmt, data}), L"Chunk is too small", "ReadFormatBlock", 338);
    // A chunk reaching past the RIFF list, the first chunk included.
    ExpectRefused<data_exception>(WriteRiff({fmt, data}, 30), L"Chunk size is too big");
    // The true list size is 4 + 24 + 108 = 136. With 50 the format chunk and the data chunk's
    // header still fit but its 100 bytes do not; with 20 the format chunk itself reaches past the
    // end.
    ExpectRefused<data_exception>(WriteRiff({fmt, data}, 50), L"Chunk size is too big");
    ExpectRefused<data_exception>(WriteRiff({fmt, data}, 20), L"Chunk size is too big");
    ExpectFailure<bad_pointer_exception>([] { AudioParser parser(nullptr); }, L"byteStream cannot be null",
                                         "AudioParser", 66);
}

// Time is worked out by dividing by the byte rate, and buffer sizes are rounded to the block size.
// Refusing a zero in either while the format is read keeps it out of those divisions.
TEST(AudioParser, FormatsThatWouldDivideByZeroAreRefused) {
    WaveFormat noBlock;
    noBlock.blockAlign = 0;
    ExpectRefused<data_exception>(mediatest::PcmWave(noBlock, 100), L"Invalid wave format (nBlockAlign is 0)",
                                  "ReadFormatBlock");
    WaveFormat noRate;
    noRate.avgBytesPerSec = 0;
    ExpectRefused<data_exception>(mediatest::PcmWave(noRate, 100),
                                  L"Invalid wave format (nAvgBytesPerSec is 0)", "ReadFormatBlock");
}

// The RIFF size claims almost 4 GiB as well, so these chunks fit the list they are in, and only
// the real length of the file can expose them. The probe shows that no buffer was requested at the
// declared size before the refusal.
TEST(AudioParser, SizesAreBoundedByTheFileBeforeAnythingIsAllocated) {
    WaveChunk hugeFmt = FormatChunk(WaveFormat());
    hugeFmt.declaredSize = 0xFFFFFF00u;
    WaveChunk hugeList{"LIST", Bytes(8, 0), 0x7FFFFFF0u};
    for (const Bytes& file :
         {WriteRiff({hugeFmt, DataChunk(Bytes(100, 0))}, 0xFFFFFFFFu),
          WriteRiff({FormatChunk(WaveFormat()), hugeList, DataChunk(Bytes(100, 0))}, 0xFFFFFFFFu)}) {
        ResetLargestMediaAllocation();
        ExpectRefused<data_exception>(file, L"Chunk size is too big");
        EXPECT_LE(LargestMediaAllocation(), file.size());
    }
}

// Adding the 8 bytes of the RIFF header to 0xFFFFFFFF in 32 bits would give 7, and every chunk
// would then seem to lie past the end.
TEST(AudioParser, ARiffSizeNearFourGigabytesDoesNotWrap) {
    auto parser = ParserOver(WriteRiff({FormatChunk(WaveFormat()), DataChunk(Bytes(400, 2))}, 0xFFFFFFFFu));
    EXPECT_EQ(ReadAll(*parser).size(), 1u);
}

// One second here is 4294967295 bytes, and rounding that up to a block of 4 gives 2^32, which is 0
// in 32 bits. A piece of 0 bytes would never reach the end of the data. The piece must instead be
// cut to the 1000 bytes present, and its buffer with it.
TEST(AudioParser, ARateNearFourGigabytesStillMovesOn) {
    WaveFormat huge;
    huge.avgBytesPerSec = 0xFFFFFFFFu;
    huge.blockAlign = 4;
    ResetLargestMediaAllocation();
    std::vector<Piece> pieces = ReadAll(*ParserOver(mediatest::PcmWave(huge, 1000)));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size, 1000u);
    EXPECT_LE(LargestMediaAllocation(), 1000u);
}

// The header still declares 441000 bytes, but 200000 follow it. The parser takes the smaller
// number everywhere: 200000 bytes last 1.13 s, reported as 1 s, and come as 176400 and 23600
// bytes.
TEST(AudioParser, ATruncatedDataChunkPlaysWhatTheFileHolds) {
    Bytes file = mediatest::PcmWave(WaveFormat(), 441000);
    file.resize(44 + 200000);
    for (bool partialReads : {false, true}) {
        auto parser = ParserOver(file, partialReads);
        EXPECT_EQ(parser->Chunk().DataSize(), 200000u);
        EXPECT_EQ(parser->FileDuration().TotalSeconds(), 1.0);
        std::vector<Piece> pieces = ReadAll(*parser);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[1].size, 200000u - 176400u);
    }
}

TEST(AudioParser, AShortReadIsAnErrorNotAPieceWithAnUnreadTail) {
    Bytes file = mediatest::PcmWave(WaveFormat(), 1000);
    // The stream measures 500 bytes more than it delivers: the data chunk looks whole.
    file.resize(file.size() - 500);
    auto shrunk = std::make_unique<mediatest::ShrunkStream>(file, 500);
    // With partial reads allowed the stream returns a short count, so the parser has to compare
    // that count with its request itself.
    shrunk->SetPartialReadPolicy(true);
    AudioParser parser(shrunk.release());
    ExpectFailure<partial_read_exception>(
        [&] { parser.GetNextSample(); },
        L"Bytes read not equal to requested size -- truncated or corrupt file", "ReadDataFromChunk");
}

TEST(AudioParser, OutOfMemoryPaths) {
    const Bytes file = mediatest::PcmWave(WaveFormat(), 441000);
    auto parser = ParserOver(file);
    // Set after the parser is built, so that the format block is already there and only the buffer
    // of 176400 bytes fails.
    SetMediaAllocationLimit(1000);
    ExpectFailure<out_of_memory_exception>([&] { parser->GetNextSample(); }, L"pData is null",
                                           "GetNextSample", 463);
    // Less than the 18 bytes of the format block, so now the constructor fails.
    SetMediaAllocationLimit(10);
    ExpectRefused<null_pointer_exception>(file, L"wave format is null", "ReadFormatBlock", 349);
    // The limit would otherwise stay in force for the tests that run after this one.
    SetMediaAllocationLimit(0);
}

TEST(AudioParser, InnerStepsRefuseOutOfRangeRequests) {
    auto parser = ParserOver(mediatest::PcmWave(WaveFormat(), 400));
    ExpectFailure<exception>([&] { parser->GetMediaStream(); }, L"Media stream not initialize",
                             "GetMediaStream", 485);
    // 264600 bytes are 1.5 s, cut to 1.
    EXPECT_EQ(AudioParser::AudioDurationFromBufferSize(parser->Format(), 176400 * 3 / 2).TotalSeconds(), 1.0);
}
