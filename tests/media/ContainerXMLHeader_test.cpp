/*
 * Exercises ContainerXMLHeader by writing XML headers into temporary folders, reading them back,
 * and comparing the text, streams, file name patterns and first file indices. Input for the
 * reading tests is built as text by HeaderXml and StreamText, while the writing tests call
 * AddMediaStream and then Write. Results pass through ReadHeaderFile, which takes ownership of the
 * raw stream pointers that Read leaves in the header, or through NumberFailure, which turns an
 * exception into comparable text. Patterns and first indices are matched to streams by position,
 * so the three lists have to stay in step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "media/AudioMediaStream.h"
#include "media/ContainerXMLHeader.h"
#include "media/LittleEndian.h"
#include "media/VideoMediaStream.h"
#include "support/HeaderText.h"
#include "support/ImageFiles.h"
#include "support/MediaTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::HeaderXml;
using mediatest::StreamText;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A complete version 2 record as name and text pairs. The values are the ones Version2Record
// passes to the factory, except for the flag and the zoom, which that helper takes as arguments.
const Fields kVersion2Fields = {{"PixelDepth", "24"},  {"MaxBlockW", "16"},
                                {"MinBlockW", "4"},    {"ZoomEncodedFlag", "1"},
                                {"Zoom", "8"},         {"ZoomDefaultScale", "2"},
                                {"EncodeMethod", "3"}, {"VidovudBrinaryStreamVersion", "5"},
                                {"Reserved1", "6"},    {"Reserved2", "7"}};

// The streams a Read made; deleted with this list.
struct ReadStreams {
    std::vector<std::unique_ptr<BaseMediaStream>> streams;
    std::vector<string> patterns;
    // Entry i belongs to streams[i] and patterns[i].
    std::vector<unsigned long long> firstIndices;
    string containerType;
};

// Reads with a fresh header, so the result holds just what this one file supplied. The header dies
// on return while the streams live on in the result, which works because the header does not own
// them.
ReadStreams ReadHeaderFile(const std::wstring& path) {
    ContainerXMLHeader header;
    header.Read(path);
    ReadStreams read;
    // Each raw pointer goes straight into a unique_ptr. A Read that throws never gets here, so
    // callers see the exception and no partial list.
    for (BaseMediaStream* stream : header.GetMediaStreams()) read.streams.emplace_back(stream);
    read.patterns = header.GetFileNamePatterns();
    read.firstIndices = header.GetFirstFileIndicies();
    read.containerType = header.GetContainerType();
    return read;
}

// The throw site's text of the data_exception that Read throws for a bad number.
std::wstring NumberFailure(const std::wstring& path) {
    // Every outcome is turned into text, so a wrong exception type or a missing exception shows up
    // as a readable mismatch. It also keeps exceptions inside the function, which matters when it
    // runs on a std::thread, where an escaping one would end the process.
    try {
        ContainerXMLHeader header;
        header.Read(path);
    } catch (const data_exception& e) {
        const std::string text = e.narrow_message();
        // Widens character by character, which is enough for the ASCII texts these tests expect.
        return std::wstring(text.begin(), text.end());
    } catch (...) {
        return L"(another failure)";
    }
    return L"(nothing thrown)";
}

// Throws on a wrong type or a bad index instead of handing out a null reference, so the test fails
// with a message. The reference is valid only as long as the ReadStreams it came from.
VideoMediaStream& Video(const ReadStreams& read, size_t i = 0) {
    auto* video = dynamic_cast<VideoMediaStream*>(read.streams.at(i).get());
    if (video == nullptr) throw std::runtime_error("not a video stream");
    return *video;
}

// Lets the factory serialise a version 2 record into bytes. The object it returns is deleted at
// once because only the bytes are wanted.
Bytes Version2Record(unsigned char flag, uint32_t zoom) {
    Bytes bytes;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(bytes, 24, 16, 4, flag, zoom, 2,
                                                                              3, 5, 6, 7);
    return bytes;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(ContainerXMLHeader, WrittenHeaderHasTheLayoutAndReadsBackToEqualStreams) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"header.xml");
    const Bytes record = Version2Record(1, 0);  // a stored zoom of 0 stays 0
    // The rate is given unreduced as 50/2 so that the checks below can see it become 25/1 in the
    // file and after reading.
    VELOMAVideoMediaStream video(1, kSubtypeFourCC, 250, Ratio<unsigned int>(50, 2), 640, 480, 656, 496, 8,
                                 16, 1, 1, kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
    const Bytes wave = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    AudioMediaStream audio(2, kSubtypeWAVE, 441000, Ratio<unsigned int>(44100, 1), wave, 0);
    // Pattern and index 0 go with the video stream, pattern and index 1 with the audio stream. The
    // second index is above the 32-bit range to show that the writer prints it in full.
    ContainerXMLHeader writer(L"fragmented", path, {L"frame_%04d.kyv", L"sound_%I64u.wav"},
                              {0, 3000000000ull});
    // Write follows each AddMediaStream, and the file must hold both streams after the second
    // call.
    writer.AddMediaStream(video);
    ASSERT_TRUE(writer.Write(path));
    writer.AddMediaStream(audio);
    ASSERT_TRUE(writer.Write(path));

    const std::string text = Text(mediatest::ReadFile(path));
    // The 28 characters are the 21 of the XML declaration, one line feed and the 6 of the root
    // tag.
    ASSERT_EQ(text.compare(0, 28, "<?xml version=\"1.0\"?>\n<ZUNK>"), 0) << text;
    EXPECT_NE(text.find("\n\t<Version>1</Version>\n\t<ContainerType>fragmented</ContainerType>\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n\t\t\t<StreamId>1</StreamId>\n"), std::string::npos);
    // 50/2 was passed in, and the reduced 25/1 is what gets written.
    EXPECT_NE(
        text.find("\n\t\t\t<NumberOfSamplesPerSecondNumerator>25</NumberOfSamplesPerSecondNumerator>\n"
                  "\t\t\t<NumberOfSamplesPerSecondDenominator>1</NumberOfSamplesPerSecondDenominator>\n"),
        std::string::npos);
    // The flag is 1 and the default scale is 2, yet the stored zoom must be printed as it is, not
    // replaced by the default.
    EXPECT_NE(text.find("\n\t\t\t\t\t<Zoom>0</Zoom>\n"), std::string::npos);
    // The code is written as a decimal number, not as four letters.
    EXPECT_NE(text.find("<FourCCCode>844519755</FourCCCode>"), std::string::npos);
    EXPECT_NE(text.find("<FirstFileIndex>3000000000</FirstFileIndex>"), std::string::npos);
    // An audio stream has no geometry, but its element is still written, empty.
    EXPECT_NE(text.find("\t\t\t<AudioStream />\n"), std::string::npos);
    EXPECT_NE(text.find("<CodecPrivateData>AQACAESsAAAQsQIABAAQAA==</CodecPrivateData>"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // Lines end in a bare line feed, on Windows too, so the exact text searches above hold.
    EXPECT_EQ(text.find("\r"), std::string::npos);

    // The first index above 2^31 - 1 that the writer printed cannot be read back.
    EXPECT_EQ(NumberFailure(path), L"'3000000000' is not an integer");
    // Writes to the same path again with an index that can be read back. The read below finds two
    // streams and not four, so the new header replaces the old content instead of adding to it.
    ContainerXMLHeader rewriter(L"fragmented", path, {L"frame_%04d.kyv", L"sound_%I64u.wav"}, {0, 7});
    rewriter.AddMediaStream(video);
    rewriter.Write(path);
    rewriter.AddMediaStream(audio);
    rewriter.Write(path);

    const ReadStreams read = ReadHeaderFile(path);
    EXPECT_EQ(read.containerType, L"fragmented");
    EXPECT_EQ(read.patterns, (std::vector<string>{L"frame_%04d.kyv", L"sound_%I64u.wav"}));
    EXPECT_EQ(read.firstIndices, (std::vector<unsigned long long>{0, 7}));
    ASSERT_EQ(read.streams.size(), 2u);
    auto* fractal = dynamic_cast<VELOMAVideoMediaStream*>(read.streams[0].get());
    // Read has to pick the derived class from the record in the file. The assertion stops the test
    // before the null pointer could be used.
    ASSERT_NE(fractal, nullptr);
    EXPECT_EQ(fractal->GetCodecPrivateData(), record);
    EXPECT_EQ(fractal->GetFourCCCode(), KYV2_Payload_FOURCC_CODE);
    EXPECT_EQ(fractal->GetNumberOfSamples(), 250u);
    EXPECT_EQ(fractal->GetNumberOfSamplesPerSecond(), Ratio<unsigned int>(25, 1));
    const unsigned int geometry[] = {fractal->GetDisplayWidth(),
                                     fractal->GetDisplayHeight(),
                                     fractal->GetPixelWidth(),
                                     fractal->GetPixelHeight(),
                                     fractal->GetPixelCropTop(),
                                     fractal->GetPixelCropLeft(),
                                     fractal->GetPixelAspectRatioNumerator(),
                                     fractal->GetPixelAspectRatioDenominator()};
    // Compared as one list, so a swap such as crop top 8 with crop left 16 shows up in a single
    // message.
    EXPECT_EQ(std::vector<unsigned int>(std::begin(geometry), std::end(geometry)),
              (std::vector<unsigned int>{640, 480, 656, 496, 8, 16, 1, 1}));
    EXPECT_EQ(fractal->GetVideoInterlaceMode(), kVideoInterlaceModeProgressive);
    auto* sound = dynamic_cast<AudioMediaStream*>(read.streams[1].get());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetCodecPrivateData(), wave);
    EXPECT_EQ(sound->GetId(), 2u);
    EXPECT_EQ(sound->GetMediaStreamSubtype(), kSubtypeWAVE);
    EXPECT_EQ(sound->GetNumberOfSamples(), 441000u);
}

// Table-driven: each case is one small header file with either an expected failure text or a check
// on what was read.
TEST(ContainerXMLHeader, ReadsTheWorkedCases) {
    struct Case {
        const char* name;
        std::vector<StreamText> streams;
        // When this is set, check is nullptr and must not be called, since calling an empty
        // std::function throws.
        std::wstring failure;  // the exception's text, or empty
        std::function<void(const ReadStreams&)> check;
    };
    // The first cases pin down how strict number parsing is: a leading zero, a blank, a plus sign
    // or surrounding line breaks are refused, and the message quotes the text unchanged. A missing
    // element reads as empty text, hence the message with two bare quotes. The record case with
    // PixelDepth "x" relies on this too: it reports the empty text of a missing field, not 'x',
    // because other fields are read before PixelDepth.
    const std::vector<Case> cases = {
        {"leading zero", {StreamText().Set("StreamId", "007")}, L"'007' is not an integer", nullptr},
        {"leading blank", {StreamText().Set("StreamId", " 1")}, L"' 1' is not an integer", nullptr},
        {"plus sign", {StreamText().Set("StreamId", "+1")}, L"'+1' is not an integer", nullptr},
        {"own line",
         {StreamText().Set("StreamId", "\n\t\t1\n\t")},
         L"'\n\t\t1\n\t' is not an integer",
         nullptr},
        {"missing number", {StreamText().Drop("NumberOfSamples")}, L"'' is not an integer", nullptr},
        {"sign and zero extension",
         {StreamText()
              .Set("FirstFileIndex", "-1")
              .Set("NumberOfSamples", "-1")
              .Set("VideoStream",
                   mediatest::GeometryXml("", {"-1", "480", "640", "480", "0", "0", "1", "1", "2"}))},
         L"",
         [](const ReadStreams& r) {
             // The text "-1" is accepted as a signed 32-bit number. The first index is then
             // zero-extended to 2^32 - 1, while the sample count below is sign-extended to 2^64 -
             // 1.
             EXPECT_EQ(r.firstIndices.at(0), 4294967295ull);
             EXPECT_EQ(r.streams.at(0)->GetNumberOfSamples(), 18446744073709551615ull);
             EXPECT_EQ(Video(r).GetDisplayWidth(), 4294967295u);
         }},
        {"flag byte",
         {StreamText().Set("CodecPrivateData",
                           mediatest::RecordXml("2", {{"PixelDepth", "24"},
                                                      {"MaxBlockW", "16"},
                                                      {"MinBlockW", "4"},
                                                      {"ZoomEncodedFlag", "257"},
                                                      {"Zoom", "8"},
                                                      {"ZoomDefaultScale", "2"},
                                                      {"EncodeMethod", "3"},
                                                      {"VidovudBrinaryStreamVersion", "5"},
                                                      {"Reserved1", "6"},
                                                      {"Reserved2", "7"}}))},
         L"",
         [](const ReadStreams& r) {
             const Bytes cpd = r.streams.at(0)->GetCodecPrivateData();
             // The version and nine of the fields take 4 bytes each and the flag takes one: 10 * 4
             // + 1 = 41.
             ASSERT_EQ(cpd.size(), 41u);
             // The flag is a single byte after the version and three numbers, at 4 * 4 = 16. The
             // text 257 does not fit in it and ends up as 1, and the zoom at offset 17 is still 8,
             // so nothing spills over.
             EXPECT_EQ(cpd[16], 1);
             EXPECT_EQ(GetLE32(cpd.data() + 17), 8u);
         }},
        {"version 7",
         {StreamText().Set("CodecPrivateData", mediatest::RecordXml("7", kVersion2Fields))},
         L"",
         [](const ReadStreams& r) {
             const Bytes cpd = r.streams.at(0)->GetCodecPrivateData();
             ASSERT_EQ(cpd.size(), 41u);
             // A record marked version 7 is read with the version 2 fields, and the bytes made
             // from it say version 2.
             EXPECT_EQ(GetLE32(cpd.data()), 2u);
             // The last field, Reserved2, fills the final 4 bytes of the 41.
             EXPECT_EQ(GetLE32(cpd.data() + 37), 7u);
             EXPECT_NE(dynamic_cast<VELOMAVideoMediaStream*>(r.streams.at(0).get()), nullptr);
         }},
        {"version 1",
         {StreamText().Set("CodecPrivateData",
                           mediatest::RecordXml("1", {{"DecodeFrameWidth", "640"},
                                                      {"DecodeFrameHeight", "480"},
                                                      {"DisplayX", "1"},
                                                      {"DisplayY", "2"},
                                                      {"PixelDepth", "24"},
                                                      {"MaxBlockW", "16"},
                                                      {"MinBlockW", "4"},
                                                      {"ZoomEncodedFlag", "0"},
                                                      {"Zoom", "0"},
                                                      {"EncodeMethod", "3"},
                                                      {"VidovudBrinaryStreamVersion", "5"},
                                                      {"Reserved1", "6"},
                                                      {"Reserved2", "9"}}))},
         L"",
         [](const ReadStreams& r) {
             const Bytes cpd = r.streams.at(0)->GetCodecPrivateData();
             // Version 1 has the version and twelve 4-byte fields plus the flag byte: 13 * 4 + 1 =
             // 53. The decode width follows the version at offset 4, and Reserved2 comes last at
             // 49.
             ASSERT_EQ(cpd.size(), 53u);
             EXPECT_EQ(GetLE32(cpd.data() + 4), 640u);
             EXPECT_EQ(GetLE32(cpd.data() + 49), 9u);
         }},
        {"record fields read last first",
         {StreamText().Set("CodecPrivateData", mediatest::RecordXml("2", {{"PixelDepth", "x"}}))},
         L"'' is not an integer",
         nullptr},
        {"audio geometry",
         {StreamText()
              .Drop("VideoStream")
              .Set("AudioStream",
                   mediatest::GeometryXml("", {"320", "240", "320", "240", "0", "0", "1", "1", "2"}))},
         L"",
         [](const ReadStreams& r) {
             // With no VideoStream element, the geometry of a video stream is taken from
             // AudioStream. If neither supplies it, the first missing number fails, as the next
             // case shows.
             EXPECT_EQ(Video(r).GetDisplayWidth(), 320u);
             EXPECT_EQ(Video(r).GetPixelHeight(), 240u);
         }},
        {"no geometry", {StreamText().Drop("VideoStream")}, L"'' is not an integer", nullptr},
        {"wave needs no geometry",
         {StreamText()
              .Set("MediaStreamType", "WAVE")
              .Drop("VideoStream")
              .Set("CodecPrivateData", "AQIDBA==")},
         L"",
         [](const ReadStreams& r) {
             // WAVE becomes an AudioMediaStream, for which the missing geometry is not an error.
             // Its private data is plain base64 text rather than a record.
             ASSERT_NE(dynamic_cast<AudioMediaStream*>(r.streams.at(0).get()), nullptr);
             EXPECT_EQ(r.streams.at(0)->GetCodecPrivateData(), (Bytes{1, 2, 3, 4}));
             EXPECT_EQ(r.streams.at(0)->GetFourCCCode(), 0u);
         }},
        {"record makes a fractal stream of any video type",
         {StreamText()
              .Set("MediaStreamType", "PNG24")
              .Drop("FourCCCode")
              .Set("CodecPrivateData", mediatest::RecordXml("2", kVersion2Fields))},
         L"",
         [](const ReadStreams& r) {
             // The record decides the class, while the type name decides only the subtype, which
             // stays PNG24. The dropped FourCCCode does not raise the missing-number failure, so
             // it is not required for this type.
             EXPECT_NE(dynamic_cast<VELOMAVideoMediaStream*>(r.streams.at(0).get()), nullptr);
             EXPECT_EQ(r.streams.at(0)->GetMediaStreamSubtype(), kSubtypePNG24);
             EXPECT_EQ(r.streams.at(0)->GetFourCCCode(), 0u);
         }},
        {"base64 and a line break",
         {StreamText()
              .Set("MediaStreamType", "RGB24")
              .Drop("FourCCCode")
              .Set("CodecPrivateData", "AQIDBAU=\n")},
         L"",
         [](const ReadStreams& r) {
             // Decoding ends at the first character that is not base64. A trailing line break is
             // therefore harmless, but in the next case a leading blank leaves no data at all.
             EXPECT_EQ(r.streams.at(0)->GetCodecPrivateData(), (Bytes{1, 2, 3, 4, 5}));
         }},
        {"base64 after a blank",
         {StreamText()
              .Set("MediaStreamType", "RGB24")
              .Drop("FourCCCode")
              .Set("CodecPrivateData", " AQIDBAU=")},
         L"",
         [](const ReadStreams& r) { EXPECT_TRUE(r.streams.at(0)->GetCodecPrivateData().empty()); }},
        {"base64 over two lines",
         {StreamText()
              .Set("MediaStreamType", "RGB24")
              .Drop("FourCCCode")
              .Set("CodecPrivateData", "AQID\nBAU=")},
         L"",
         [](const ReadStreams& r) {
             // Only the four characters before the line break are decoded, giving three bytes; the
             // second line, with bytes 4 and 5, is dropped.
             EXPECT_EQ(r.streams.at(0)->GetCodecPrivateData(), (Bytes{1, 2, 3}));
         }},
        {"two streams, second id ignored",
         {StreamText().Append("<StreamId>9</StreamId>"),
          StreamText().Set("StreamId", "2").Set("FileNamePattern", "b_%u.kyv").Set("FirstFileIndex", "5")},
         L"",
         [](const ReadStreams& r) {
             ASSERT_EQ(r.streams.size(), 2u);
             // The first StreamId in a stream wins, so the appended 9 has no effect.
             EXPECT_EQ(r.streams[0]->GetId(), 1u);
             EXPECT_EQ(r.streams[1]->GetId(), 2u);
             // Patterns and first indices come out in the order of the streams.
             EXPECT_EQ(r.patterns, (std::vector<string>{L"frame_%04d.kyv", L"b_%u.kyv"}));
             EXPECT_EQ(r.firstIndices, (std::vector<unsigned long long>{0, 5}));
         }},
        {"missing pattern is empty text",
         {StreamText().Drop("FileNamePattern")},
         L"",
         [](const ReadStreams& r) { EXPECT_EQ(r.patterns, (std::vector<string>{L""})); }},
        {"other types carry no FourCC",
         {StreamText().Set("MediaStreamType", "BMP32").Set("FourCCCode", "12")},
         L"",
         [](const ReadStreams& r) { EXPECT_EQ(r.streams.at(0)->GetFourCCCode(), 0u); }},
    };
    kyvtest::TempFolder folder;
    for (const Case& c : cases) {
        // Names the case in any failure message, since the cases share the same assertions.
        SCOPED_TRACE(c.name);
        // The same file name is overwritten for each case, so a case must be read before the next
        // one is written.
        const std::wstring path = folder.write(L"case.xml", HeaderXml(c.streams));
        if (!c.failure.empty()) {
            EXPECT_EQ(NumberFailure(path), c.failure);
            continue;
        }
        // A failure in Read is not caught here, so an unexpected exception ends the whole test,
        // not just this case.
        c.check(ReadHeaderFile(path));
    }
}

TEST(ContainerXMLHeader, RefusesUnknownTypesAndZeroRates) {
    kyvtest::TempFolder folder;
    // Type names are case-sensitive, so "fourcc" is refused, and an empty name is an error, not a
    // default.
    for (const char* type : {"Tiff", "fourcc", ""}) {
        const std::wstring path =
            folder.write(L"h.xml", HeaderXml({StreamText().Set("MediaStreamType", type)}));
        ExpectFailure<data_exception>([&] { ReadHeaderFile(path); },
                                      L"Unknown MediaStreamType '" + string(type) + L"'");
    }
    const std::wstring path =
        folder.write(L"h.xml", HeaderXml({StreamText().Set("NumberOfSamplesPerSecondDenominator", "0")}));
    // A zero denominator has an exception type of its own, so code that catches only
    // data_exception for bad files does not cover it unless the types are related.
    ExpectFailure<divide_by_zero_exception>([&] { ReadHeaderFile(path); }, L"Denominator cannot be 0");
}

TEST(ContainerXMLHeader, AFailingReadLeavesTheHeaderAsItWas) {
    kyvtest::TempFolder folder;
    const std::wstring good = folder.write(L"good.xml", HeaderXml({StreamText()}));
    // The first stream in this file is valid and the failure comes in the second, so a Read that
    // added streams as it went would leave one behind.
    const std::wstring bad = folder.write(
        L"bad.xml", HeaderXml({StreamText().Set("StreamId", "2"), StreamText().Set("StreamId", "x")}));
    ContainerXMLHeader header;
    header.Read(good);
    // The header does not delete its streams, so the test takes this one over.
    std::unique_ptr<BaseMediaStream> kept(header.GetMediaStreams().at(0));
    EXPECT_THROW(header.Read(bad), data_exception);
    // The counts of the three lists are checked separately because they have to grow together or
    // not at all.
    EXPECT_EQ(header.GetMediaStreams().size(), 1u);
    EXPECT_EQ(header.GetFileNamePatterns().size(), 1u);
    EXPECT_EQ(header.GetFirstFileIndicies().size(), 1u);
    // A second Read appends.
    header.Read(good);
    EXPECT_EQ(header.GetMediaStreams().size(), 2u);
    // The second Read made a new object, which the test must free; the first one belongs to kept.
    delete header.GetMediaStreams().at(1);
}

// A bad number is the media layer's exception, built per thread: headers read on two threads at
// once each report their own text, and a text too long for a message is cut, not a failure of
// its own.
TEST(ContainerXMLHeader, BadNumbersThrowTheMediaLayersException) {
    kyvtest::TempFolder folder;
    std::wstring paths[2];
    // The two texts differ in content and length, so a message built in shared storage would show
    // up as a mismatch.
    for (int i = 0; i < 2; ++i)
        paths[i] = folder.write(i == 0 ? L"a.xml" : L"b.xml",
                                HeaderXml({StreamText().Set("StreamId", i == 0 ? "x1" : "y22")}));
    ExpectFailure<data_exception>([&] { ReadHeaderFile(paths[0]); }, L"'x1' is not an integer", "Read");
    const std::wstring expected[2] = {L"'x1' is not an integer", L"'y22' is not an integer"};
    // Each thread counts in its own element and the main thread looks only after the joins, so no
    // lock is needed.
    int wrong[2] = {0, 0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the thread runs; the rest
    // may be captured by reference since it outlives the joins.
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 200; ++round) wrong[i] += NumberFailure(paths[i]) != expected[i];
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);

    // Of the 5000 digits, the message keeps the first 64 and then three dots.
    const std::string longText(5000, '7');
    const std::wstring longPath = folder.write(L"l.xml", HeaderXml({StreamText().Set("StreamId", longText)}));
    ExpectFailure<data_exception>([&] { ReadHeaderFile(longPath); },
                                  L"'" + std::wstring(64, L'7') + L"...' is not an integer");
}

// A header file over 16 MiB is not loaded: it adds nothing and is not taken for a header, while
// one of exactly 16 MiB still reads.
TEST(ContainerXMLHeader, HeadersOverTheSizeLimitAreNotLoaded) {
    kyvtest::TempFolder folder;
    const std::string xml = HeaderXml({StreamText()});
    // The padding goes in front of the closing root tag, so the file stays well-formed and size is
    // the only thing that differs.
    const size_t close = xml.rfind("</ZUNK>");
    ASSERT_NE(close, std::string::npos);
    // Tests both sides of the boundary: the limit itself is still accepted and one byte more is
    // not.
    for (const unsigned long long size : {ContainerXMLHeader::kMaxHeaderFileSize,
                                          ContainerXMLHeader::kMaxHeaderFileSize + 1}) {
        std::string padded = xml;
        // Inserting size - xml.size() blanks brings the file to exactly the wanted size.
        padded.insert(close, static_cast<size_t>(size - xml.size()), ' ');
        ASSERT_EQ(padded.size(), size);
        const std::wstring path = folder.write(L"big.xml", padded);
        const bool fits = size <= ContainerXMLHeader::kMaxHeaderFileSize;
        EXPECT_EQ(ContainerXMLHeader::IsContainerXMLHeaderFile(path), fits) << size;
        // An oversized file raises no exception. The new header just stays empty, which callers
        // can tell only from its lists and container type.
        const ReadStreams read = ReadHeaderFile(path);
        EXPECT_EQ(read.streams.size(), fits ? 1u : 0u) << size;
        EXPECT_EQ(read.containerType, fits ? L"fragmented" : L"") << size;
    }
}

TEST(ContainerXMLHeader, FilesThatDoNotLoadAddNothing) {
    kyvtest::TempFolder folder;
    // Cut off in the middle of a tag, so it cannot be parsed.
    const std::wstring notXml = folder.write(L"n.xml", std::string("<?xml version=\"1.0\"?>\n<ZUNK><Media"));
    const std::wstring otherRoot =
        folder.write(L"o.xml", std::string("<other><ContainerType>x</ContainerType></other>"));
    ContainerXMLHeader header;
    // A marker value that shows whether a Read touched the header.
    header.SetContainerType(L"kept");
    header.Read(notXml);
    header.Read(folder.path(L"missing.xml"));
    EXPECT_EQ(header.GetContainerType(), L"kept");
    // This file is well-formed, so unlike the two before it, it does load. Its ContainerType is
    // not under the expected root, so the marker is replaced by empty text.
    header.Read(otherRoot);
    EXPECT_EQ(header.GetContainerType(), L"");
    EXPECT_TRUE(header.GetMediaStreams().empty());
    EXPECT_FALSE(ContainerXMLHeader::IsContainerXMLHeaderFile(notXml));
    EXPECT_FALSE(ContainerXMLHeader::IsContainerXMLHeaderFile(otherRoot));
    // A header without streams still counts as a header; the check does not depend on its having
    // any.
    EXPECT_TRUE(ContainerXMLHeader::IsContainerXMLHeaderFile(folder.write(L"h.xml", HeaderXml({}))));
}

TEST(ContainerXMLHeader, WriterNamesTypesAndReducesRates) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"types.xml");
    // Filled completely before the header uses it. SetMediaStreams at the end keeps the addresses
    // of the elements, which growing the vector would make invalid.
    std::vector<VideoMediaStream> streams;
    for (MediaStreamSubtype subtype : {kSubtypeDNG24, kSubtypePNG32, kSubtypeTIFF24, kSubtypeTIFF32})
        streams.emplace_back(1, subtype, 0, Ratio<unsigned int>(50, 2), 8, 8, 8, 8, 0, 0, 1, 1,
                             kVideoInterlaceModeProgressive, Bytes{}, 0);
    ContainerXMLHeader header;
    header.SetFileNamePatterns({L"a%d", L"b%d", L"c%d", L"d%d"});
    // The getter returns a reference to the header's own list, which is how a default-constructed
    // header gets its indices. Four streams need four patterns and four indices.
    header.GetFirstFileIndicies() = {0, 0, 0, 0};
    for (VideoMediaStream& stream : streams) {
        header.AddMediaStream(stream);
        ASSERT_TRUE(header.Write(path));
    }
    const std::string text = Text(mediatest::ReadFile(path));
    EXPECT_NE(text.find("<MediaStreamType>DNG24</MediaStreamType>"), std::string::npos);
    EXPECT_NE(text.find("<MediaStreamType>PNG32</MediaStreamType>"), std::string::npos);
    EXPECT_NE(text.find("<NumberOfSamplesPerSecondNumerator>25</NumberOfSamplesPerSecondNumerator>"),
              std::string::npos);
    size_t emptyTypes = 0;
    // Counts both spellings of an empty element. The search text cannot match a closing tag, and
    // stepping on by one moves past the current match.
    for (size_t at = 0; (at = text.find("<MediaStreamType", at)) != std::string::npos; ++at)
        if (text.compare(at, 19, "<MediaStreamType />") == 0 ||
            text.compare(at, 35, "<MediaStreamType></MediaStreamType>") == 0)
            ++emptyTypes;
    // DNG24 and PNG32 have names; the two TIFF subtypes have none and are written with an empty
    // type.
    EXPECT_EQ(emptyTypes, 2u);
    EXPECT_EQ(ContainerXMLHeader::lookUpStreamType(kSubtypeTIFF24), L"");
    EXPECT_EQ(header.lookUpStreamTypeByString(L"DPX32"), kSubtypeDPX32);
    // SetMediaStreams takes the addresses of a list's elements.
    header.SetMediaStreams(streams);
    // Still four and not eight, so the new list replaces the streams added before.
    EXPECT_EQ(header.GetMediaStreams().size(), 4u);
    EXPECT_EQ(header.GetMediaStreams()[3], &streams[3]);
}

TEST(ContainerXMLHeader, WriteRefusesWhatItCannotWrite) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"w.xml");
    ContainerXMLHeader header;
    // The missing stream is reported first, although this header has no pattern or index either.
    ExpectFailure<data_exception>([&] { header.Write(path); }, L"Container header has no stream to write");
    VideoMediaStream stream(1, kSubtypeRGB24, 0, Ratio<unsigned int>(1, 1), 8, 8, 8, 8, 0, 0, 1, 1,
                            kVideoInterlaceModeProgressive, {}, 0);
    header.AddMediaStream(stream);
    header.SetFileNamePatterns({L"a%d"});
    // A pattern is set but no index, and either one missing is enough for this message.
    ExpectFailure<data_exception>(
        [&] { header.Write(path); },
        L"Container header has no file name pattern or first file index for the stream");
    // The checks come before the file is created, so a refused Write leaves nothing on disk.
    EXPECT_FALSE(mediatest::FileExists(path));
    header.GetFirstFileIndicies().push_back(0);
    EXPECT_TRUE(header.Write(path));
    // Write reports a path it cannot write by returning false, while the constructor that takes a
    // path throws cant_write_file with that path.
    EXPECT_FALSE(header.Write(folder.path(L"no-such-folder\\w.xml")));
    ExpectFailure<cant_write_file>(
        [&] { ContainerXMLHeader(L"fragmented", folder.path(L"no-such-folder\\x.xml"), {}, {}); },
        folder.path(L"no-such-folder\\x.xml"));
}

TEST(ContainerXMLHeader, NonAsciiPathsKeepTheirCharacters) {
    kyvtest::TempFolder folder;
    const std::wstring dir = folder.folder(L"\u039a\u03b1\u03c1\u03ad");
    const std::wstring path = dir + L"\\kopf_\u00e4\u00f6.xml";
    VideoMediaStream stream(1, kSubtypeBMP24, 0, Ratio<unsigned int>(24, 1), 8, 8, 8, 8, 0, 0, 1, 1,
                            kVideoInterlaceModeProgressive, {}, 0);
    ContainerXMLHeader header(L"fragmented", path, {L"bild_%04d.bmp"}, {1});
    header.AddMediaStream(stream);
    ASSERT_TRUE(header.Write(path));
    EXPECT_TRUE(mediatest::FileExists(path));
    // The path as it would look with each non-ASCII character turned into an underscore: four for
    // the folder, two more after "kopf_". Its absence shows that the name was not passed through a
    // narrow code page.
    EXPECT_FALSE(mediatest::FileExists(folder.path(L"____\\kopf___.xml")));
    EXPECT_TRUE(ContainerXMLHeader::IsContainerXMLHeaderFile(path));
    // Reading has to open the same wide path as writing did, so both directions are covered.
    const ReadStreams read = ReadHeaderFile(path);
    ASSERT_EQ(read.streams.size(), 1u);
    EXPECT_EQ(read.streams[0]->GetMediaStreamSubtype(), kSubtypeBMP24);
}
