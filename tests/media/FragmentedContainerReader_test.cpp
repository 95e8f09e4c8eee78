#include <gtest/gtest.h>

#include <windows.h>

#include <png.h>

#include <functional>
#include <memory>
#include <set>

#include "common/kyv_reader_budget.h"
#include "media/ContainerXMLHeader.h"
#include "media/FragmentedContainerReader.h"
#include "support/MediaAllocationProbe.h"
#include "media/VideoMediaStream.h"
#include "support/HeaderText.h"
#include "support/ImageFiles.h"
#include "support/EngineTestSupport.h"
#include "support/MediaTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::GrowFile;
using mediatest::HeaderXml;
using mediatest::Seconds;
using mediatest::StreamText;

namespace {

// Distinct bytes for file number n.
Bytes Frame(int n) { return mediatest::Pattern(10 + n % 7, static_cast<unsigned>(n)); }

// A 4 x 2 BMP whose pixels are distinct for file number n.
Bytes BmpFrame(int n) {
    Bytes bytes = mediatest::BmpBytes(4, 2, 24);
    for (size_t i = 54; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(n * 31 + i);
    return bytes;
}

// A sequence of 4 x 2 BMP files; each file named by the pattern (one %d-like conversion).
std::wstring WriteBmpSequence(const std::wstring& folder, const wchar_t* format, int first, int count,
                              Bytes* firstBytes = nullptr) {
    std::wstring firstPath;
    for (int n = first; n < first + count; ++n) {
        wchar_t name[MAX_PATH];
        swprintf(name, MAX_PATH, format, n);
        const std::wstring path = folder + L"\\" + name;
        const Bytes bytes = BmpFrame(n);
        EXPECT_TRUE(mediatest::WriteFile(path, bytes));
        if (n == first) {
            firstPath = path;
            if (firstBytes != nullptr) *firstBytes = bytes;
        }
    }
    return firstPath;
}

std::unique_ptr<IMediaSample> Next(FragmentedContainerReader& reader, IMediaStream& stream) {
    return std::unique_ptr<IMediaSample>(reader.GetNextSample(stream));
}

Bytes Data(const IMediaSample& sample) {
    return Bytes(sample.GetData(), sample.GetData() + sample.GetDataSize());
}

// Runs in another current folder and puts the old one back.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t old[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, old);
        m_old = old;
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(m_old.c_str()); }

private:
    std::wstring m_old;
};

}  // namespace

TEST(FragmentedContainerReader, DerivesPatternsFromTheLastDigitRun) {
    struct Case {
        const wchar_t* path;
        const wchar_t* pattern;
        unsigned long long first;
        unsigned long long next;
        const wchar_t* nextName;
    };
    const Case cases[] = {
        {L"D:\\shots\\take7\\frame_0042.bmp", L"D:\\shots\\take7\\frame_%04d.bmp", 42, 43,
         L"D:\\shots\\take7\\frame_0043.bmp"},
        {L"D:\\seq2\\image.png", L"D:\\seq%01d\\image.png", 2, 3, L"D:\\seq3\\image.png"},
        {L"D:\\seq\\img99.bmp", L"D:\\seq\\img%02d.bmp", 99, 100, L"D:\\seq\\img100.bmp"},
        {L"D:\\seq\\img_0099.bmp", L"D:\\seq\\img_%04d.bmp", 99, 10000, L"D:\\seq\\img_10000.bmp"},
        {L"D:\\seq\\frame007", L"D:\\seq\\frame%03d", 7, 8, L"D:\\seq\\frame008"},
        {L"D:\\50%\\x_%d_01.png", L"D:\\50%%\\x_%%d_%02d.png", 1, 2, L"D:\\50%\\x_%d_02.png"},
        {L"D:\\plain\\image.png", L"D:\\plain\\image.png", 0, 0, L"D:\\plain\\image.png"},
        {L"D:\\seq\\f2147483647.png", L"D:\\seq\\f%010d.png", 2147483647, 2147483647,
         L"D:\\seq\\f2147483647.png"},
    };
    for (const Case& c : cases) {
        unsigned long long first = 99999;
        EXPECT_EQ(FragmentedContainerReader::ExtractFilenamePattern(c.path, first), c.pattern);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(FragmentedContainerReader::GetFirstFilename(c.pattern, c.first), c.path);
        EXPECT_EQ(FragmentedContainerReader::GetFirstFilename(c.pattern, c.next), c.nextName);
    }
    unsigned long long first = 0;
    ExpectFailure<data_exception>(
        [&] { FragmentedContainerReader::ExtractFilenamePattern(L"D:\\seq\\f2147483648.png", first); },
        L"The file number 2147483648 in 'D:\\seq\\f2147483648.png' is beyond 2147483647");
    // A name longer than the system's formatting takes is refused, not cut.
    const std::wstring longPattern = L"D:\\" + std::wstring(2040, L'a') + L"_%04d.png";
    EXPECT_EQ(FragmentedContainerReader::GetFirstFilename(longPattern.substr(0, 2000) + L"%d", 7).size(),
              2001u);
    ExpectFailure<data_exception>([&] { FragmentedContainerReader::GetFirstFilename(longPattern, 1); },
                                  L"characters with '" + longPattern + L"'");
    ExpectFailure<data_exception>(
        [&] { FragmentedContainerReader(L"C:\\" + std::wstring(2050, L'b') + L"_1.bmp", kByteStreamBMP); },
        L"_%01d.bmp'");
    // Beyond what a 32-bit conversion takes, no name can be formed.
    ExpectFailure<data_exception>(
        [] { FragmentedContainerReader::GetFirstFilename(L"f%04d.png", 2147483648ull); }, L"'f%04d.png'");
}

TEST(FragmentedContainerReader, ReadsOneSamplePerFileInOrder) {
    kyvtest::TempFolder folder;
    Bytes firstBytes;
    const std::wstring first = WriteBmpSequence(folder.path(), L"img_%04d.bmp", 99, 3, &firstBytes);
    ResetLargestMediaAllocation();
    FragmentedContainerReader reader(first, kByteStreamBMP);
    ASSERT_EQ(reader.GetNumberOfMediaStreams(), 1u);
    IMediaStream& stream = *reader.GetStreams()[0];
    EXPECT_NE(dynamic_cast<VideoMediaStream*>(&stream), nullptr);
    EXPECT_EQ(stream.GetMediaStreamSubtype(), kSubtypeBMP24);
    EXPECT_FALSE(reader.IsStillImage());  // the probe's stream declares 0 samples
    const Bytes expected[] = {firstBytes, BmpFrame(100), BmpFrame(101)};
    for (unsigned long long k = 0; k < 3; ++k) {
        std::unique_ptr<IMediaSample> sample = Next(reader, stream);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(Data(*sample), expected[k]);
        EXPECT_EQ(sample->GetNumber(), k + 1);
        EXPECT_EQ(sample->IsKeyFrame(), k == 0);
        EXPECT_EQ(sample->GetDuration().TotalNanoseconds(), 41666667u);
        EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), k * 41666667u);
        EXPECT_EQ(sample->GetCopyMode(), kCopyModeCopied);
    }
    EXPECT_TRUE(reader.IsEndOfStream(stream));
    EXPECT_EQ(Next(reader, stream), nullptr);
    // The file after the last one appears: the stream goes on.
    mediatest::WriteFile(folder.path(L"img_0102.bmp"), BmpFrame(102));
    std::unique_ptr<IMediaSample> late = Next(reader, stream);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(Data(*late), BmpFrame(102));
    // The read buffer fits the files read, not 100 MiB.
    EXPECT_LE(LargestMediaAllocation(), firstBytes.size());
}

TEST(FragmentedContainerReader, EndsAtTheFirstMissingFileAndPositionsByTime) {
    kyvtest::TempFolder folder;
    const std::wstring first = WriteBmpSequence(folder.path(), L"f_%04d.bmp", 10, 2);
    mediatest::WriteFile(folder.path(L"f_0013.bmp"), BmpFrame(13));
    FragmentedContainerReader gap(first, kByteStreamBMP);
    IMediaStream& gapStream = *gap.GetStreams()[0];
    EXPECT_NE(Next(gap, gapStream), nullptr);
    EXPECT_NE(Next(gap, gapStream), nullptr);
    EXPECT_EQ(Next(gap, gapStream), nullptr);  // 0012 is missing; 0013 is never read

    kyvtest::TempFolder long_;
    const std::wstring start = WriteBmpSequence(long_.path(), L"s%03d.bmp", 5, 30);
    FragmentedContainerReader reader(start, kByteStreamBMP);
    IMediaStream& stream = *reader.GetStreams()[0];
    reader.SetPosition(stream, Seconds(1.0));
    std::unique_ptr<IMediaSample> sample = Next(reader, stream);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(Data(*sample), BmpFrame(29));
    EXPECT_EQ(sample->GetNumber(), 25u);
    EXPECT_FALSE(sample->IsKeyFrame());
    EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), 1000000008u);
    reader.SetPosition(stream, Seconds(0.99));
    EXPECT_EQ(Next(reader, stream)->GetNumber(), 24u);
    reader.SetPosition(stream, Seconds(100.0));
    EXPECT_TRUE(reader.IsEndOfStream(stream));
    reader.SetPosition(stream, Seconds(0));
    EXPECT_TRUE(Next(reader, stream)->IsKeyFrame());
    // Through the per-stream adapter, which the reader keeps.
    IMediaStreamReader* adapter = reader.GetMediaStreamReader(stream);
    EXPECT_EQ(&adapter->GetMediaStream(), &stream);
    std::unique_ptr<IMediaSample> viaAdapter(adapter->GetNextSample());
    ASSERT_NE(viaAdapter, nullptr);
    EXPECT_EQ(viaAdapter->GetNumber(), 2u);
}

TEST(FragmentedContainerReader, APatternWithoutNumberIsOneSample) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.write(L"picture.bmp", mediatest::BmpBytes(3, 3, 24));
    // What a path without digits gives: the path itself, its "%" escaped.
    FragmentedContainerReader reader(EscapePercent(path), kByteStreamBMP, 0);
    IMediaStream& stream = *reader.GetStreams()[0];
    EXPECT_FALSE(reader.IsEndOfStream(stream));
    EXPECT_NE(Next(reader, stream), nullptr);
    EXPECT_TRUE(reader.IsEndOfStream(stream));
    EXPECT_EQ(Next(reader, stream), nullptr);
}

TEST(FragmentedContainerReader, FileSizeLimit) {
    kyvtest::TempFolder folder;
    const std::wstring first = WriteBmpSequence(folder.path(), L"big_%d.bmp", 1, 1);
    // Pictures of the sequence's kind and size, grown at their ends.
    for (const auto& [name, size] :
         {std::pair{L"big_2.bmp", 104857599ull}, std::pair{L"big_3.bmp", 104857600ull}}) {
        const std::wstring path = folder.write(name, BmpFrame(2));
        ASSERT_TRUE(GrowFile(path, size));
    }
    FragmentedContainerReader reader(first, kByteStreamBMP);
    IMediaStream& stream = *reader.GetStreams()[0];
    EXPECT_NE(Next(reader, stream), nullptr);
    std::unique_ptr<IMediaSample> largest = Next(reader, stream);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->GetDataSize(), 104857599u);
    largest.reset();
    for (int attempt = 0; attempt < 2; ++attempt)  // the position does not advance
        ExpectFailure<KYV::exception>([&] { Next(reader, stream); }, L"File is too big (not supported)",
                                      "GetNextSample");
}

// Every sample of a still-image sequence is a picture of the first file's kind and size, and no
// sample is empty: a later file that is not is refused (the position stays, so the file can be
// put right and read), never handed out as a sample without data.
TEST(FragmentedContainerReader, RefusesLaterFilesUnlikeTheFirst) {
    struct Case {
        const char* name;
        KYVByteStreamType kind;
        const wchar_t* format;
        std::function<Bytes()> good;
        std::function<Bytes()> bad;
        const wchar_t* message;
    };
    const Bytes png = mediatest::PngBytes(4, 2, PNG_COLOR_TYPE_RGB, 8);
    const Case cases[] = {
        {"empty", kByteStreamBMP, L"e_%02d.bmp", [] { return BmpFrame(1); }, [] { return Bytes(); },
         L"File is empty (not supported)"},
        {"png among bmp", kByteStreamBMP, L"k_%02d.bmp", [] { return BmpFrame(1); }, [&] { return png; },
         L"File is not of the sequence's kind (not supported)"},
        {"plain bytes", kByteStreamBMP, L"b_%02d.bmp", [] { return BmpFrame(1); }, [] { return Frame(3); },
         L"File is not of the sequence's kind (not supported)"},
        {"cut header", kByteStreamBMP, L"c_%02d.bmp", [] { return BmpFrame(1); },
         [] {
             return Bytes{'B', 'M', 0, 0};
         },
         L"File is not of the sequence's kind (not supported)"},
        {"wider bmp", kByteStreamBMP, L"w_%02d.bmp", [] { return BmpFrame(1); },
         [] { return mediatest::BmpBytes(5, 2, 24); },
         L"Picture size differs from the sequence's (not supported)"},
        {"taller png", kByteStreamPNG, L"t_%02d.png", [&] { return png; },
         [] { return mediatest::PngBytes(4, 3, PNG_COLOR_TYPE_RGB, 8); },
         L"Picture size differs from the sequence's (not supported)"},
        {"rgba among rgb png", kByteStreamPNG, L"a_%02d.png", [&] { return png; },
         [] { return mediatest::PngBytes(4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8); },
         L"File is not of the sequence's kind (not supported)"},
        {"tiff among dng", kByteStreamTIFF, L"d_%02d.dng", [] { return mediatest::DngBytes({}); },
         [] { return mediatest::TiffBytes(64, 48, 3, false); },
         L"File is not of the sequence's kind (not supported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kyvtest::TempFolder folder;
        auto name = [&](int n) {
            wchar_t text[MAX_PATH];
            swprintf(text, MAX_PATH, c.format, n);
            return std::wstring(text);
        };
        const Bytes good = c.good();
        const std::wstring first = folder.write(name(1), good);
        folder.write(name(2), c.bad());
        FragmentedContainerReader reader(first, c.kind);
        ASSERT_EQ(reader.GetNumberOfMediaStreams(), 1u);
        IMediaStream& stream = *reader.GetStreams()[0];
        ASSERT_NE(Next(reader, stream), nullptr);
        for (int attempt = 0; attempt < 2; ++attempt)
            ExpectFailure<KYV::exception>([&] { Next(reader, stream); }, c.message, "GetNextSample");
        folder.write(name(2), good);
        std::unique_ptr<IMediaSample> sample = Next(reader, stream);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetNumber(), 2u);
        EXPECT_EQ(Data(*sample), good);
    }
}

// A header's streams take their files as they are, but an empty one is no sample either.
TEST(FragmentedContainerReader, HeaderStreamsRefuseEmptyFiles) {
    kyvtest::TempFolder folder;
    mediatest::WriteFile(folder.path(L"v_0.kyv"), Frame(0));
    mediatest::WriteFile(folder.path(L"v_1.kyv"), Bytes());
    folder.write(L"seq.xml", HeaderXml({StreamText().Set("FileNamePattern", "v_%I64u.kyv")}));
    FragmentedContainerReader reader(folder.path(L"seq.xml"), kByteStreamXMLHeader);
    IMediaStream& stream = *reader.GetStreams()[0];
    EXPECT_EQ(Data(*Next(reader, stream)), Frame(0));
    ExpectFailure<KYV::exception>([&] { Next(reader, stream); }, L"File is empty (not supported)",
                                  "GetNextSample");
    mediatest::WriteFile(folder.path(L"v_1.kyv"), Frame(1));
    EXPECT_EQ(Data(*Next(reader, stream)), Frame(1));
}

// A header file over 16 MiB is refused as one that does not load.
TEST(FragmentedContainerReader, RefusesHeadersOverTheSizeLimit) {
    kyvtest::TempFolder folder;
    mediatest::WriteFile(folder.path(L"v_0.kyv"), Frame(0));
    std::string xml = HeaderXml({StreamText().Set("FileNamePattern", "v_%I64u.kyv")});
    const size_t close = xml.rfind("</ZUNK>");
    xml.insert(close, static_cast<size_t>(ContainerXMLHeader::kMaxHeaderFileSize + 1 - xml.size()), '\n');
    const std::wstring path = folder.write(L"seq.xml", xml);
    ExpectFailure<data_exception>([&] { FragmentedContainerReader(path, kByteStreamXMLHeader); },
                                  L"Invalid Fragmented header file", "FragmentedContainerReader");
}

TEST(FragmentedContainerReader, StillImageKindsUseTheirProbes) {
    kyvtest::TempFolder folder;
    const std::wstring png = folder.path(L"p_01.png");
    mediatest::WritePng(png, 6, 5, PNG_COLOR_TYPE_RGB, 8);
    FragmentedContainerReader pngReader(png, kByteStreamPNG);
    EXPECT_EQ(pngReader.GetStreams()[0]->GetMediaStreamSubtype(), kSubtypePNG24);

    const std::wstring dng = folder.path(L"d_01.dng");
    mediatest::WriteDng(dng, mediatest::DngImage());
    for (KYVByteStreamType type : {kByteStreamTIFF, kByteStreamDNG}) {
        FragmentedContainerReader reader(dng, type);  // discovery calls a DNG file TIFF
        EXPECT_EQ(reader.GetStreams()[0]->GetMediaStreamSubtype(), kSubtypeDNG24);
    }
    const std::wstring tif = folder.path(L"t_01.tif");
    mediatest::WriteTiff(tif, 3, 3, 4, true);
    FragmentedContainerReader tiffReader(tif, kByteStreamTIFF);
    EXPECT_EQ(tiffReader.GetStreams()[0]->GetMediaStreamSubtype(), kSubtypeTIFF32);

    // Neither test accepts it, and DPX has no probe: readers without a stream.
    const std::wstring notTiff = folder.write(L"n_01.tif", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    const std::wstring dpx = folder.write(L"x_01.dpx", Bytes(200, 'S'));
    for (const auto& [path, type] : {std::pair{notTiff, kByteStreamTIFF}, std::pair{dpx, kByteStreamDPX}}) {
        FragmentedContainerReader reader(path, type);
        EXPECT_EQ(reader.GetNumberOfMediaStreams(), 0u);
        EXPECT_FALSE(reader.IsStillImage());
        VideoMediaStream other(1, kSubtypeBMP24, 0, Ratio<unsigned int>(24, 1), 1, 1, 1, 1, 0, 0, 1, 1,
                               kVideoInterlaceModeProgressive, {}, 0);
        ExpectFailure<KYV::exception>([&] { reader.GetNextSample(other); }, L"No matching stream found.",
                                      "FindMatchingStreamById");
    }
    // A probe's refusal is the reader's.
    const std::wstring grey = folder.path(L"g_01.png");
    mediatest::WritePng(grey, 2, 2, PNG_COLOR_TYPE_GRAY, 8);
    EXPECT_THROW(FragmentedContainerReader(grey, kByteStreamPNG), data_exception);
}

TEST(FragmentedContainerReader, PercentSignsAndNonAsciiFoldersOpenTheRightFiles) {
    kyvtest::TempFolder folder;
    const std::wstring dir = folder.folder(L"100%d_%s_\u039a\u03b1\u03c1\u03ad");
    const std::wstring first = WriteBmpSequence(dir, L"\u00e9t\u00e9_%02d.bmp", 1, 3);
    FragmentedContainerReader reader(first, kByteStreamBMP);
    IMediaStream& stream = *reader.GetStreams()[0];
    int samples = 0;
    while (std::unique_ptr<IMediaSample> sample = Next(reader, stream)) {
        if (samples > 0) {
            EXPECT_EQ(Data(*sample), BmpFrame(samples + 1));
        }
        ++samples;
    }
    EXPECT_EQ(samples, 3);
}

TEST(FragmentedContainerReader, HeaderStreamsAdvanceApartAndFindFramesFromAnyFolder) {
    kyvtest::TempFolder folder;
    const std::wstring frames = folder.folder(L"frames");
    for (int n = 0; n < 3; ++n)
        mediatest::WriteFile(frames + L"\\v_" + std::to_wstring(n) + L".kyv", Frame(n));
    for (int n = 7; n < 9; ++n)
        mediatest::WriteFile(folder.path(L"a_000" + std::to_wstring(n) + L".wav"), Frame(50 + n));
    const std::string xml = HeaderXml(
        {StreamText().Set("FileNamePattern", "frames\\v_%I64u.kyv"), StreamText()
                                                                         .Set("StreamId", "2")
                                                                         .Set("MediaStreamType", "WAVE")
                                                                         .Drop("FourCCCode")
                                                                         .Drop("VideoStream")
                                                                         .Set("FileNamePattern", "a_%04u.wav")
                                                                         .Set("FirstFileIndex", "7")});
    folder.write(L"seq.xml", xml);
    kyvtest::TempFolder elsewhere;
    CurrentFolder current(elsewhere.path());
    FragmentedContainerReader reader(folder.path(L"seq.xml"), kByteStreamXMLHeader);
    ASSERT_EQ(reader.GetNumberOfMediaStreams(), 2u);
    IMediaStream& video = *reader.GetStreams()[0];
    IMediaStream& audio = *reader.GetStreams()[1];
    EXPECT_EQ(Data(*Next(reader, audio)), Frame(57));
    EXPECT_EQ(Data(*Next(reader, audio)), Frame(58));
    EXPECT_EQ(Next(reader, audio), nullptr);
    for (int n = 0; n < 3; ++n) {
        std::unique_ptr<IMediaSample> sample = Next(reader, video);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(Data(*sample), Frame(n));
        EXPECT_EQ(sample->GetDuration().TotalNanoseconds(), 40000000u);
    }
    EXPECT_EQ(Next(reader, video), nullptr);
    EXPECT_EQ(reader.FindMatchingStreamById(2), 1u);
    ExpectFailure<KYV::exception>([&] { reader.FindMatchingStreamById(3); }, L"No matching stream found.");

    // A header named by a relative path from the folder it was opened in.
    kyvtest::TempFolder another;
    CurrentFolder inHeaderFolder(folder.path());
    FragmentedContainerReader relative(L"seq.xml", kByteStreamXMLHeader);
    CurrentFolder away(another.path());
    EXPECT_EQ(Data(*Next(relative, *relative.GetStreams()[0])), Frame(0));
}

TEST(FragmentedContainerReader, RefusesHeadersItCannotRead) {
    kyvtest::TempFolder folder;
    struct Case {
        std::string xml;
        const wchar_t* message;
    };
    const Case refused[] = {
        {HeaderXml({StreamText()}, "normal"), L"Invalid Fragmented header file"},
        {HeaderXml({StreamText()}, "fixed"), L"Invalid Fragmented header file"},
        {"not xml at all", L"Invalid Fragmented header file"},
        {HeaderXml({StreamText().Set("FileNamePattern", "frame_%s.kyv")}), L"'frame_%s.kyv'"},
        {HeaderXml({StreamText().Set("FileNamePattern", "frame_%n.kyv")}), L"'frame_%n.kyv'"},
        {HeaderXml({StreamText().Set("FileNamePattern", "f_%d_%d.kyv")}), L"'f_%d_%d.kyv'"},
        {HeaderXml({StreamText().Set("FileNamePattern", "frame.kyv")}), L"'frame.kyv'"},
        {HeaderXml({StreamText().Set("FileNamePattern", "f_%d.kyv").Set("FirstFileIndex", "-1")}),
         L"f_%d.kyv'"},
    };
    for (const Case& c : refused) {
        const std::wstring path = folder.write(L"h.xml", c.xml);
        ExpectFailure<data_exception>([&] { FragmentedContainerReader(path, kByteStreamXMLHeader); },
                                      c.message);
    }
    const std::wstring bad = folder.write(L"b.xml", HeaderXml({StreamText().Set("StreamId", "01")}));
    ExpectFailure<data_exception>([&] { FragmentedContainerReader(bad, kByteStreamXMLHeader); },
                                  L"'01' is not an integer");
    EXPECT_THROW(FragmentedContainerReader(folder.path(L"missing.xml"), kByteStreamXMLHeader),
                 data_exception);
}

TEST(FragmentedContainerReader, HeaderPatternsAcceptTheIntegerConversions) {
    kyvtest::TempFolder folder;
    struct Case {
        const char* pattern;
        const wchar_t* file;
    };
    const Case cases[] = {{"p_%d.kyv", L"p_12.kyv"},
                          {"p_%05u.kyv", L"p_00012.kyv"},
                          {"p_%I64u.kyv", L"p_12.kyv"},
                          {"p_%llu.kyv", L"p_12.kyv"},
                          {"100%%_%3d.kyv", L"100%_ 12.kyv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        mediatest::WriteFile(folder.path(c.file), Frame(12));
        const std::wstring path = folder.write(
            L"h.xml",
            HeaderXml({StreamText().Set("FileNamePattern", c.pattern).Set("FirstFileIndex", "12")}));
        FragmentedContainerReader reader(path, kByteStreamXMLHeader);
        std::unique_ptr<IMediaSample> sample = Next(reader, *reader.GetStreams()[0]);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(Data(*sample), Frame(12));
        DeleteFileW(folder.path(c.file).c_str());
    }
}

TEST(FragmentedContainerReader, WrittenHeaderOpensItsFractalFrames) {
    kyvtest::TempFolder folder;
    Bytes record;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(record, 24, 16, 4, 1, 4, 1, 1,
                                                                              1, 0, 0);
    VELOMAVideoMediaStream stream(1, kSubtypeFourCC, 2, Ratio<unsigned int>(25, 1), 64, 48, 64, 48, 0, 0, 1,
                                  1, kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
    const std::wstring path = folder.path(L"fractal.xml");
    ContainerXMLHeader header(L"fragmented", path, {L"fr_%04I64u.kyv"}, {1});
    header.AddMediaStream(stream);
    ASSERT_TRUE(header.Write(path));
    mediatest::WriteFile(folder.path(L"fr_0001.kyv"), Frame(1));
    mediatest::WriteFile(folder.path(L"fr_0002.kyv"), Frame(2));
    FragmentedContainerReader reader(path, kByteStreamXMLHeader);
    auto* fractal = dynamic_cast<VELOMAVideoMediaStream*>(reader.GetStreams()[0]);
    ASSERT_NE(fractal, nullptr);
    EXPECT_EQ(fractal->GetCodecPrivateData(), record);
    EXPECT_EQ(Data(*Next(reader, *fractal)), Frame(1));
    EXPECT_EQ(Data(*Next(reader, *fractal)), Frame(2));
    EXPECT_EQ(Next(reader, *fractal), nullptr);
}

namespace {

// A fractal header stream over "c_%04d.kyv" from 0 at 25 frames per second, declaring declared
// samples: the generator's frames from skip on, one a file, with a key frame every keyInterval and
// in each group a predicted frame that sends a colour-fill code, an I-frame after it that may copy
// through that code, and a repeated frame.
class CodedSequence {
public:
    CodedSequence(int files, int declared, unsigned keyInterval, int skip = 0) {
        KYV::devkit::ZerovurStreamOptions o = enginetest::SmallStreamOptions(files + skip, keyInterval, 31);
        o.references = false;
        o.groupPattern = {KYV::devkit::ZerovurFrameKind::Predicted, KYV::devkit::ZerovurFrameKind::Fresh,
                          KYV::devkit::ZerovurFrameKind::Repeated};
        frames = KYV::devkit::MakeZerovurStream(o);
        frames.erase(frames.begin(), frames.begin() + skip);
        for (int n = 0; n < files; ++n) Write(n);
        std::unique_ptr<VELOMAVideoMediaStream> stream = KYV::devkit::ZerovurStreamGenerator(o).MakeStream();
        stream->SetNumberOfSamples(static_cast<unsigned long long>(declared));
        const std::wstring header = folder.path(L"seq.xml");
        ContainerXMLHeader writer(L"fragmented", header, {L"c_%04d.kyv"}, {0});
        writer.AddMediaStream(*stream);
        EXPECT_TRUE(writer.Write(header));
        reader = std::make_unique<FragmentedContainerReader>(header, kByteStreamXMLHeader);
    }
    // Whether the frame of file n is a key frame: the first one, and every I-frame that copies
    // nothing through an earlier code (it decodes alone).
    bool Key(int n) const {
        if (n == 0) return true;
        const auto& f = frames.at(static_cast<size_t>(n));
        return f.frameType == 1 && !f.usesColourFillMethods;
    }
    // The position of the key frame at or before file n among the files there are; 0 without one.
    int KeyAtOrBefore(int n, const std::set<int>& gone = {}) const {
        for (int f = n; f > 0; --f)
            if (gone.count(f) == 0 && Key(f)) return f;
        return 0;
    }
    void Write(int n) {
        mediatest::WriteFile(Name(n), Bytes(frames.at(static_cast<size_t>(n)).sample.begin(),
                                            frames.at(static_cast<size_t>(n)).sample.end()));
    }
    void Delete(int n) { DeleteFileW(Name(n).c_str()); }
    void Empty(int n) { mediatest::WriteFile(Name(n), Bytes()); }
    std::wstring Name(int n) const {
        wchar_t name[32];
        swprintf(name, 32, L"c_%04d.kyv", n);
        return folder.path(name);
    }
    IMediaStream& Stream() { return *reader->GetStreams()[0]; }
    // The numbers of the samples read on, up to count or the end.
    std::vector<unsigned long long> Numbers(size_t count = 100) {
        std::vector<unsigned long long> numbers;
        while (numbers.size() < count) {
            std::unique_ptr<IMediaSample> sample = Next(*reader, Stream());
            if (!sample) break;
            numbers.push_back(sample->GetNumber());
        }
        return numbers;
    }
    unsigned long long First(int file) {
        Position(file);
        const std::vector<unsigned long long> numbers = Numbers(1);
        return numbers.empty() ? 0 : numbers[0];
    }
    // Positioned inside the time of file.
    void Position(int file) { reader->SetPosition(Stream(), Seconds((file + 0.5) / 25.0)); }

    kyvtest::TempFolder folder;
    std::vector<KYV::devkit::ZerovurStreamFrame> frames;
    std::unique_ptr<FragmentedContainerReader> reader;
};

}  // namespace

// A fractal stream's frame depends on the ones before it: a sample is a key frame when it decodes
// alone (an I-frame that copies a block through an earlier frame's colour-fill code does not), and a
// positioning lands on the key frame at or before the time.
TEST(FragmentedContainerReader, FractalStreamsFlagTheirKeyFramesAndLandOnThem) {
    CodedSequence seq(16, 16, 4);
    int dependentIFrames = 0;
    for (int n = 0; n < 16; ++n) {
        std::unique_ptr<IMediaSample> sample = Next(*seq.reader, seq.Stream());
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetNumber(), static_cast<unsigned long long>(n + 1));
        EXPECT_EQ(sample->IsKeyFrame(), seq.Key(n)) << "file " << n;
        EXPECT_EQ(Data(*sample), Bytes(seq.frames[static_cast<size_t>(n)].sample.begin(),
                                       seq.frames[static_cast<size_t>(n)].sample.end()));
        EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), n * 40000000ull);
        if (seq.frames[static_cast<size_t>(n)].frameType == 1 && !seq.Key(n)) ++dependentIFrames;
    }
    EXPECT_GT(dependentIFrames, 0) << "no I-frame that copies through an earlier code to tell apart";
    EXPECT_EQ(Next(*seq.reader, seq.Stream()), nullptr);
    for (int file = 0; file < 16; ++file)
        EXPECT_EQ(seq.First(file), static_cast<unsigned long long>(seq.KeyAtOrBefore(file) + 1))
            << "positioned at " << file;
    EXPECT_EQ(seq.First(16), 0u);
    EXPECT_EQ(seq.First(40), 0u);
    // A sequence starts with a key frame: its first file is one whatever its frame (here a predicted
    // one, the stream cut from a longer one). Files past the declared samples are read on.
    CodedSequence late(7, 4, 3, 1);
    ASSERT_EQ(late.frames[0].frameType, 0);
    EXPECT_TRUE(Next(*late.reader, late.Stream())->IsKeyFrame());
    for (int file = 0; file < 7; ++file) {
        late.Position(file);
        std::vector<unsigned long long> rest;
        for (int n = late.KeyAtOrBefore(file); n < 7; ++n)
            rest.push_back(static_cast<unsigned long long>(n + 1));
        EXPECT_EQ(late.Numbers(), rest) << "positioned at " << file;
    }
}

// Each sample file asked of the system costs a good part of a millisecond under Wine, and a player
// reads a score of frames before its clock starts: a positioning at the start looks at no file (the
// first one is the key frame whatever it holds), and each file handed out is opened once.
TEST(FragmentedContainerReader, FractalStreamsOpenEachFileTheyHandOutOnce) {
    CodedSequence seq(12, 12, 4);
    FragmentedContainerReader& reader = *seq.reader;
    EXPECT_EQ(reader.FilesOpened(), 0u);
    reader.SetPosition(seq.Stream(), Seconds(0.0));
    EXPECT_EQ(reader.FilesOpened(), 0u) << "positioned at the start";
    EXPECT_EQ(seq.Numbers(1), (std::vector<unsigned long long>{1}));
    EXPECT_EQ(reader.FilesOpened(), 1u) << "the first frame";
    reader.SetPosition(seq.Stream(), Seconds(0.0));
    EXPECT_EQ(seq.Numbers(), (std::vector<unsigned long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The twelve files, and the thirteenth name, which does not open: the end.
    EXPECT_EQ(reader.FilesOpened(), 1u + 12u + 1u);
}

// Missing and empty files before the declared samples are damage: reading passes over them, and
// the numbers jump. Missing files with none after them are where the sequence was cut.
TEST(FragmentedContainerReader, FractalStreamsPassOverDamagedFilesAndFailWhereTheyAreCut) {
    CodedSequence seq(12, 12, 4);
    seq.Delete(5);
    seq.Empty(9);
    seq.Delete(4);
    EXPECT_EQ(seq.Numbers(), (std::vector<unsigned long long>{1, 2, 3, 4, 7, 8, 9, 11, 12}));
    // Back over the damaged key frame's group to the one before it.
    const std::set<int> gone{4, 5, 9};
    for (int file : {6, 7, 10, 11})
        EXPECT_EQ(seq.First(file), static_cast<unsigned long long>(seq.KeyAtOrBefore(file, gone) + 1))
            << "positioned at " << file;

    seq.Delete(10);
    seq.Delete(11);
    seq.Position(8);
    EXPECT_EQ(seq.Numbers(1), (std::vector<unsigned long long>{9}));
    for (int again = 0; again < 2; ++again)
        ExpectFailure<file_not_found>([&] { Next(*seq.reader, seq.Stream()); },
                                      L"from '" + seq.Name(9) + L"' on are missing or empty",
                                      "GetNextSample");
    // Positioned inside the cut, reading starts at the group before it and meets the cut after it.
    seq.Position(11);
    EXPECT_EQ(seq.Numbers(1), (std::vector<unsigned long long>{9}));
    EXPECT_THROW(Next(*seq.reader, seq.Stream()), file_not_found);
    // Empty files at the end are part of the cut.
    CodedSequence emptyEnd(4, 4, 4);
    emptyEnd.Empty(3);
    EXPECT_EQ(emptyEnd.Numbers(3), (std::vector<unsigned long long>{1, 2, 3}));
    ExpectFailure<file_not_found>([&] { Next(*emptyEnd.reader, emptyEnd.Stream()); },
                                  L"from '" + emptyEnd.Name(3) + L"' on are missing or empty");
    // Beyond the declared samples it is the end.
    seq.Position(12);
    EXPECT_TRUE(seq.reader->IsEndOfStream(seq.Stream()));
    EXPECT_EQ(Next(*seq.reader, seq.Stream()), nullptr);
    // The cut mended, the stream goes on from where it stood.
    seq.Write(9);
    seq.Position(9);
    EXPECT_EQ(seq.Numbers(2), (std::vector<unsigned long long>{9, 10}));
}

// A declared count far beyond the files: a run of more than 256 missing files ends the stream, so
// the end is found without trying every name up to the count.
TEST(FragmentedContainerReader, AFractalStreamEndsAfterALongRunOfMissingFiles) {
    CodedSequence seq(4, 1000, 4);
    const std::wstring keyFrame = seq.Name(0);
    ASSERT_TRUE(CopyFileW(keyFrame.c_str(), seq.Name(200).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(keyFrame.c_str(), seq.Name(600).c_str(), FALSE));
    EXPECT_EQ(seq.Numbers(5), (std::vector<unsigned long long>{1, 2, 3, 4, 201}));
    ExpectFailure<file_not_found>([&] { Next(*seq.reader, seq.Stream()); },
                                  L"from '" + seq.Name(201) + L"' on are missing or empty");
    // Positioned far into a gap, with no file in reach before it: reading goes on with the next file
    // there is, or, right after positioning, finds the end.
    seq.Position(500);
    EXPECT_EQ(seq.Numbers(1), (std::vector<unsigned long long>{601}));
    seq.Position(900);
    EXPECT_EQ(Next(*seq.reader, seq.Stream()), nullptr);
    seq.Position(650);
    EXPECT_EQ(seq.Numbers(1), (std::vector<unsigned long long>{601}));
}

// A header stream that is not fractal keeps the plain rules: exact positions, the first file alone
// a key frame, and the first missing file ends it.
TEST(FragmentedContainerReader, OtherHeaderStreamsEndAtTheirFirstMissingFile) {
    kyvtest::TempFolder folder;
    for (int n = 0; n < 6; ++n)
        mediatest::WriteFile(folder.path(L"p_" + std::to_wstring(n) + L".kyv"), Frame(n));
    DeleteFileW(folder.path(L"p_3.kyv").c_str());
    folder.write(L"seq.xml", HeaderXml({StreamText().Set("FileNamePattern", "p_%d.kyv")}));
    FragmentedContainerReader reader(folder.path(L"seq.xml"), kByteStreamXMLHeader);
    IMediaStream& stream = *reader.GetStreams()[0];
    std::vector<bool> keys;
    while (std::unique_ptr<IMediaSample> sample = Next(reader, stream)) keys.push_back(sample->IsKeyFrame());
    EXPECT_EQ(keys, (std::vector<bool>{true, false, false}));
    reader.SetPosition(stream, Seconds(2.5 / 25.0));
    EXPECT_EQ(Next(reader, stream)->GetNumber(), 3u);
    reader.SetPosition(stream, Seconds(4.5 / 25.0));
    EXPECT_EQ(Next(reader, stream)->GetNumber(), 5u);
}

// A positioning that lands on a key frame past the first file reads that file whole to probe it:
// its bytes are the reading's work, and its size widens the budget of the opening under way, as
// any file an opening reads does.
TEST(FragmentedContainerReader, AKeyFrameProbedByAPositioningIsCountedAndAllowedFor) {
    CodedSequence seq(16, 16, 4);
    int key = 0;
    for (int n = 1; n < 16 && key == 0; ++n)
        if (seq.Key(n) && seq.frames[static_cast<size_t>(n)].frameType == 1) key = n;
    ASSERT_GT(key, 0);
    const uint64_t size = seq.frames[static_cast<size_t>(key)].sample.size();
    ReaderWorkBudget budget(L"seq.xml");
    // The probe's decoder is memory of the picture, not work.
    AllowReaderMemoryForPictures(1ull << 40, 1);
    const uint64_t allowed = budget.Allowed();
    const uint64_t spent = budget.Spent();
    seq.Position(key);
    // The file, and the picture the probe's decoder is made for.
    EXPECT_GE(budget.Allowed() - allowed,
              size * ReaderWorkBudget::kPerFileByte + ReaderWorkBudget::kPerPicture);
    // The file's first two bytes, then the whole of it.
    EXPECT_GE(budget.Spent() - spent, 2 + size);
    EXPECT_EQ(seq.Numbers(1), (std::vector<unsigned long long>{static_cast<unsigned long long>(key) + 1}));
}
