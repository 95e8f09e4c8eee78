#include <gtest/gtest.h>

#include <memory>

#include "media/AudioMediaStream.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "support/HwoWriter.h"
#include "support/WaveWriter.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::TrackedStream;

namespace {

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
    EXPECT_EQ(deletions, 1);
}

TEST(MediaContainerFactory, StreamsOfNoKnownKindAreRefusedAndDeleted) {
    int deletions = 0;
    for (const Bytes& bytes :
         {Bytes{}, Bytes(99, 0), Bytes(100, 0x33), Bytes(Legacy().begin(), Legacy().begin() + 99)}) {
        ExpectFailure<data_exception>(
            [&] {
                MediaContainerFactory::CreateMediaContainerReader(
                    {new TrackedStream(bytes, deletions, true), new TrackedStream(Wave(), deletions)});
            },
            L"Not a valid KYV file", "CreateMediaContainerReader", 44);
    }
    EXPECT_EQ(deletions, 8);
}

TEST(MediaContainerFactory, AShortStreamThatThrowsPassesItsErrorOn) {
    int deletions = 0;
    ExpectFailure<partial_read_exception>(
        [&] {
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
        ASSERT_EQ(reader->GetNumberOfMediaStreams(), 2u);
        EXPECT_NE(dynamic_cast<AudioMediaStream*>(reader->GetStreams()[0]), nullptr);
        EXPECT_NE(dynamic_cast<VELOMAVideoMediaStream*>(reader->GetStreams()[1]), nullptr);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 3);  // the stream of another kind went with the reader
}

TEST(MediaContainerFactory, AFailingReaderLeavesNoByteStreamBehind) {
    int deletions = 0;
    mediatest::HwoHeader header;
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
            MediaContainerFactory::CreateMediaContainerReader(
                {new TrackedStream(Legacy(), deletions), nullptr});
        },
        L"byteStreams[i] cannot be null");
    EXPECT_EQ(deletions, 3);
}
