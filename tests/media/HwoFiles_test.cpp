// The legacy reader over real files, as the player opens them: a plain file byte stream or one
// behind a read-ahead buffer, with a WAVE companion.
#include <gtest/gtest.h>

#include <memory>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "support/HwoWriter.h"
#include "support/WaveWriter.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;

// The parameter chooses how the video is read: false straight from the file, true through a
// BufferedByteStream. Both runs must pass the same checks.
class HwoFiles : public testing::TestWithParam<bool> {};

TEST_P(HwoFiles, FramesPositionsAndSoundComeOutAsWritten) {
    kyvtest::TempFolder folder;
    // A 1 marks a key frame. Samples count from 1, so the key frames are samples 1, 4 and 8.
    const std::vector<uint8_t> types = {1, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<Bytes> frames = mediatest::HwoFrames(types);
    const std::wstring video = folder.write(L"clip.hwo", mediatest::WriteHwo(mediatest::HwoHeader(), frames));
    // The 900 bytes past 176400 are too few for another full sample, so they check that a short
    // last one comes out.
    const Bytes sound = mediatest::PcmWave(mediatest::WaveFormat(), 176400 + 900);
    const std::wstring audio = folder.write(L"clip.wav", sound);

    IByteStream* videoStream = new FileByteStream(video, bytestream::mode_read);
    if (GetParam()) videoStream = new BufferedByteStream(videoStream, 4096);
    std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
        {videoStream, new FileByteStream(audio, bytestream::mode_read)}));
    ASSERT_EQ(reader->GetNumberOfMediaStreams(), 2u);
    // Streams come in the order of the byte streams given to the factory: video at 0, sound at 1.
    IMediaStream& fractal = *reader->GetStreams()[0];
    ASSERT_NE(dynamic_cast<VELOMAVideoMediaStream*>(&fractal), nullptr);
    // Nine frames of 0.04 s each, compared exactly, with no tolerance.
    EXPECT_EQ(fractal.GetDuration().TotalSeconds(), 9 * 0.04);

    IMediaStreamReader* frameReader = reader->GetMediaStreamReader(fractal);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::unique_ptr<IMediaSample> sample(frameReader->GetNextSample());
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetNumber(), i + 1);
        EXPECT_EQ(sample->IsKeyFrame(), types[i] == 1);
        EXPECT_EQ(Bytes(sample->GetData(), sample->GetData() + frames[i].size()), frames[i]);
    }
    // The end gives null and leaves the reader usable: the seek below starts from here.
    EXPECT_EQ(frameReader->GetNextSample(), nullptr);
    // 0.27 / 0.04 = 6.75, so the time falls in index 6, which is sample 7. Types 6, 5 and 4 are 0;
    // index 3 is the nearest 1 before it.
    frameReader->SetPosition(mediatest::Seconds(0.27));  // frame 7: back to the key frame 4
    std::unique_ptr<IMediaSample> key(frameReader->GetNextSample());
    EXPECT_EQ(key->GetNumber(), 4u);
    EXPECT_EQ(Bytes(key->GetData(), key->GetData() + frames[3].size()), frames[3]);

    IMediaStreamReader* soundReader = reader->GetMediaStreamReader(*reader->GetStreams()[1]);
    std::unique_ptr<IMediaSample> first(soundReader->GetNextSample());
    std::unique_ptr<IMediaSample> second(soundReader->GetNextSample());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetDataSize(), 176400u);
    EXPECT_EQ(second->GetDataSize(), 900u);
    // The expected bytes are the last 900 of the whole WAVE file, header included in the count, so
    // this needs the sound data to end the file.
    EXPECT_EQ(Bytes(second->GetData(), second->GetData() + 900), Bytes(sound.end() - 900, sound.end()));
    EXPECT_EQ(soundReader->GetNextSample(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlainAndReadAhead, HwoFiles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Ends each test's name; gtest wants these unique and without spaces
                             // or dashes.
                             return info.param ? "ReadAhead" : "Plain";
                         });
