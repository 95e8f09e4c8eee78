/*
 * Checks how a stream collection finds its streams by class, when it counts as a still image, and
 * how the per-stream adapters pass calls on to a container. Collections and adapters only point at
 * the streams of a Streams object, so each test declares that object first and it is destroyed
 * last. FakeContainer stands behind both the reader and the writer adapter and keeps the latest
 * arguments, which the tests compare by address.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "media/AudioMediaStream.h"
#include "media/MediaContainer.h"
#include "media/VideoMediaStream.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

Bytes Record() {
    Bytes bytes;
    // The call is made for the bytes it writes into the first argument; the object it returns
    // belongs to the caller and is dropped at once.
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(bytes, 24, 16, 4, 0, 0, 0, 1, 1,
                                                                              0, 0);
    return bytes;
}

struct Streams {
    // Both video streams start with 1 sample, which the still image test relies on.
    Streams()
        : audio(2, kSubtypeWAVE, 100, Ratio<unsigned int>(44100, 1), {}, 0),
          fractal(1, kSubtypeFourCC, 1, Ratio<unsigned int>(25, 1), 64, 48, 64, 48, 0, 0, 1, 1,
                  kVideoInterlaceModeProgressive, Record(), KYV2_Payload_FOURCC_CODE),
          plain(3, kSubtypeRGB24, 1, Ratio<unsigned int>(25, 1), 64, 48, 64, 48, 0, 0, 1, 1,
                kVideoInterlaceModeProgressive, {}, 0),
          subtitle(4, kSubtypeWAVE, 0, Ratio<unsigned int>(0, 1), {}, 0) {}
    AudioMediaStream audio;
    VELOMAVideoMediaStream fractal;
    VideoMediaStream plain;
    SubtitleMediaStream subtitle;
};

// Records the calls its adapters forward.
class FakeContainer : public IContainerMediaStreamReader, public IContainerMediaStreamWriter {
public:
    IMediaSample* GetNextSample(IMediaStream& stream) override {
        lastStream = &stream;
        return nullptr;
    }
    // Serves the reader and the writer adapter alike, so the forwarding test uses a different time
    // for each; a repeated value would not show that the second call arrived.
    void SetPosition(IMediaStream& stream, Time time) override {
        lastStream = &stream;
        lastTime = time;
    }
    void SetNextSample(IMediaStream& stream, IMediaSample& sample) override {
        lastStream = &stream;
        lastSample = &sample;
    }
    IMediaStream* lastStream = nullptr;
    IMediaSample* lastSample = nullptr;
    Time lastTime;
};

}  // namespace

TEST(MediaStreamCollection, LooksStreamsUpByClass) {
    Streams s;
    MediaStreamCollection collection;
    collection.push_back(&s.audio);
    collection.push_back(nullptr);
    collection.push_back(&s.fractal);
    // The null entry is passed over by the search but keeps its place, so the video stream is at
    // 2, not 1.
    EXPECT_EQ(collection.IndexOfFirstVideoStream(), 2);
    EXPECT_EQ(collection.FirstVideoStream(), &s.fractal);
    // A search for the general video class also finds the VELOMAVideoMediaStream, the only video
    // stream here.
    EXPECT_EQ(collection.GetNumberOfMediaStreams(typeid(VideoMediaStream)), 1u);
    EXPECT_EQ(collection.GetNumberOfMediaStreams(typeid(VELOMAVideoMediaStream)), 1u);
    EXPECT_EQ(collection.GetNumberOfMediaStreams(typeid(AudioMediaStream)), 1u);
    // The index counts matches, not places: the stream is match 0 although it is entry 2. An index
    // past the last match or below zero gives null.
    EXPECT_EQ(collection.GetStream(typeid(VideoMediaStream), 0), &s.fractal);
    EXPECT_EQ(collection.GetStream(typeid(VideoMediaStream), 1), nullptr);
    EXPECT_EQ(collection.GetStream(typeid(VideoMediaStream), -1), nullptr);
    collection.push_back(&s.subtitle);
    // The list is empty even though a subtitle stream was added just before.
    EXPECT_TRUE(collection.GetStreamsOfType(typeid(SubtitleMediaStream)).empty());
    EXPECT_EQ(collection.size(), 4u);
    EXPECT_EQ(collection.at(1), nullptr);
    // With 4 entries the last valid index is 3. Unlike GetStream, at() throws when the index is
    // out of range.
    mediatest::ExpectFailure<range_check_exception>([&] { collection.at(4); }, L"stream index out of range");
    MediaStreamCollection copy = collection;
    EXPECT_EQ(copy[2], &s.fractal);
}

TEST(MediaStreamCollection, AStillImageIsOneVideoStreamOfOneSample) {
    Streams s;
    MediaStreamCollection one;
    one.push_back(&s.fractal);
    one.push_back(&s.audio);
    // The audio stream beside the image, made with 100 samples, does not count against it.
    EXPECT_TRUE(one.HoldsStillImage());
    MediaStreamCollection two = one;
    two.push_back(&s.plain);
    EXPECT_FALSE(two.HoldsStillImage());
    // The collection points at the stream, so the new sample count shows in it without adding the
    // stream again.
    s.fractal.SetNumberOfSamples(2);
    EXPECT_FALSE(one.HoldsStillImage());
    EXPECT_FALSE(MediaStreamCollection().HoldsStillImage());
    EXPECT_EQ(MediaStreamCollection().IndexOfFirstVideoStream(), -1);
    EXPECT_EQ(MediaStreamCollection().FirstVideoStream(), nullptr);
}

TEST(ContainerAdapters, ForwardEveryCallWithTheirStream) {
    Streams s;
    FakeContainer container;
    ContainerMediaStreamReader reader(container, s.audio);
    EXPECT_EQ(&reader.GetMediaStream(), &s.audio);
    EXPECT_EQ(reader.GetNextSample(), nullptr);
    EXPECT_EQ(container.lastStream, &s.audio);
    reader.SetPosition(mediatest::Seconds(1.25));
    EXPECT_EQ(container.lastTime.TotalMilliseconds(), 1250.0);

    ContainerMediaStreamWriter writer(container, s.plain);
    EXPECT_EQ(&writer.GetMediaStream(), &s.plain);
    // Holds no data, because only its address is compared: the writer must forward this very
    // object, not a copy.
    BaseMediaSample sample(Time(), Time(), 1, true, 0, nullptr, kCopyModeBorrowed);
    writer.SetNextSample(sample);
    EXPECT_EQ(container.lastStream, &s.plain);
    EXPECT_EQ(container.lastSample, &sample);
    writer.SetPosition(mediatest::Seconds(2));
    EXPECT_EQ(container.lastTime.TotalSeconds(), 2.0);
}

TEST(ContainerAdapters, HandedOutAdaptersLiveWithTheirList) {
    Streams s;
    FakeContainer container;
    // Declared after the streams and the container, so the adapters are destroyed before the
    // objects they refer to.
    HandedOutAdapters<IMediaStreamReader> adapters;
    IMediaStreamReader* first =
        adapters.Keep(std::make_unique<ContainerMediaStreamReader>(container, s.audio));
    IMediaStreamReader* second =
        adapters.Keep(std::make_unique<ContainerMediaStreamReader>(container, s.audio));
    // Keep takes ownership and returns a plain pointer for the caller to use. Two adapters for the
    // same stream stay separate entries; neither replaces the other.
    EXPECT_NE(first, second);
    EXPECT_EQ(adapters.size(), 2u);
    EXPECT_EQ(&second->GetMediaStream(), &s.audio);
}
