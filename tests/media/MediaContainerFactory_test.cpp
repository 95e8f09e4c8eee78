/*
 * Hands lists of byte streams to the container factory and checks which reader comes back, which
 * exception refuses a bad list, and who deletes the streams. The lists hold raw pointers to
 * streams that bump a test's local counter when they are destroyed, so the counter shows where
 * ownership ends. Legacy() and Wave() supply valid contents in memory, while the image sequence
 * tests write real files to a temporary folder, because that reader works from the file name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <png.h>

#include "common/kyv_file_bytestream.h"
#include "media/AudioMediaStream.h"
#include "media/ContainerXMLHeader.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "support/HeaderText.h"
#include "support/HwoWriter.h"
#include "support/ImageFiles.h"
#include "support/WaveWriter.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::TrackedStream;

namespace {

// Built on first use and returned by reference, so iterators taken from two separate calls belong
// to the same container and can form one range.
const Bytes& Legacy() {
    static const Bytes bytes = mediatest::WriteHwo(mediatest::HwoHeader(), mediatest::HwoFrames({1, 0, 0}));
    return bytes;
}

const Bytes& Wave() {
    static const Bytes bytes = mediatest::PcmWave(mediatest::WaveFormat(), 2000);
    return bytes;
}

}  // namespace

TEST(MediaContainerFactory, ListRefusals) {
    ExpectFailure<data_exception>([] { MediaContainerFactory::CreateMediaContainerReader({}); },
                                  L"Byte stream is empty", "CreateMediaContainerReader", 13);
    int deletions = 0;
    ExpectFailure<bad_pointer_exception>(
        [&] {
            MediaContainerFactory::CreateMediaContainerReader(
                {nullptr, new TrackedStream(Legacy(), deletions)});
        },
        L"byteStreams[0] cannot be null", "CreateMediaContainerReader", 18);
    // The stream behind the null entry is counted: a list refused at index 0 still has its other
    // streams deleted.
    EXPECT_EQ(deletions, 1);
}

TEST(MediaContainerFactory, StreamsOfNoKnownKindAreRefusedAndDeleted) {
    int deletions = 0;
    // The lengths sit around 100 bytes: nothing, 99 zeros, 100 bytes of 0x33, and a valid legacy
    // stream cut to 99 bytes, whose correct beginning does not save it.
    for (const Bytes& bytes :
         {Bytes{}, Bytes(99, 0), Bytes(100, 0x33), Bytes(Legacy().begin(), Legacy().begin() + 99)}) {
        ExpectFailure<data_exception>(
            [&] {
                MediaContainerFactory::CreateMediaContainerReader(
                    {new TrackedStream(bytes, deletions, true), new TrackedStream(Wave(), deletions)});
            },
            L"Not a valid KYV file", "CreateMediaContainerReader", 44);
    }
    // Four inputs with two streams each give 4 * 2 = 8, so the valid wave stream in second place
    // is deleted along with the refused one.
    EXPECT_EQ(deletions, 8);
}

TEST(MediaContainerFactory, AShortStreamThatThrowsPassesItsErrorOn) {
    int deletions = 0;
    ExpectFailure<partial_read_exception>(
        [&] {
            // With false as the last argument the short read surfaces as partial_read_exception;
            // the short streams of the test before, made with true, end in the invalid file error
            // instead.
            MediaContainerFactory::CreateMediaContainerReader(
                {new TrackedStream(Bytes(50, 0), deletions, false)});
        },
        L"Number of bytes read different than requested");
    EXPECT_EQ(deletions, 1);
}

TEST(MediaContainerFactory, LegacyAndWaveKindsMakeTheLegacyReader) {
    int deletions = 0;
    {
        std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
            {new TrackedStream(Wave(), deletions), new TrackedStream(Legacy(), deletions),
             new TrackedStream(Bytes(300, 7), deletions)}));
        // Three byte streams give two media streams, in list order: wave first, legacy second. The
        // 300 bytes of 7 add none, and in third place they do not cause a refusal either.
        ASSERT_EQ(reader->GetNumberOfMediaStreams(), 2u);
        EXPECT_NE(dynamic_cast<AudioMediaStream*>(reader->GetStreams()[0]), nullptr);
        EXPECT_NE(dynamic_cast<VELOMAVideoMediaStream*>(reader->GetStreams()[1]), nullptr);
        // The inner block is needed to tell the two states apart: nothing is deleted while the
        // reader lives, everything once it is gone.
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 3);  // the stream of another kind went with the reader
}

TEST(MediaContainerFactory, AFailingReaderLeavesNoByteStreamBehind) {
    int deletions = 0;
    mediatest::HwoHeader header;
    // The stream still passes as a legacy one, so the failure comes from reading its contents and
    // not from the check of its kind.
    header.frameCount = 0;
    ExpectFailure<data_exception>(
        [&] {
            MediaContainerFactory::CreateMediaContainerReader(
                {new TrackedStream(mediatest::WriteHwo(header, mediatest::HwoFrames({1})), deletions),
                 new TrackedStream(Wave(), deletions)});
        },
        L"No frames");
    EXPECT_EQ(deletions, 2);
    ExpectFailure<bad_pointer_exception>(
        [&] {
            // A null after a valid first stream gets a different message from a null at index 0:
            // the text holds the letter i, not the position.
            MediaContainerFactory::CreateMediaContainerReader(
                {new TrackedStream(Legacy(), deletions), nullptr});
        },
        L"byteStreams[i] cannot be null");
    // The counter runs on from the first case: 2 plus the one real stream of this list makes 3, as
    // the null entry adds nothing.
    EXPECT_EQ(deletions, 3);
}

namespace {

// A file byte stream that counts its deletion.
class TrackedFile : public FileByteStream {
public:
    TrackedFile(const std::wstring& path, int& deletions)
        : FileByteStream(path, bytestream::mode_read), m_deletions(deletions) {}
    ~TrackedFile() override { ++m_deletions; }

private:
    // Refers to the test's own counter, which must outlive the stream because the destructor
    // writes to it.
    int& m_deletions;
};

}  // namespace

TEST(MediaContainerFactory, ImageSequenceKindsMakeTheSequenceReaderFromTheFileName) {
    kyvtest::TempFolder folder;
    const std::wstring bmp = folder.write(L"b_01.bmp", mediatest::BmpBytes(8, 8, 24));
    const std::wstring png = folder.path(L"p_01.png");
    mediatest::WritePng(png, 33, 17, PNG_COLOR_TYPE_RGBA, 8);
    const std::wstring tif = folder.path(L"t_01.tif");
    mediatest::WriteTiff(tif, 31, 7, 3, false);
    const std::wstring dng = folder.path(L"d_01.dng");
    mediatest::WriteDng(dng, mediatest::DngImage());
    // Apart from the four letters at the start the file is all zeros: enough to be taken as an
    // image sequence, but no media stream comes of it, hence the 0 in the table below.
    Bytes dpxBytes(200, 0);
    std::copy_n("SDPX", 4, dpxBytes.begin());
    const std::wstring dpx = folder.write(L"x_01.dpx", dpxBytes);
    const std::wstring header = folder.path(L"h.xml");
    VideoMediaStream stream(1, kSubtypeRGB24, 0, Ratio<unsigned int>(24, 1), 8, 8, 8, 8, 0, 0, 1, 1,
                            kVideoInterlaceModeProgressive, {}, 0);
    // The pattern filled with 1 gives b_01.bmp, the name of the BMP file written above into the
    // same folder.
    ContainerXMLHeader writer(L"fragmented", header, {L"b_%02d.bmp"}, {1});
    writer.AddMediaStream(stream);
    ASSERT_TRUE(writer.Write(header));
    const struct {
        std::wstring path;
        int streams;
        // Not compared for the dpx row, since the loop moves on when a case has 0 streams.
        MediaStreamSubtype subtype;
    } cases[] = {{bmp, 1, kSubtypeBMP24}, {png, 1, kSubtypePNG32},  {tif, 1, kSubtypeTIFF24},
                 {dng, 1, kSubtypeDNG24}, {dpx, 0, kSubtypeFourCC}, {header, 1, kSubtypeRGB24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(mediatest::Narrow(c.path));
        int deletions = 0;
        std::unique_ptr<IMediaContainerReader> reader(
            MediaContainerFactory::CreateMediaContainerReader({new TrackedFile(c.path, deletions)}));
        EXPECT_EQ(deletions, 1);  // the reader keeps no byte stream of the list
        ASSERT_EQ(reader->GetNumberOfMediaStreams(), static_cast<unsigned int>(c.streams));
        if (c.streams == 0) continue;
        IMediaStream& first = *reader->GetStreams()[0];
        EXPECT_EQ(first.GetMediaStreamSubtype(), c.subtype);
        // The tracked file is already deleted here, so the sample has to come from a file the
        // reader opened by name.
        std::unique_ptr<IMediaSample> sample(reader->GetMediaStreamReader(first)->GetNextSample());
        ASSERT_NE(sample, nullptr);
        // The header's pattern names the BMP file.
        const std::wstring firstFile = c.path == header ? bmp : c.path;
        // The sample is the complete image file, byte for byte, not decoded pixels.
        EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + sample->GetDataSize()),
                  mediatest::ReadFile(firstFile));
    }
}

TEST(MediaContainerFactory, ImageSequenceRefusals) {
    kyvtest::TempFolder folder;
    int deletions = 0;
    const std::wstring normal =
        folder.write(L"n.xml", mediatest::HeaderXml({mediatest::StreamText()}, "normal"));
    ExpectFailure<data_exception>(
        [&] { MediaContainerFactory::CreateMediaContainerReader({new TrackedFile(normal, deletions)}); },
        L"Invalid Fragmented header file", "FragmentedContainerReader");
    const std::wstring grey = folder.path(L"g_01.png");
    // An 8-bit greyscale PNG is refused, though the RGBA one in the test above is read.
    mediatest::WritePng(grey, 40, 40, PNG_COLOR_TYPE_GRAY, 8);
    ExpectFailure<data_exception>(
        [&] { MediaContainerFactory::CreateMediaContainerReader({new TrackedFile(grey, deletions)}); },
        L"'" + grey + L"'");
    EXPECT_EQ(deletions, 2);
}
