// A byte stream that fails part-way: for every k, the k-th write (and the k-th positioning) throws,
// and the multiplexer passes that error on, deletes the stream once and never crashes or hangs.

#include <gtest/gtest.h>

#include <string>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "support/mkv_written_file.h"

using namespace mkvtest;

namespace {

// Two tracks, three clusters (one of them written at close), the Cues and the patches.
void WriteSmallFile(MKV::MKV_ContainerMultiplexer& mux, KYV::IByteStream& stream) {
    mux.OpenContainer(stream, MKV::_EbmlHeader(), MKV::_SegmentInfo());
    MKV::_TrackData video;
    video.trackNumber = 1;
    video.trackType = 1;
    video.codecID = "V_TEST";
    mux.RegisterTrack(video);
    MKV::_TrackData audio;
    audio.trackNumber = 2;
    audio.trackType = 2;
    mux.RegisterTrack(audio);
    for (unsigned long long t = 0; t <= 24000; t += 400) {
        mux.WriteFrame(1, t, 400, t % 2000 == 0, std::vector<unsigned char>(t % 7 * 100, 1));
        mux.WriteFrame(2, t, 400, true, std::vector<unsigned char>(64, 2));
    }
    mux.CloseContainer();
}

void FailAtEveryCall(bool positioning) {
    std::vector<unsigned char> complete;
    {
        MKV::MKV_ContainerMultiplexer mux;
        WriteSmallFile(mux, *new SinkStream(complete, 0, positioning));
    }
    const unsigned long long calls = SinkStream::LastCalls();
    ASSERT_GT(calls, 10u);
    EXPECT_EQ(WrittenFile(complete).clusters.size(), 3u);
    for (unsigned long long k = 1; k <= calls; ++k) {
        SCOPED_TRACE(k);
        std::vector<unsigned char> partial;
        int destroyed = SinkStream::Destroyed();
        {
            MKV::MKV_ContainerMultiplexer mux;
            try {
                WriteSmallFile(mux, *new SinkStream(partial, k, positioning));
                ADD_FAILURE() << "no error";
            } catch (const KYV::io_exception& error) {
                EXPECT_NE(std::string(error.narrow_message()).find("no space left on the test stream"),
                          std::string::npos)
                    << error.narrow_message();
            }
        }
        EXPECT_EQ(SinkStream::Destroyed(), destroyed + 1);
        EXPECT_LE(partial.size(), complete.size());
    }
}

TEST(MultiplexerOnAFailingStream, TheKthWriteFails) { FailAtEveryCall(false); }

TEST(MultiplexerOnAFailingStream, TheKthPositioningFails) { FailAtEveryCall(true); }

}  // namespace
