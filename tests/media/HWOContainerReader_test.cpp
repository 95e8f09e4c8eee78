/*
 * Builds small HWO and WAVE files in memory, damages or cuts some of them, and checks what
 * VideoParser and HWOContainerReader make of them. The video files share one layout: a 52-byte
 * header record at byte 20, then from byte 72 chunks of a four-byte id, a four-byte little-endian
 * size and a payload padded to an even length. Most parser tests read samples in order, or call
 * SetPosition and read from there, then compare numbers, times, bytes and the table of contents
 * with the frames written. The damage tests work from chunk offsets computed independently of the
 * parser. The last tests cover how the reader pairs video with audio, orders its streams and owns
 * the byte streams given to it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "media/AudioMediaStream.h"
#include "media/HWOContainerReader.h"
#include "media/LittleEndian.h"
#include "support/MediaAllocationProbe.h"
#include "media/VideoMediaStream.h"
#include "support/HwoWriter.h"
#include "support/WaveWriter.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::HwoHeader;
using mediatest::Seconds;

namespace {

// Builds one memory stream per file, in the order given, and hands the raw pointers to a reader,
// which deletes them once its constructor has returned. With partialReads set, a read across the
// end of the bytes comes back short and the parser has to notice; without it, the stream itself
// throws partial_read_exception. Both paths lead to different code in the parser, so many tests
// run twice.
std::unique_ptr<HWOContainerReader> ReaderOver(const std::vector<Bytes>& files, bool partialReads = false) {
    std::vector<IByteStream*> streams;
    for (const Bytes& file : files) {
        auto* stream = new ReadOnlyMemoryByteStream(file);
        stream->SetPartialReadPolicy(partialReads);
        streams.push_back(stream);
    }
    return std::make_unique<HWOContainerReader>(streams);
}

// Same stream set-up as ReaderOver, but for a bare parser. The header is parsed inside the
// VideoParser constructor, so a bad header throws from here and not from the first read.
std::unique_ptr<VideoParser> ParserOver(const Bytes& file, bool partialReads = false) {
    auto* stream = new ReadOnlyMemoryByteStream(file);
    stream->SetPartialReadPolicy(partialReads);
    return std::make_unique<VideoParser>(stream);
}

// Reads the next sample, checks its number and returns it.
std::unique_ptr<IMediaSample> Next(VideoParser& parser) {
    // The caller owns the sample that GetNextSample returns, so it goes straight into a
    // unique_ptr. Null passes through unchanged and means the end of the stream; tests therefore
    // assert on the pointer before they compare the number.
    return std::unique_ptr<IMediaSample>(parser.GetNextSample());
}

}  // namespace

// Three frames and a zoom of 2, with the HwoHeader defaults for the rest. The display size of 60
// by 44 lies inside the 64 by 48 pixels of the frame, and the crop offsets differ from each other,
// so swapped width and height or left and top would show up.
TEST(HWOContainerReader, DescribesTheFractalStreamFromTheHeader) {
    HwoHeader header;
    header.zoom = 2;
    auto reader = ReaderOver({mediatest::WriteHwo(header, mediatest::HwoFrames({1, 0, 0}))});
    ASSERT_EQ(reader->GetNumberOfMediaStreams(), 1u);
    auto* stream = dynamic_cast<VELOMAVideoMediaStream*>(reader->GetStreams()[0]);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetId(), HWOContainerReader::VIDEO_STREAM_ID);
    EXPECT_EQ(stream->GetMediaStreamSubtype(), kSubtypeFourCC);
    EXPECT_EQ(stream->GetFourCCCode(), KYV2_Payload_FOURCC_CODE);
    EXPECT_EQ(stream->GetNumberOfSamples(), 3u);
    EXPECT_EQ(stream->GetNumberOfSamplesPerSecond().Numerator(), 25u);
    EXPECT_EQ(stream->GetNumberOfSamplesPerSecond().Denominator(), 1u);
    EXPECT_EQ(stream->GetPixelWidth(), 64u);
    EXPECT_EQ(stream->GetPixelHeight(), 48u);
    EXPECT_EQ(stream->GetDisplayWidth(), 60u);
    EXPECT_EQ(stream->GetDisplayHeight(), 44u);
    EXPECT_EQ(stream->GetPixelCropLeft(), 1u);
    EXPECT_EQ(stream->GetPixelCropTop(), 2u);
    EXPECT_EQ(stream->GetPixelAspectRatioNumerator(), 1u);
    EXPECT_EQ(stream->GetPixelAspectRatioDenominator(), 1u);
    EXPECT_EQ(stream->GetVideoInterlaceMode(), 2);
    // The version-2 record, byte for byte: version, depth, block widths, flag, scale, default,
    // method, format version 1, reserved words.
    Bytes record;
    // Four words, one flag byte and six words make 41 bytes. The single byte leaves everything
    // after it unaligned, which is why the expected record is appended field by field and not
    // copied from a struct.
    for (uint32_t v : {2u, 24u, 16u, 4u}) mediatest::AppendLE32(record, v);
    record.push_back(1);
    for (uint32_t v : {2u, 2u, 1u, 1u, 0u, 0u}) mediatest::AppendLE32(record, v);
    EXPECT_EQ(stream->GetCodecPrivateData(), record);
    EXPECT_FALSE(reader->IsStillImage());
}

// The zoom is taken from the reserved word of the global header and ends up in three fields of the
// codec private data. Zoom 1 shows that the scale word is no plain copy of it: the flag is set,
// the scale is 2 and only the default is 1. Zoom 0 clears flag and scale, yet the default stays 1.
TEST(HWOContainerReader, ZoomValueGivesFlagScaleAndDefault) {
    struct Case {
        uint32_t zoom;
        bool flag;
        unsigned int scaleWord, defaultWord;
    };
    for (const Case& c : {Case{0, false, 0, 1}, Case{1, true, 2, 1}, Case{2, true, 2, 2}, Case{4, true, 4, 4},
                          Case{8, true, 8, 8}}) {
        HwoHeader header;
        header.zoom = c.zoom;
        auto reader = ReaderOver({mediatest::WriteHwo(header, mediatest::HwoFrames({1}))});
        auto* stream = dynamic_cast<VELOMAVideoMediaStream*>(reader->GetStreams()[0]);
        // Offsets into the record: four words take bytes 0 to 15, so the flag is byte 16, the
        // scale word starts at 17 and the default word at 21. Adding a field in front of them
        // would move all three.
        Bytes record = stream->GetCodecPrivateData();
        EXPECT_EQ(record[16] != 0, c.flag) << c.zoom;
        EXPECT_EQ(GetLE32(&record[17]), c.scaleWord) << c.zoom;
        EXPECT_EQ(GetLE32(&record[21]), c.defaultWord) << c.zoom;
    }
    // One value between the accepted ones, the next power of two above 8, and the largest word.
    // The last also fails a check that treats the word as signed and only compares it with an
    // upper limit.
    for (uint32_t bad : {3u, 16u, 0xFFFFFFFFu}) {
        HwoHeader header;
        header.zoom = bad;
        ExpectFailure<exception>(
            [&] { ReaderOver({mediatest::WriteHwo(header, mediatest::HwoFrames({1}))}); },
            L"Invalid zoom value (in Global_header_type.reserved)", "HWOContainerReader", 52);
    }
}

// Each refusal changes one field of an otherwise good header, so the message can only come from
// that field's check.
TEST(VideoParser, HeaderChecks) {
    auto parse = [](HwoHeader header) { ParserOver(mediatest::WriteHwo(header, mediatest::HwoFrames({1}))); };
    HwoHeader noFrames;
    noFrames.frameCount = 0;
    ExpectFailure<data_exception>([&] { parse(noFrames); }, L"No frames", "ParseHeader", 65);
    // The limit is inclusive: 16384 passes in both directions at once, and 16385 in either one
    // fails with its own message.
    HwoHeader edge;
    edge.frameWidth = 16384;
    edge.frameHeight = 16384;
    EXPECT_NO_THROW(parse(edge));
    HwoHeader wide;
    wide.frameWidth = 16385;
    ExpectFailure<data_exception>([&] { parse(wide); }, L"Frame width too big", "ParseHeader", 66);
    HwoHeader tall;
    tall.frameHeight = 16385;
    ExpectFailure<data_exception>([&] { parse(tall); }, L"Frame height too big", "ParseHeader", 67);
    HwoHeader stillRate;
    stillRate.rateNumerator = 0;
    ExpectFailure<data_exception>([&] { parse(stillRate); }, L"Invalid frame rate (numerator is 0)",
                                  "ParseHeader");
    ExpectFailure<bad_pointer_exception>([] { VideoParser parser(nullptr); }, L"byteStream cannot be null",
                                         "VideoParser", 17);
    auto* moved = new ReadOnlyMemoryByteStream(mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames({1})));
    // The constructor throws, so the stream stays with the test and this pointer deletes it. A
    // constructor that deleted its stream on failure would make this a double delete.
    std::unique_ptr<ReadOnlyMemoryByteStream> owned(moved);
    // The parser insists on starting at byte 0 and does not rewind by itself; even one byte off is
    // refused.
    moved->SetPosition(1ull);
    ExpectFailure<exception>([&] { VideoParser parser(moved); },
                             L"Current position not at start of file/header", "ParseHeader", 52);
}

// Unusual values in every field read back here, including filler in the leading bytes, show that
// the record is kept as stored and not rebuilt from the fields the parser understands.
TEST(VideoParser, KeepsTheHeaderRecordByteForByte) {
    HwoHeader header;
    header.leading.fill(0xAB);
    header.rateNumerator = 30000;
    header.rateDenominator = 1001;
    header.zoom = 4;
    const Bytes file = mediatest::WriteHwo(header, mediatest::HwoFrames({1, 0}));
    auto parser = ParserOver(file);
    const Global_header_type record = parser->GetHeader();
    Bytes kept(sizeof record);
    std::memcpy(kept.data(), &record, sizeof record);
    // Bytes 20 to 71 of the file are the record, so the comparison also requires the struct to be
    // exactly 52 bytes, without padding. A field added or realigned in Global_header_type breaks
    // it here first.
    EXPECT_EQ(kept, Bytes(file.begin() + 20, file.begin() + 72));
    EXPECT_EQ(record.frame_rate_numerator, 30000);
    EXPECT_EQ(record.frame_count, 2u);
    EXPECT_EQ(record.reserved, 4u);
    EXPECT_EQ(record.encode_method, 1u);
    // 1001/30000 s is 33366666.67 ns, so the duration is rounded to the nearest nanosecond and not
    // cut off.
    EXPECT_EQ(parser->GetFrameDuration().TotalNanoseconds(), 33366667u);
}

// A zero denominator would otherwise reach a division. The stored value stays as it is in the
// file, while the stream's rate and the frame duration are worked out as if it were 1: 30/1 frames
// a second, or 33333333 ns a frame.
TEST(VideoParser, ADenominatorOfZeroReadsAsOne) {
    HwoHeader header;
    header.rateNumerator = 30;
    header.rateDenominator = 0;
    auto reader = ReaderOver({mediatest::WriteHwo(header, mediatest::HwoFrames({1}))});
    Ratio<unsigned int> rate = reader->GetStreams()[0]->GetNumberOfSamplesPerSecond();
    EXPECT_EQ(rate.Numerator(), 30u);
    EXPECT_EQ(rate.Denominator(), 1u);
    // The cast holds because the reader was given a single video file, so stream 0 is the video
    // stream and its reader is a VideoParser.
    auto* parser = static_cast<VideoParser*>(reader->GetMediaStreamReader(*reader->GetStreams()[0]));
    EXPECT_EQ(parser->GetFrameRateDenominator(), 0u);
    EXPECT_EQ(parser->GetFrameDuration().TotalNanoseconds(), 33333333u);
}

// The three frames have types 1, 0 and 2, and only type 1 counts as a key frame. At 25 frames a
// second, frame i (from zero) is stamped i times 40 ms.
TEST(VideoParser, HandsOutEveryFrameWithNumberTimeAndZeroedSlack) {
    std::vector<Bytes> frames = {mediatest::HwoFrame(1, 11, 1), mediatest::HwoFrame(0, 20, 2),
                                 mediatest::HwoFrame(2, 7, 3)};
    auto parser = ParserOver(mediatest::WriteHwo(HwoHeader(), frames));
    for (size_t i = 0; i < frames.size(); ++i) {
        auto sample = Next(*parser);
        ASSERT_NE(sample, nullptr);
        // The payload is padded to an even length in the file, and the sample includes that
        // padding: 11 bytes become 12, and with the four zero bytes behind them the sample has 16.
        const size_t padded = frames[i].size() + frames[i].size() % 2;
        EXPECT_EQ(sample->GetNumber(), i + 1);
        EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), i * 40000000u);
        EXPECT_EQ(sample->GetDuration().TotalNanoseconds(), 40000000u);
        EXPECT_EQ(sample->IsKeyFrame(), i == 0);
        EXPECT_EQ(sample->GetCopyMode(), kCopyModeAdopted);
        ASSERT_EQ(sample->GetDataSize(), padded + 4);  // an odd frame of S bytes hands out S + 5
        const unsigned char* data = sample->GetData();
        EXPECT_EQ(Bytes(data, data + frames[i].size()), frames[i]);
        // Only the four bytes after the padded payload have to be zero. The padding byte of an odd
        // frame comes from the file and is not checked here.
        EXPECT_EQ(Bytes(data + padded, data + padded + 4), Bytes(4, 0));
    }
    // The end is a lasting state: asking again gives null again, with no exception and no restart.
    EXPECT_EQ(parser->GetNextSample(), nullptr);
    EXPECT_EQ(parser->GetNextSample(), nullptr);
    EXPECT_TRUE(parser->IsEndOfStream());
}

// One parser serves all the positions in turn, so each seek starts from wherever the last one left
// it, with the table partly or wholly filled. The order of the cases jumps back and forth on
// purpose of that.
TEST(VideoParser, PositionsOnTheKeyFrameAtOrBeforeTheTime) {
    //                                 1  2  3  4  5  6  7  8  9  10
    const std::vector<uint8_t> types = {1, 0, 0, 0, 1, 0, 0, 2, 1, 0};
    auto parser = ParserOver(mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames(types)));
    struct Case {
        double seconds;
        unsigned long long number;
    };
    // Frame n covers the 40 ms from (n - 1) * 0.04 s. So 0.25 s falls in frame 7 and goes back to
    // key frame 5; 0.16 s is exactly the start of frame 5 and stays there, while 0.15 s is still
    // frame 4 and goes back to 1. A time beyond the end counts as the last frame, 10, which goes
    // back to 9.
    for (const Case& c : {Case{0.25, 5}, Case{0.0, 1}, Case{0.39, 9}, Case{0.16, 5}, Case{0.15, 1},
                          Case{100.0, 9}, Case{0.06, 1}}) {
        parser->SetPosition(Seconds(c.seconds));
        auto sample = Next(*parser);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetNumber(), c.number) << c.seconds;
        EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), (c.number - 1) * 40000000u) << c.seconds;
        EXPECT_TRUE(sample->IsKeyFrame());
        // Reading on after a seek continues with the very next frame, so positioning has to
        // restore the frame counter as well as the byte position.
        auto following = Next(*parser);
        ASSERT_NE(following, nullptr);
        EXPECT_EQ(following->GetNumber(), c.number + 1);
    }
    ASSERT_EQ(parser->GetTableOfContents().size(), 10u);  // seeking back never duplicated an entry
    EXPECT_EQ(parser->GetTableOfContents()[7].frameType, 2);
    EXPECT_EQ(parser->GetTableOfContents()[0].position, 72u);
}

// At 1.2 s frame 31 is due, which the header's count of 40 allows, but the file ends after five.
// The scan stops there without an error, since the file ends cleanly at a chunk's end.
TEST(VideoParser, PositioningStopsAtTheEndOfAShortStream) {
    HwoHeader header;
    header.frameCount = 40;  // more than the file holds
    auto parser = ParserOver(mediatest::WriteHwo(header, mediatest::HwoFrames({1, 0, 1, 0, 0})));
    parser->SetPosition(Seconds(1.2));
    auto sample = Next(*parser);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetNumber(), 3u);  // the last key frame found
    EXPECT_EQ(parser->GetTableOfContents().size(), 5u);
}

// Unlike the clean end in the test before, the file ends inside a chunk here. Positioning must
// swallow that and settle on a whole key frame, whereas plain reading up to the same place still
// throws.
TEST(VideoParser, PositioningStopsAtTheLastWholeChunkOfAFileCutShort) {
    HwoHeader header;
    header.frameCount = 40;
    const std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 1, 0, 0});
    const Bytes file = mediatest::WriteHwo(header, frames);
    size_t lastChunk = 72;  // where the fifth chunk starts
    // Walks over the first four chunks: 8 header bytes each, plus the payload rounded up to an
    // even length.
    for (size_t i = 0; i < 4; ++i) lastChunk += 8 + (frames[i].size() + 1) / 2 * 2;
    struct Case {
        size_t cut;  // bytes kept
        const char* where;
    };
    for (const Case& c :
         {Case{file.size() - 3, "in the last payload"}, Case{lastChunk + 5, "in the last header"},
          Case{lastChunk + 8 + 1, "after the last header"}}) {
        for (bool partialReads : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.where << (partialReads ? ", partial reads" : ""));
            auto parser =
                ParserOver(Bytes(file.begin(), file.begin() + static_cast<long long>(c.cut)), partialReads);
            // The first time lies far beyond the cut and the second is exactly that of the cut
            // fifth frame. Both passes use the same parser, so the second also shows that the
            // error met while reading on does not spoil a later seek.
            for (double seconds : {1.2, 0.16}) {
                parser->SetPosition(Seconds(seconds));
                auto sample = Next(*parser);
                ASSERT_NE(sample, nullptr);
                EXPECT_EQ(sample->GetNumber(), 3u) << seconds;  // the last key frame before the cut
                auto following = Next(*parser);
                ASSERT_NE(following, nullptr);
                EXPECT_EQ(following->GetNumber(), 4u);
                // Reading on meets the cut.
                EXPECT_THROW(parser->GetNextSample(), exception);
            }
            // The cut chunk gets no entry, whether its header is whole or not.
            EXPECT_EQ(parser->GetTableOfContents().size(), 4u);
        }
    }
}

// There is no type 1 frame to go back to from frame 3, the one due at 0.1 s. The first frame is
// the fallback, so a caller gets a sample and not an error.
TEST(VideoParser, PositioningWithoutAKeyFrameSettlesOnTheFirstFrame) {
    auto parser = ParserOver(mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames({0, 0, 0, 2})));
    parser->SetPosition(Seconds(0.1));
    auto sample = Next(*parser);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetNumber(), 1u);
}

// A size field is compared with the bytes left in the stream before a buffer of that size is asked
// for. Otherwise a few damaged bytes could demand gigabytes.
TEST(VideoParser, ChunkSizesAreCheckedBeforeAnythingIsAllocated) {
    struct Case {
        uint32_t size;
        const wchar_t* message;
    };
    // 0 and 1 are below the smallest payload accepted, and 31 is only just more than the chunk
    // holds. 0xFFFFFFFF would wrap to 0 if rounded up to even in 32 bits, and 0x7FFFFFFF would
    // turn negative in a signed int, so the bounds check has to come out right for both.
    for (const Case& c : {Case{0, L"Chunk size is too small"}, Case{1, L"Chunk size is too small"},
                          Case{0xFFFFFFFFu, L"Chunk size is beyond the end of the stream"},
                          Case{0x7FFFFFFFu, L"Chunk size is beyond the end of the stream"},
                          Case{31, L"Chunk size is beyond the end of the stream"}}) {
        Bytes file = mediatest::WriteHwo(HwoHeader(), {mediatest::HwoFrame(1, 30, 1)});
        // Byte 76 is the size field of the first chunk: 72 for its start plus 4 for the id.
        mediatest::PutLE32(file, 76, c.size);
        for (bool partialReads : {false, true}) {
            auto parser = ParserOver(file, partialReads);
            // The probe keeps a running maximum, so it is reset after the parser is built; what
            // the constructor allocated does not count.
            ResetLargestMediaAllocation();
            ExpectFailure<data_exception>([&] { parser->GetNextSample(); }, c.message, "GetNextSample");
            // With no whole chunk in the file there is nothing to land on, so SetPosition passes
            // the same error on, still named after GetNextSample.
            ExpectFailure<data_exception>([&] { parser->SetPosition(Seconds(1)); }, c.message,
                                          "GetNextSample");
            EXPECT_LE(LargestMediaAllocation(), file.size());
        }
    }
}

// Covers which error each kind of damage gives. A payload cut short is found by the size check,
// before the read, so its error does not depend on the partial read policy; a header cut short is
// found by the read itself, so there the policy decides.
TEST(VideoParser, DamagedChunksFailWithTheirErrors) {
    Bytes file = mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames({1, 0}));
    Bytes wrongId = file;
    wrongId[72] = 'X';
    ExpectFailure<data_exception>([&] { ParserOver(wrongId)->GetNextSample(); }, L"Riff Id is not 'PICT'",
                                  "GetNextSample", 121);
    // Cut inside the second chunk's payload: the first frame still comes out.
    Bytes cutPayload(file.begin(), file.end() - 3);
    for (bool partialReads : {false, true}) {
        auto parser = ParserOver(cutPayload, partialReads);
        EXPECT_NE(Next(*parser), nullptr);
        ExpectFailure<data_exception>([&] { parser->GetNextSample(); },
                                      L"Chunk size is beyond the end of the stream");
    }
    // Cut inside the second chunk's header.
    const size_t secondChunk = 72 + 8 + 40;
    Bytes cutHeader(file.begin(), file.begin() + secondChunk + 5);
    // With partial reads the stream returns the 5 bytes and the parser compares the count with the
    // header size. Below, the strict stream throws before the parser gets to compare anything.
    auto lenient = ParserOver(cutHeader, true);
    EXPECT_NE(Next(*lenient), nullptr);
    ExpectFailure<io_exception>([&] { lenient->GetNextSample(); },
                                L"Bytes read not equal to chunk header size", "GetNextSample", 116);
    auto strict = ParserOver(cutHeader, false);
    EXPECT_NE(Next(*strict), nullptr);
    ExpectFailure<partial_read_exception>([&] { strict->GetNextSample(); },
                                          L"Number of bytes read different than requested");
}

namespace {

// Where each chunk of the file starts.
std::vector<size_t> ChunkStarts(const std::vector<Bytes>& frames) {
    // Starts are worked out from the frames written, not read back from the file, so they stay
    // right after the size fields have been damaged. A payload of 11 bytes at 72 puts the next
    // chunk at 72 + 8 + 12 = 92.
    std::vector<size_t> starts;
    size_t at = 72;
    for (const Bytes& frame : frames) {
        starts.push_back(at);
        at += 8 + (frame.size() + 1) / 2 * 2;
    }
    return starts;
}

enum class ChunkDamage { Id, SizeZero, SizeHuge, SizeShort, HeaderZeroed, IdAndPayloadStart };

// Damage to a chunk's header that leaves the chunk before it whole.
constexpr ChunkDamage kNeighbourDamage[] = {ChunkDamage::Id, ChunkDamage::SizeZero, ChunkDamage::SizeHuge,
                                            ChunkDamage::HeaderZeroed, ChunkDamage::IdAndPayloadStart};

const char* Name(ChunkDamage damage) {
    switch (damage) {
        case ChunkDamage::Id:
            return "id";
        case ChunkDamage::SizeZero:
            return "size 0";
        case ChunkDamage::SizeHuge:
            return "size past the end";
        case ChunkDamage::SizeShort:
            return "size 6 short";
        case ChunkDamage::HeaderZeroed:
            return "header zeroed";
        case ChunkDamage::IdAndPayloadStart:
            return "id and first payload bytes";
    }
    return "";
}

// Changes bytes in place and keeps the file's length, so the chunks behind the damaged one stay
// where ChunkStarts puts them. The argument chunk is a byte offset, not an index.
void Damage(Bytes& file, size_t chunk, ChunkDamage damage) {
    switch (damage) {
        case ChunkDamage::Id:
            // Only the id breaks: PICT becomes PXCT while the size still leads to the next chunk.
            file[chunk + 1] = 'X';
            break;
        case ChunkDamage::SizeZero:
            mediatest::PutLE32(file, chunk + 4, 0);
            break;
        case ChunkDamage::SizeHuge:
            // Still positive as a signed 32-bit number and already even, so neither sign nor
            // padding gives it away; only the length of the stream does.
            mediatest::PutLE32(file, chunk + 4, 0x7FFFFFF0u);
            break;
        case ChunkDamage::SizeShort:
            // Taking off an even number keeps the size's parity, so the end it claims falls inside
            // the payload, 6 bytes before the real one. The field must hold at least 6 beforehand.
            mediatest::PutLE32(file, chunk + 4, GetLE32(file.data() + chunk + 4) - 6);
            break;
        case ChunkDamage::HeaderZeroed:
            std::fill(file.begin() + chunk, file.begin() + chunk + 8, 0);
            break;
        case ChunkDamage::IdAndPayloadStart:
            // Twelve bytes cover the id, the size and the first four payload bytes. The size then
            // reads 0x5A5A5A5A, far past the end of these files, so it cannot lead to the next
            // chunk.
            std::fill(file.begin() + chunk, file.begin() + chunk + 12, 'Z');
            break;
    }
}

}  // namespace

// The contract for damage in the middle of a file: one exception for the damaged chunk, then the
// next call returns the frame after it with the number and time it would have had anyway. The
// damaged chunk keeps its place in the count, which is what keeps sound and picture together.
TEST(VideoParser, ADamagedChunkFailsOnceAndReadingGoesOnAtTheNextWholeChunk) {
    //                                   1  2  3  4  5  6  7  8
    const std::vector<uint8_t> types = {1, 0, 0, 1, 0, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    const std::vector<size_t> starts = ChunkStarts(frames);
    for (ChunkDamage damage : kNeighbourDamage) {
        for (size_t damaged : {size_t{1}, size_t{4}}) {  // the second and the fifth chunk (zero-based 1, 4)
            for (bool partialReads : {false, true}) {
                SCOPED_TRACE(testing::Message() << Name(damage) << " in chunk " << damaged + 1
                                                << (partialReads ? ", partial reads" : ""));
                Bytes file = whole;
                Damage(file, starts[damaged], damage);
                auto parser = ParserOver(file, partialReads);
                for (size_t i = 0; i < frames.size(); ++i) {
                    if (i == damaged) {
                        EXPECT_THROW(parser->GetNextSample(), exception);
                        // The flag describes the failure just thrown. There are whole chunks
                        // further on, so this one is damage and not a cut, even when the damaged
                        // size points past the end.
                        EXPECT_FALSE(parser->FailureReachedEndOfBytes());
                        continue;
                    }
                    auto sample = Next(*parser);
                    ASSERT_NE(sample, nullptr) << "frame " << i + 1;
                    EXPECT_EQ(sample->GetNumber(), i + 1);
                    EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), i * 40000000u);
                    EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
                }
                EXPECT_EQ(parser->GetNextSample(), nullptr);
                const auto& toc = parser->GetTableOfContents();
                ASSERT_EQ(toc.size(), frames.size());
                // The damaged chunk has an entry too, at its true start and with a type of its
                // own. A table without it would shift every later index against the frame numbers.
                for (size_t i = 0; i < toc.size(); ++i) {
                    EXPECT_EQ(toc[i].position, starts[i]) << "entry " << i;
                    EXPECT_EQ(toc[i].frameType, i == damaged ? kDamagedChunkType : types[i]) << "entry " << i;
                }
            }
        }
    }
}

// A chunk id and a size inside a damaged chunk's payload look like a chunk of their own; but their
// size leads to no chunk id and not to the end of the file, so they are no whole chunk, and reading
// goes on at the next whole chunk, whose frame they would otherwise have cost.
TEST(VideoParser, AnIdAndSizeInsideADamagedChunkAreNoChunkToResumeAt) {
    //                                   1  2  3  4  5  6  7  8
    const std::vector<uint8_t> types = {1, 0, 0, 1, 0, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    const std::vector<size_t> starts = ChunkStarts(frames);
    // The false header sits four bytes into the payload of the third chunk, behind its real header
    // of 8 bytes.
    const size_t damaged = 2, planted = starts[damaged] + 8 + 4;
    struct Case {
        const char* what;
        size_t leadsTo;  // where the planted size leads
    };
    const Case cases[] = {
        {"into the next chunk's payload", starts[damaged + 1] + 20},
        {"two bytes before the next chunk's id", starts[damaged + 1] - 2},
        {"just past the next chunk's id", starts[damaged + 1] + 2},
        {"into the chunk after the next", starts[damaged + 2] + 12},
    };
    for (const Case& c : cases) {
        for (bool partialReads : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (partialReads ? ", partial reads" : ""));
            Bytes file = whole;
            Damage(file, starts[damaged], ChunkDamage::Id);
            std::memcpy(file.data() + planted, "PICT", 4);
            // A chunk ends at its start + 8 + size, so this size makes the false chunk end exactly
            // at leadsTo. The targets include near misses of two bytes on either side of a real
            // id, which a loose comparison would let through.
            mediatest::PutLE32(file, planted + 4, static_cast<uint32_t>(c.leadsTo - planted - 8));
            auto parser = ParserOver(file, partialReads);
            for (size_t i = 0; i < frames.size(); ++i) {
                if (i == damaged) {
                    EXPECT_THROW(parser->GetNextSample(), exception);
                    continue;
                }
                std::unique_ptr<IMediaSample> sample;
                // A frame lost to the false chunk shows up as an exception on an undamaged frame.
                // Catching it here names the frame in the failure instead of just ending the test.
                try {
                    sample = Next(*parser);
                } catch (const exception& e) {
                    FAIL() << "frame " << i + 1 << " is lost: " << mediatest::Narrow(e.describe_simple());
                }
                ASSERT_NE(sample, nullptr) << "frame " << i + 1;
                EXPECT_EQ(sample->GetNumber(), i + 1);
                EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
            }
            EXPECT_EQ(parser->GetNextSample(), nullptr);
            // Positioned at the key frame after the damage, the reader lands on it.
            parser->SetPosition(Seconds(static_cast<double>(damaged + 1) / 25.0 + 0.001));
            // The time asked for is 3/25 s + 1 ms = 0.121 s, just inside frame 4. The extra
            // millisecond keeps rounding in the double from landing on frame 3.
            auto sample = Next(*parser);
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(sample->GetNumber(), damaged + 2);
        }
    }
}

namespace {

// The file with the size field of chunk (zero-based) set to size.
Bytes WithChunkSize(const Bytes& whole, const std::vector<size_t>& starts, size_t chunk, uint32_t size) {
    Bytes file = whole;
    mediatest::PutLE32(file, starts[chunk] + 4, size);
    return file;
}

uint32_t ChunkDataSize(const Bytes& file, size_t start) { return GetLE32(file.data() + start + 4); }

}  // namespace

// The id of the fourth chunk is intact and only its size is wrong, so the failure has to be found
// by looking at where the size leads. The frame itself is given up even if all its bytes are
// there, because its true length is no longer known.
TEST(VideoParser, ASizeThatDoesNotLeadToTheNextChunkCostsItsOwnFrameOnlyAndFramesKeepTheirNumbers) {
    //                                   1  2  3  4  5  6  7  8
    const std::vector<uint8_t> types = {1, 0, 0, 1, 0, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    const std::vector<size_t> starts = ChunkStarts(frames);
    const size_t damaged = 3;  // the fourth chunk, a key frame
    const uint32_t size = ChunkDataSize(whole, starts[damaged]);
    // Full length of the fifth chunk, header included. Adding it to the fourth chunk's size moves
    // the claimed end from the start of the fifth chunk to the start of the sixth.
    const uint32_t next = static_cast<uint32_t>(starts[damaged + 2] - starts[damaged + 1]);
    struct Case {
        const char* what;
        uint32_t size;
    };
    // The last two cases are the hardest: their sizes lead to a genuine id, so checking for one
    // there finds nothing wrong, and chunks five or five and six would vanish unnoticed. The
    // header's count of 8 frames is what shows that chunks were passed over.
    const Case cases[] = {
        {"6 bytes short", size - 6},
        {"12 bytes short", size - 12},
        {"half", size / 2},
        {"6 bytes long", size + 6},
        {"into the middle of the chunk after the next", size + next + 20},
        {"over the next chunk exactly", size + next},
        {"over the next two chunks exactly",
         static_cast<uint32_t>(size + starts[damaged + 3] - starts[damaged + 1])},
    };
    for (const Case& c : cases) {
        const Bytes file = WithChunkSize(whole, starts, damaged, c.size);
        for (bool partialReads : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (partialReads ? ", partial reads" : ""));
            auto parser = ParserOver(file, partialReads);
            for (size_t i = 0; i < frames.size(); ++i) {
                if (i == damaged) {
                    EXPECT_THROW(parser->GetNextSample(), data_exception);
                    EXPECT_FALSE(parser->FailureReachedEndOfBytes());
                    continue;
                }
                auto sample = Next(*parser);
                ASSERT_NE(sample, nullptr) << "frame " << i + 1;
                EXPECT_EQ(sample->GetNumber(), i + 1);
                EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), i * 40000000u);
                EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
            }
            EXPECT_EQ(parser->GetNextSample(), nullptr);
            const auto& toc = parser->GetTableOfContents();
            ASSERT_EQ(toc.size(), frames.size());
            for (size_t i = 0; i < toc.size(); ++i) EXPECT_EQ(toc[i].position, starts[i]) << "entry " << i;
            // Positioning by skipping over chunks not read yet finds the same chunks.
            for (double seconds : {0.20, 0.30}) {
                auto fresh = ParserOver(file, partialReads);
                fresh->SetPosition(Seconds(seconds));
                auto landed = Next(*fresh);
                ASSERT_NE(landed, nullptr);
                EXPECT_EQ(landed->GetNumber(), seconds < 0.25 ? 1u : 7u);
                EXPECT_EQ(fresh->GetTableOfContents().size(), seconds < 0.25 ? 6u : 8u);
                EXPECT_EQ(
                    Bytes(landed->GetData(), landed->GetData() + frames[landed->GetNumber() - 1].size()),
                    frames[landed->GetNumber() - 1]);
            }
        }
    }
}

TEST(VideoParser, AnIdAndASizeDamagedInOneStreamEachCostTheirOwnFrameOnly) {
    // A size that runs exactly over the next chunk makes the chunks after an earlier damaged id one
    // fewer than the header counts: the id's damage must not take that frame for its own.
    const std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    const std::vector<size_t> starts = ChunkStarts(frames);
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    // The size that makes a chunk run exactly to the start of the second chunk after it. It needs
    // two more chunks behind it, which both cases have.
    const auto overNext = [&](size_t chunk) {
        return static_cast<uint32_t>(ChunkDataSize(whole, starts[chunk]) + starts[chunk + 2] -
                                     starts[chunk + 1]);
    };
    struct Case {
        size_t id, size;  // zero-based chunks
    };
    // Take the first case: behind the damaged third chunk, following the sizes meets chunks 4, 5,
    // 6, 7, 9 and 10, because 7 steps over 8. That makes 9 of 10 in all, and charging the one
    // lacking to the damaged id would number frame 4 as 5. The second case has the same damage in
    // the other order.
    for (const Case& c : {Case{2, 6}, Case{6, 2}}) {
        SCOPED_TRACE(testing::Message() << "id of chunk " << c.id + 1 << ", size of chunk " << c.size + 1);
        Bytes file = WithChunkSize(whole, starts, c.size, overNext(c.size));
        Damage(file, starts[c.id], ChunkDamage::Id);
        auto parser = ParserOver(file);
        for (size_t i = 0; i < frames.size(); ++i) {
            if (i == c.id || i == c.size) {
                EXPECT_THROW(parser->GetNextSample(), data_exception) << "frame " << i + 1;
                continue;
            }
            auto sample = Next(*parser);
            ASSERT_NE(sample, nullptr) << "frame " << i + 1;
            EXPECT_EQ(sample->GetNumber(), i + 1);
            EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
        }
        EXPECT_EQ(parser->GetNextSample(), nullptr);
        EXPECT_EQ(parser->GetTableOfContents().size(), frames.size());
    }
}

TEST(VideoParser, ASizeThatFallsShortAndALaterSizeThatRunsOverChunksEachCostTheirOwnFrameOnly) {
    // The chunks counted after a short size, to weigh it against the header's count, include one
    // whose size runs over others: counted as one, they come up short, and the short size would be
    // trusted and every frame up to the later damage numbered one late.
    const std::vector<uint8_t> types = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    const std::vector<size_t> starts = ChunkStarts(frames);
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    // Extends the size of a chunk over the given number of whole chunks behind it, to the start of
    // the one after. Sizes are taken from the undamaged file, so the order in which damage is
    // applied does not matter.
    const auto over = [&](size_t chunk, size_t chunks) {
        return static_cast<uint32_t>(ChunkDataSize(whole, starts[chunk]) + starts[chunk + 1 + chunks] -
                                     starts[chunk + 1]);
    };
    struct Case {
        size_t shortChunk;  // zero-based
        uint32_t shortBy;
        size_t overChunk;  // zero-based
        size_t runOver;    // chunks its size runs over exactly
    };
    // Twelve bytes left over by a short size have room for a smallest chunk, 8 header bytes and 2
    // of payload, so they could pass for a chunk of their own; six cannot. The third case runs
    // over two chunks at once, and the last puts the long size on the key frame due in the seek
    // below.
    const Case cases[] = {{1, 12, 6, 1}, {1, 6, 6, 1}, {2, 12, 4, 2}, {1, 12, 9, 1}};
    for (const Case& c : cases) {
        for (bool partialReads : {false, true}) {
            SCOPED_TRACE(testing::Message() << "chunk " << c.shortChunk + 1 << " " << c.shortBy
                                            << " bytes short, chunk " << c.overChunk + 1 << " over "
                                            << c.runOver << (partialReads ? ", partial reads" : ""));
            Bytes file = WithChunkSize(whole, starts, c.overChunk, over(c.overChunk, c.runOver));
            mediatest::PutLE32(file, starts[c.shortChunk] + 4,
                               ChunkDataSize(whole, starts[c.shortChunk]) - c.shortBy);
            auto parser = ParserOver(file, partialReads);
            for (size_t i = 0; i < frames.size(); ++i) {
                if (i == c.shortChunk || i == c.overChunk) {
                    EXPECT_THROW(parser->GetNextSample(), data_exception) << "frame " << i + 1;
                    continue;
                }
                auto sample = Next(*parser);
                ASSERT_NE(sample, nullptr) << "frame " << i + 1;
                EXPECT_EQ(sample->GetNumber(), i + 1);
                EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
            }
            EXPECT_EQ(parser->GetNextSample(), nullptr);
            const auto& toc = parser->GetTableOfContents();
            ASSERT_EQ(toc.size(), frames.size());
            for (size_t i = 0; i < toc.size(); ++i) EXPECT_EQ(toc[i].position, starts[i]) << "entry " << i;
            // Positioning by skipping over chunks not read yet numbers them the same: it lands on
            // the last key frame at or before the time that is not damaged.
            size_t key = 9;  // frame 10, at 0.36 s
            while (types[key] != 1 || key == c.shortChunk || key == c.overChunk) --key;
            // The seek to 0.37 s makes frame 10 due. In the last case that frame is the damaged
            // one, and the expected landing moves back to frame 7; in the other cases it is frame
            // 10 itself.
            auto fresh = ParserOver(file, partialReads);
            fresh->SetPosition(Seconds(0.37));
            auto landed = Next(*fresh);
            ASSERT_NE(landed, nullptr);
            EXPECT_EQ(landed->GetNumber(), key + 1);
            EXPECT_EQ(Bytes(landed->GetData(), landed->GetData() + frames[key].size()), frames[key]);
        }
    }
}

TEST(VideoParser, ADamagedSizeInAFileCutAtALaterChunkCostsItsOwnFrameOnly) {
    // The header counts more frames than a file cut at a chunk's end holds: that count is no
    // proof of chunks of their own where a damaged size leads, nor of more chunks in the damage,
    // and the frames after the damaged one keep their numbers. (Where the frames the count lacks
    // would fit in the bytes a short size leaves, ten bytes a chunk, nothing tells the two apart:
    // one chunk cut against twelve bytes is left out here.)
    const std::vector<uint8_t> types = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    const std::vector<size_t> starts = ChunkStarts(frames);
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    const size_t damaged = 3;  // zero-based
    const uint32_t size = ChunkDataSize(whole, starts[damaged]);
    const uint32_t next = static_cast<uint32_t>(starts[damaged + 2] - starts[damaged + 1]);
    struct Case {
        const char* what;
        uint32_t size;
    };
    const Case cases[] = {
        {"12 bytes short", size - 12},
        {"over the next chunk exactly", size + next},
        {"into the middle of the chunk after the next", size + next + 20},
    };
    for (const Case& c : cases) {
        // Ten or nine of the twelve chunks stay, so two or three are lacking against the count. As
        // chunks of at least ten bytes they would need 20 or more, which the 12 bytes left by the
        // short size cannot hold, so the count cannot be explained by the damage.
        for (size_t kept : {frames.size() - 2, frames.size() - 3}) {
            for (bool partialReads : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << kept << " chunks kept"
                                                << (partialReads ? ", partial reads" : ""));
                Bytes file = WithChunkSize(whole, starts, damaged, c.size);
                // Cuts at the start of a chunk, so the file ends cleanly. That is why reading
                // finishes with null below and not with an exception, although the header promises
                // more.
                file.resize(starts[kept]);
                auto parser = ParserOver(file, partialReads);
                for (size_t i = 0; i < kept; ++i) {
                    if (i == damaged) {
                        EXPECT_THROW(parser->GetNextSample(), data_exception);
                        continue;
                    }
                    auto sample = Next(*parser);
                    ASSERT_NE(sample, nullptr) << "frame " << i + 1;
                    EXPECT_EQ(sample->GetNumber(), i + 1);
                    EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
                }
                EXPECT_EQ(parser->GetNextSample(), nullptr);
                EXPECT_EQ(parser->GetTableOfContents().size(), kept);
            }
        }
    }
}

TEST(VideoParser, WithoutTheHeadersCountToTellOnlyASizeWhereTheDamagedChunkStartsKeepsTheOneBeforeIt) {
    // Where no id follows a chunk's size, the header's count of frames tells whether chunks of their
    // own stand where it leads. A count too small for the chunks read (here two too few) cannot tell:
    // then only a size where it leads that reaches the next whole chunk keeps the chunk before;
    // twelve bytes of garbage over the next chunk's id, size and first payload bytes leave nothing
    // that tells them from the rest of the chunk before, whose size is then taken as damaged, and
    // the chunks after come one number early.
    const std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 0, 1, 0});
    HwoHeader header;
    // Three counted, five present. The parser reads past this count and does not treat it as the
    // end of the stream.
    header.frameCount = static_cast<int64_t>(frames.size()) - 2;
    for (ChunkDamage damage : {ChunkDamage::Id, ChunkDamage::IdAndPayloadStart}) {
        SCOPED_TRACE(Name(damage));
        Bytes file = mediatest::WriteHwo(header, frames);
        Damage(file, ChunkStarts(frames)[2], damage);
        auto parser = ParserOver(file);
        EXPECT_EQ(Next(*parser)->GetNumber(), 1u);
        // With only the id damaged, the third chunk's own size still leads to the fourth chunk,
        // which shows that a chunk really starts where the second one ends. So the second frame is
        // returned before the failure.
        const bool kept = damage == ChunkDamage::Id;
        if (kept) {
            EXPECT_EQ(Next(*parser)->GetNumber(), 2u);
        }
        EXPECT_THROW(parser->GetNextSample(), data_exception);
        auto after = Next(*parser);
        ASSERT_NE(after, nullptr);
        // In the other case the second and third chunks fail together as one, so the fourth chunk
        // follows frame 1 plus one failure and is numbered 3. The payload is that of the fourth
        // frame either way; only its number differs.
        EXPECT_EQ(after->GetNumber(), kept ? 4u : 3u);
        EXPECT_EQ(Bytes(after->GetData(), after->GetData() + frames[3].size()), frames[3]);
    }
}

TEST(VideoParser, DamagedChunksSideBySideTakeTheirOwnNumbersAndTheFramesAfterThemKeepTheirs) {
    // The header's count tells how many chunks the damage holds; without it (a count four too
    // small), the sizes of the damaged chunks that lead to the next whole one.
    const std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 0, 1, 0, 0, 1, 0});
    const std::vector<size_t> starts = ChunkStarts(frames);
    for (bool counted : {true, false}) {
        for (size_t run : {size_t{2}, size_t{3}}) {
            SCOPED_TRACE(testing::Message()
                         << run << " ids damaged" << (counted ? "" : ", the count too small"));
            HwoHeader header;
            // Four is fewer than the chunks in the file, so the count has nothing to say about how
            // many are hidden in the damage, and the parser has to use the sizes, which this
            // damage leaves intact.
            if (!counted) header.frameCount = static_cast<int64_t>(frames.size()) - 4;
            Bytes file = mediatest::WriteHwo(header, frames);
            for (size_t i = 2; i < 2 + run; ++i) Damage(file, starts[i], ChunkDamage::Id);
            auto parser = ParserOver(file);
            for (unsigned long long number = 1; number <= 2; ++number)
                EXPECT_EQ(Next(*parser)->GetNumber(), number);
            // A run of damaged chunks throws once, not once per chunk. The numbers still advance
            // by the length of the run: with two damaged, the next sample is frame 5, with three
            // it is frame 6.
            EXPECT_THROW(parser->GetNextSample(), data_exception);
            for (size_t i = 2 + run; i < frames.size(); ++i) {
                auto sample = Next(*parser);
                ASSERT_NE(sample, nullptr);
                EXPECT_EQ(sample->GetNumber(), i + 1);
                EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
            }
            EXPECT_EQ(parser->GetNextSample(), nullptr);
            // All eight chunks have entries, including those that shared one exception.
            EXPECT_EQ(parser->GetTableOfContents().size(), frames.size());
        }
    }
}

namespace {

// A stream over bytes that the test may cut while a parser reads it, as a file cut while open.
class ShrinkingStream : public ReadOnlyMemoryByteStream {
public:
    // The bytes stay whole in the base class; m_size alone decides how many of them can be seen,
    // and starts out as all of them.
    explicit ShrinkingStream(const Bytes& bytes) : ReadOnlyMemoryByteStream(bytes), m_size(bytes.size()) {}
    // Takes effect from the next call on and leaves the position where it is, which may then be
    // beyond the new end.
    void CutTo(size_t size) { m_size = size; }
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        const unsigned long long at = GetPosition();
        // Guards the unsigned subtraction: with the position beyond the cut, m_size - at would
        // wrap to a huge number and let the whole file through. The base is then asked only for
        // what is left, so a read across the cut comes back short under either policy.
        const unsigned long long room = at < m_size ? m_size - at : 0;
        const unsigned long long got = ReadOnlyMemoryByteStream::Read(buffer, std::min(count, room));
        return got;
    }
    // A seek from the end must count from the cut, or the parser would go on measuring the old
    // length. Other origins go to the base as they are. Overriding this overload hides the base's
    // one-argument SetPosition, hence the using declaration below.
    void SetPosition(long long offset, SeekOrigin origin) override {
        if (origin == kSeekEnd)
            ReadOnlyMemoryByteStream::SetPosition(
                static_cast<unsigned long long>(static_cast<long long>(m_size) + offset));
        else
            ReadOnlyMemoryByteStream::SetPosition(offset, origin);
    }
    using ReadOnlyMemoryByteStream::SetPosition;
    // At or beyond, because a cut can leave the position past the new end.
    bool IsEndOfFile() override { return GetPosition() >= m_size; }

private:
    size_t m_size;
};

}  // namespace

// The length taken when the file was opened is out of date once the file shrinks. The fifth
// chunk's size still fits that old length, so the failure must be judged by what the stream gives
// now: a cut, with nothing to resume at, and not damage in the middle.
TEST(VideoParser, AStreamCutWhileItIsReadEndsAsACutWhereItsBytesNowEnd) {
    const std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 0, 0, 1, 0, 0, 0});
    const Bytes file = mediatest::WriteHwo(HwoHeader(), frames);
    const std::vector<size_t> starts = ChunkStarts(frames);
    auto* stream = new ShrinkingStream(file);
    stream->SetPartialReadPolicy(true);
    VideoParser parser(stream);
    for (unsigned long long number = 1; number <= 2; ++number) EXPECT_EQ(Next(parser)->GetNumber(), number);
    // Cut in the middle of the fifth chunk's payload, after the parser measured the whole file.
    stream->CutTo(starts[4] + 20);
    // These two chunks lie wholly before the cut and must come out as if nothing had happened.
    for (unsigned long long number = 3; number <= 4; ++number) EXPECT_EQ(Next(parser)->GetNumber(), number);
    EXPECT_THROW(parser.GetNextSample(), exception);
    EXPECT_TRUE(parser.FailureReachedEndOfBytes());
    EXPECT_EQ(parser.GetNextSample(), nullptr);
}

TEST(VideoParser, PositioningPassesOverADamagedChunkAndNeverLandsOnIt) {
    //                                   1  2  3  4  5  6  7  8
    const std::vector<uint8_t> types = {1, 0, 0, 1, 0, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    Bytes file = mediatest::WriteHwo(HwoHeader(), frames);
    // Zeroing the header takes away id and size together, and frame 4 is the key frame that seeks
    // to 0.12 s and later would otherwise choose.
    Damage(file, ChunkStarts(frames)[3], ChunkDamage::HeaderZeroed);  // frame 4, a key frame
    struct Case {
        double seconds;
        unsigned long long number;  // the key frame landed on
        size_t seen;                // chunks in the table afterwards
    };
    // Fresh parsers scan forward over the damage as far as the frame due.
    for (const Case& c :
         {Case{0.14, 1, 4}, Case{0.22, 1, 6}, Case{0.26, 7, 7}, Case{0.30, 7, 8}, Case{100.0, 7, 8}}) {
        // At 0.14 s the damaged frame 4 itself is due and at 0.22 s frame 6; both go back past it
        // to frame 1. At 0.26 s frame 7 is due and is a key frame. The number of chunks seen
        // equals the frame due, up to the 8 there are.
        SCOPED_TRACE(c.seconds);
        auto parser = ParserOver(file);
        parser->SetPosition(Seconds(c.seconds));
        auto sample = Next(*parser);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetNumber(), c.number);
        EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[c.number - 1].size()),
                  frames[c.number - 1]);
        EXPECT_EQ(parser->GetTableOfContents().size(), c.seen);
        // Back over the damaged key frame, within what was seen: the key frame before it.
        parser->SetPosition(Seconds(0.14));
        std::unique_ptr<IMediaSample> landed = Next(*parser);
        ASSERT_NE(landed, nullptr);
        EXPECT_EQ(landed->GetNumber(), 1u);
        // Reading on from there meets the damage once and goes on after it.
        for (unsigned long long number = 2; number <= 3; ++number)
            EXPECT_EQ(Next(*parser)->GetNumber(), number);
        // The damage was already met during the scan, but it still throws when reading comes to
        // it, so a caller playing on learns of the lost frame. Frame 5 follows without another
        // seek.
        EXPECT_THROW(parser->GetNextSample(), exception);
        EXPECT_EQ(Next(*parser)->GetNumber(), 5u);
    }
}

// Neither a key frame nor the first chunk is there to fall back on, so positioning moves forward
// to the first chunk that is whole. That is frame 2, which is no key frame; it keeps its number
// although nothing before it can be read.
TEST(VideoParser, WithTheFirstChunkDamagedPositioningLandsOnTheFirstWholeOne) {
    //                                   1  2  3  4
    const std::vector<uint8_t> types = {1, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    Bytes file = mediatest::WriteHwo(HwoHeader(), frames);
    Damage(file, 72, ChunkDamage::Id);
    for (double seconds : {0.0, 0.05}) {
        SCOPED_TRACE(seconds);
        auto parser = ParserOver(file);
        parser->SetPosition(Seconds(seconds));
        auto sample = Next(*parser);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetNumber(), 2u);
        EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[1].size()), frames[1]);
    }
    auto parser = ParserOver(file);
    parser->SetPosition(Seconds(0.1));
    EXPECT_EQ(Next(*parser)->GetNumber(), 3u);  // the key frame after it
}

// When no whole chunk follows a failure, there is nothing to resume at and the next call returns
// null. FailureReachedEndOfBytes then separates a file that was cut, which a caller might treat as
// a short recording, from bytes that are wrong.
TEST(VideoParser, AFailureWithNothingWholeAfterItEndsTheStreamAndTellsACutFromDamage) {
    const std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 0, 0});
    const Bytes whole = mediatest::WriteHwo(HwoHeader(), frames);
    const size_t last = ChunkStarts(frames)[3];
    struct Case {
        const char* what;
        Bytes file;
        bool cut;  // the failing read reached the end of the bytes
    };
    Bytes lastIdDamaged = whole;
    Damage(lastIdDamaged, last, ChunkDamage::Id);
    Bytes lastSizeZero = whole;
    Damage(lastSizeZero, last, ChunkDamage::SizeZero);
    Bytes garbageTail(whole.begin(), whole.begin() + static_cast<long long>(last));
    // Every one of these bytes equals the first letter of the chunk id, so a search for the next
    // id starts a match at each position and has to drop it again, right up to the end of the
    // bytes.
    garbageTail.insert(garbageTail.end(), 30, 'P');
    const Case cases[] = {
        {"cut in the last payload", Bytes(whole.begin(), whole.end() - 3), true},
        {"cut in the last header", Bytes(whole.begin(), whole.begin() + static_cast<long long>(last) + 5),
         true},
        {"cut right after the last header",
         Bytes(whole.begin(), whole.begin() + static_cast<long long>(last) + 8), true},
        {"last id damaged", lastIdDamaged, false},
        {"last size 0", lastSizeZero, false},
        {"bytes that are no chunk at the end", garbageTail, false},
    };
    for (const Case& c : cases) {
        for (bool partialReads : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (partialReads ? ", partial reads" : ""));
            auto parser = ParserOver(c.file, partialReads);
            for (unsigned long long number = 1; number <= 3; ++number) {
                auto sample = Next(*parser);
                ASSERT_NE(sample, nullptr);
                EXPECT_EQ(sample->GetNumber(), number);
            }
            EXPECT_THROW(parser->GetNextSample(), exception);
            // Asked right after the throw, before another read can change the answer. The whole
            // header with no payload behind it counts as a cut, while the garbage does not,
            // although its size field also points past the end: its id is already wrong.
            EXPECT_EQ(parser->FailureReachedEndOfBytes(), c.cut);
            EXPECT_EQ(parser->GetNextSample(), nullptr);
            EXPECT_TRUE(parser->IsEndOfStream());
            // Positioning beyond it lands on the last key frame before it.
            parser->SetPosition(Seconds(10));
            auto landed = Next(*parser);
            ASSERT_NE(landed, nullptr);
            EXPECT_EQ(landed->GetNumber(), 1u);
        }
    }
}

// The limit of 100 bytes is below the 300 of the frame, so the buffer cannot be had, although the
// size itself passes the bounds check. The failure must arrive as an exception and not as a sample
// without data.
TEST(VideoParser, AFailedFrameAllocationThrowsOutOfMemory) {
    auto parser = ParserOver(mediatest::WriteHwo(HwoHeader(), {mediatest::HwoFrame(1, 300, 1)}));
    // Set only after the parser exists, so its own set-up is not affected. The limit outlasts this
    // test, which is why it goes back to 0 at the end: left at 100, it would make later tests fail
    // that read larger pieces.
    SetMediaAllocationLimit(100);
    ExpectFailure<out_of_memory_exception>([&] { parser->GetNextSample(); }, L"Failed to malloc frame data",
                                           "GetNextSample", 157);
    SetMediaAllocationLimit(0);
}

TEST(HWOContainerReader, LegacyStreamWithWaveCompanion) {
    mediatest::WaveFormat format;
    // Two whole seconds of sound at 176400 bytes a second, plus 1000 bytes that do not fill
    // another. The reader counts 2 * 44100 = 88200 samples and leaves the remainder out of the
    // total.
    const Bytes wave = mediatest::PcmWave(format, 176400 * 2 + 1000);
    const Bytes hwo = mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames({1, 0, 0, 1}));
    auto reader = ReaderOver({hwo, wave});
    ASSERT_EQ(reader->GetNumberOfMediaStreams(), 2u);
    IMediaStream& video = *reader->GetStreams()[0];
    auto* audio = dynamic_cast<AudioMediaStream*>(reader->GetStreams()[1]);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetId(), HWOContainerReader::AUDIO_STREAM_ID);
    EXPECT_EQ(audio->GetMediaStreamSubtype(), kSubtypeWAVE);
    EXPECT_EQ(audio->GetFourCCCode(), 0u);
    EXPECT_EQ(audio->GetNumberOfSamplesPerSecond().Numerator(), 44100u);
    EXPECT_EQ(audio->GetNumberOfSamplesPerSecond().Denominator(), 1u);
    EXPECT_EQ(audio->GetNumberOfSamples(), 88200u);  // whole seconds of the file
    Bytes formatBlock = mediatest::FormatChunkData(format);
    // Zeros fill the format chunk's data up to the 18 bytes of a WAVEFORMATEX, whose last field,
    // the size of extra format data, is 0 for plain PCM.
    formatBlock.resize(18, 0);
    EXPECT_EQ(audio->GetCodecPrivateData(), formatBlock);

    IMediaStreamReader* videoReader = reader->GetMediaStreamReader(video);
    IMediaStreamReader* audioReader = reader->GetMediaStreamReader(*audio);
    EXPECT_EQ(videoReader, reader->GetMediaStreamReader(video));  // the same parser on every call
    EXPECT_EQ(&videoReader->GetMediaStream(), &video);
    EXPECT_EQ(&audioReader->GetMediaStream(), audio);
    std::unique_ptr<IMediaSample> piece(audioReader->GetNextSample());
    ASSERT_NE(piece, nullptr);
    // The wave reader hands out one second at a time. The sound data starts at byte 44, after the
    // RIFF header, the format chunk and the data chunk's own header.
    EXPECT_EQ(piece->GetDataSize(), 176400u);
    EXPECT_EQ(Bytes(piece->GetData(), piece->GetData() + 176400),
              Bytes(wave.begin() + 44, wave.begin() + 44 + 176400));
    // Read after the audio on purpose: each parser has its own byte stream, so reading sound does
    // not move the video, which still starts at frame 1.
    std::unique_ptr<IMediaSample> frame(videoReader->GetNextSample());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetNumber(), 1u);

    // A stream made by the test and of a kind this reader does not offer. It is refused by
    // exception and not answered with null.
    SubtitleMediaStream subtitle(9, kSubtypeWAVE, 0, Ratio<unsigned int>(0, 1), {}, 0);
    ExpectFailure<exception>([&] { reader->GetMediaStreamReader(subtitle); }, L"Unexpected IMediaStream",
                             "GetMediaStreamReader", 181);
}

// The position in the list decides the position of the stream, not its kind, so callers must tell
// video and audio apart by type or id and not by index.
TEST(HWOContainerReader, StreamsFollowTheOrderOfTheByteStreams) {
    const Bytes wave = mediatest::PcmWave(mediatest::WaveFormat(), 1000);
    const Bytes hwo = mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames({1}));
    auto waveFirst = ReaderOver({wave, hwo});
    ASSERT_EQ(waveFirst->GetNumberOfMediaStreams(), 2u);
    EXPECT_NE(dynamic_cast<AudioMediaStream*>(waveFirst->GetStreams()[0]), nullptr);
    EXPECT_NE(dynamic_cast<VELOMAVideoMediaStream*>(waveFirst->GetStreams()[1]), nullptr);
    EXPECT_TRUE(waveFirst->IsStillImage());  // one frame
    // A wave file alone is enough to make a reader. It is no still image, since there is no video
    // stream whose frames could be counted as one.
    auto loneWave = ReaderOver({wave});
    ASSERT_EQ(loneWave->GetNumberOfMediaStreams(), 1u);
    EXPECT_FALSE(loneWave->IsStillImage());
    // A genuine video stream, but one that belongs to another reader with no counterpart in this
    // one.
    ExpectFailure<exception>([&] { loneWave->GetMediaStreamReader(*waveFirst->GetStreams()[1]); },
                             L"Unexpected IMediaStream");
}

TEST(HWOContainerReader, ListRefusals) {
    ExpectFailure<data_exception>([] { HWOContainerReader reader({}); }, L"Byte stream is empty",
                                  "HWOContainerReader", 27);
    // Bytes that are neither HWO nor WAVE are passed over without an error of their own; the
    // reader complains only when nothing usable is left at the end.
    ExpectFailure<data_exception>([] { ReaderOver({Bytes(200, 0x33)}); }, L"No video streams found",
                                  "HWOContainerReader", 124);
}

// Ownership changes hands only when the constructor succeeds. The counter goes up once for each
// stream deleted, so 4 means each was deleted exactly once, and 0 after a failure means the caller
// still has them all.
TEST(HWOContainerReader, OwnsEveryByteStreamOnceMadeAndNoneWhenItFails) {
    int deletions = 0;
    const Bytes hwo = mediatest::WriteHwo(HwoHeader(), mediatest::HwoFrames({1}));
    const Bytes wave = mediatest::PcmWave(mediatest::WaveFormat(), 1000);
    {
        // Four streams, two of them without a use: the third is neither format and the fourth is a
        // second HWO file. The reader has to delete these as well, though no parser was kept for
        // them.
        HWOContainerReader reader({new mediatest::TrackedStream(hwo, deletions),
                                   new mediatest::TrackedStream(wave, deletions),
                                   new mediatest::TrackedStream(Bytes(200, 1), deletions),
                                   new mediatest::TrackedStream(hwo, deletions)});
        EXPECT_EQ(reader.GetNumberOfMediaStreams(), 2u);  // one parser of each kind
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 4);

    deletions = 0;
    HwoHeader bad;
    bad.zoom = 3;
    // The wave file comes first so that its parser is already made when the zoom of the second
    // file is refused. Clearing up that parser must not delete its stream.
    std::vector<IByteStream*> streams = {
        new mediatest::TrackedStream(wave, deletions),
        new mediatest::TrackedStream(mediatest::WriteHwo(bad, mediatest::HwoFrames({1})), deletions)};
    ExpectFailure<exception>([&] { HWOContainerReader reader(streams); },
                             L"Invalid zoom value (in Global_header_type.reserved)");
    EXPECT_EQ(deletions, 0);
    // Uses the first stream again, which works only because the failure before left it alive.
    std::vector<IByteStream*> withNull = {streams[0], nullptr};
    ExpectFailure<bad_pointer_exception>([&] { HWOContainerReader reader(withNull); },
                                         L"byteStreams[i] cannot be null", "HWOContainerReader", 31);
    EXPECT_EQ(deletions, 0);
    // After two failed constructions the test still owns both streams. The count of 2 confirms
    // that neither had been deleted before.
    for (IByteStream* stream : streams) delete stream;
    EXPECT_EQ(deletions, 2);
}
