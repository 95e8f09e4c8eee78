// The content model on generated files: clip ranges with the frames they deliver, looping and
// wrapping, group-of-pictures counts, the failures, the side files and the side audio.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "media/MediaContainerFactory.h"
#include "player/DovivozEravere.h"
#include "support/exact_landing.h"
#include "support/player_fixture_files.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::Carrier;
using playertest::FractalVideo;
using playertest::FractalVideoRecipe;

namespace {

Time Seconds(double s) {
    Time t;
    t.SetTotalSeconds(s);
    return t;
}

// A content over a file, filled as the window's opening fills it; the test owns the reader.
class OpenedContent {
public:
    explicit OpenedContent(const std::wstring& path) { Open(path); }
    // Writes the video into folder under name first; video is what was written.
    OpenedContent(const std::wstring& folder, const std::wstring& name, const FractalVideoRecipe& recipe)
        : video(playertest::WriteFractalVideo(folder, name, recipe)) {
        Open(video.path);
    }

    FractalVideo video;
    DovivozEravere content;

private:
    void Open(const std::wstring& path) {
        m_reader.reset(MediaContainerFactory::CreateMediaContainerReader(
            {new FileByteStream(path, bytestream::mode_read)}));
        auto* stream = dynamic_cast<VELOMAVideoMediaStream*>(m_reader->GetStreams()[0]);
        content.video.stream = stream;
        content.video.reader = m_reader->GetMediaStreamReader(*stream);
        content.video.codec_private_data = stream->GetVELOMACodecPrivateData();
        content.file_spec = path;
    }

    std::unique_ptr<IMediaContainerReader> m_reader;
};

// Clip numbers of the next n frames; 0 stands for "no frame".
std::vector<int> Pull(DovivozEravere& content, int n) {
    std::vector<int> numbers;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<IMediaSample> sample(content.GetNextVideoFrame());
        numbers.push_back(sample ? static_cast<int>(sample->GetNumber()) : 0);
    }
    return numbers;
}

FractalVideoRecipe Recipe(unsigned int frames, unsigned int keyInterval, Carrier carrier) {
    FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, frames, keyInterval);
    recipe.carrier = carrier;
    return recipe;
}

struct ClipCase {
    const char* name;
    Carrier carrier;
    double start, end;  // seconds; end 0: to the end of the stream
    bool loop;
    int firstSample, lastSample;
    std::vector<int> delivered;  // clip numbers of successive pulls, 0 for none
    int wrappedAfter;            // pulls after which wrapped turns true; -1: never
};

}  // namespace

TEST(DovivozEravere, ClipRangesDeliverTheirFramesNumberedFromOne) {
    kyvtest::TempFolder folder;
    // 12 frames at 25 per second (0.48 s), key frames 1, 5 and 9 in the HWO file.
    const FractalVideo hwo =
        playertest::WriteFractalVideo(folder.path(), L"clip", Recipe(12, 4, Carrier::Hwo));
    const FractalVideo xml =
        playertest::WriteFractalVideo(folder.path(), L"seq", Recipe(12, 4, Carrier::XmlSequence));
    const ClipCase cases[] = {
        {"whole stream", Carrier::Hwo, 0, 0, false, 1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0}, -1},
        {"whole stream looping",
         Carrier::Hwo,
         0,
         0,
         true,
         1,
         12,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2},
         13},
        {"frames 5 to 7 looping", Carrier::Hwo, 0.16, 0.28, true, 5, 7, {1, 2, 3, 1, 2, 3, 1}, 4},
        {"frames 5 to 7", Carrier::Hwo, 0.16, 0.28, false, 5, 7, {1, 2, 3, 0, 0}, -1},
        // The start snaps to the key frame the reader goes back to: frame 6 starts at frame 5.
        {"start between key frames", Carrier::Hwo, 0.20, 0.28, false, 5, 7, {1, 2, 3, 0}, -1},
        {"end before start: one frame", Carrier::Hwo, 0.16, 0.08, false, 5, 5, {1, 0}, -1},
        {"end before start looping", Carrier::Hwo, 0.16, 0.08, true, 5, 5, {1, 1, 1}, 2},
        {"end beyond the stream",
         Carrier::Hwo,
         0,
         10.0,
         false,
         1,
         12,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0},
         -1},
        // 25 billion frames would not fit the frame numbers: still the whole stream.
        {"end far beyond the stream",
         Carrier::Hwo,
         0,
         1e9,
         false,
         1,
         12,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0},
         -1},
        // The image sequence, as the HWO stream, lands on the key frame at or before the time.
        {"sequence from frame 6", Carrier::XmlSequence, 0.20, 0.32, true, 5, 8, {1, 2, 3, 4, 1}, 5},
        {"sequence last frame", Carrier::XmlSequence, 0.44, 0, false, 9, 12, {1, 2, 3, 4, 0}, -1},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FractalVideo& video = c.carrier == Carrier::Hwo ? hwo : xml;
        OpenedContent opened(video.path);
        DovivozEravere& content = opened.content;
        content.Init(Seconds(c.start), c.end > 0 ? Seconds(c.end) : Time(), c.loop);
        EXPECT_EQ(content.first_sample, c.firstSample);
        EXPECT_EQ(content.last_sample, c.lastSample);
        EXPECT_EQ(content.GetNumberOfVideoFrames(), static_cast<unsigned>(c.lastSample - c.firstSample + 1));
        EXPECT_EQ(content.current_sample, 0);
        EXPECT_NEAR(content.start_time.TotalSeconds(), (c.firstSample - 1) * 0.04, 1e-9);
        EXPECT_NEAR(content.end_time.TotalSeconds(), c.lastSample * 0.04, 1e-9);
        for (size_t i = 0; i < c.delivered.size(); ++i) {
            std::unique_ptr<IMediaSample> sample(content.GetNextVideoFrame());
            const int number = sample ? static_cast<int>(sample->GetNumber()) : 0;
            EXPECT_EQ(number, c.delivered[i]) << "pull " << i + 1;
            if (sample) {
                // The bytes are those of the stream's frame first_sample + number - 2 (0-based).
                const auto& expected = video.frames[static_cast<size_t>(c.firstSample + number - 2)].sample;
                ASSERT_GE(sample->GetDataSize(), expected.size());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sample->GetData()))
                    << "pull " << i + 1;
            }
            EXPECT_EQ(content.wrapped, c.wrappedAfter >= 0 && static_cast<int>(i) + 1 >= c.wrappedAfter)
                << "pull " << i + 1;
        }
    }
}

TEST(DovivozEravere, AStartPastTheEndOfTheStreamIsRefused) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"seq", Recipe(4, 4, Carrier::XmlSequence));
    try {
        opened.content.Init(Seconds(1.0), Time(), true);
        ADD_FAILURE() << "nothing thrown";
    } catch (const unexpected_eof_exception& e) {
        EXPECT_NE(e.describe_simple().find(L"start time past end of media file"), std::wstring::npos);
    }
}

TEST(DovivozEravere, AReaderThatStopsEarlyWrapsOrEnds) {
    kyvtest::TempFolder folder;
    FractalVideo xml =
        playertest::WriteFractalVideo(folder.path(), L"seq", Recipe(6, 6, Carrier::XmlSequence));
    // The header promises six frames; only four are there.
    DeleteFileW(xml.frameFiles[4].c_str());
    DeleteFileW(xml.frameFiles[5].c_str());
    {
        OpenedContent opened(xml.path);
        opened.content.Init(Time(), Time(), true);
        EXPECT_EQ(opened.content.last_sample, 6);
        EXPECT_EQ(Pull(opened.content, 6), (std::vector<int>{1, 2, 3, 4, 1, 2}));
        EXPECT_TRUE(opened.content.wrapped);
    }
    {
        OpenedContent opened(xml.path);
        opened.content.Init(Time(), Time(), false);
        EXPECT_EQ(Pull(opened.content, 6), (std::vector<int>{1, 2, 3, 4, 0, 0}));
        EXPECT_FALSE(opened.content.wrapped);
    }
}

TEST(DovivozEravere, AClipEmptyAfterWrappingFailsInsteadOfSpinning) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"seq", Recipe(3, 3, Carrier::XmlSequence));
    opened.content.Init(Time(), Time(), true);
    EXPECT_EQ(Pull(opened.content, 1), std::vector<int>{1});
    // The frames vanish while the clip plays: the reader has nothing, not even at the clip start.
    for (const std::wstring& file : opened.video.frameFiles) DeleteFileW(file.c_str());
    try {
        std::unique_ptr<IMediaSample> sample(opened.content.GetNextVideoFrame());
        ADD_FAILURE() << "nothing thrown";
    } catch (const unexpected_eof_exception& e) {
        EXPECT_NE(e.describe_simple().find(L"video stream empty after wrapping around to read first frame"),
                  std::wstring::npos);
    }
    EXPECT_TRUE(opened.content.wrapped);
    // Without looping the same content simply ends.
    opened.content.loop = false;
    opened.content.SetVideoStreamPosition(Time());
    EXPECT_EQ(opened.content.GetNextVideoFrame(), nullptr);
}

namespace {

// Drops the samples of the numbers first to last, like a reader that passes over damaged frames.
class SkippingReader : public IMediaStreamReader {
public:
    SkippingReader(IMediaStreamReader& inner, unsigned long long first, unsigned long long last)
        : m_inner(inner), m_first(first), m_last(last) {}
    IMediaStream& GetMediaStream() override { return m_inner.GetMediaStream(); }
    IMediaSample* GetNextSample() override {
        IMediaSample* sample = m_inner.GetNextSample();
        while (sample != nullptr && sample->GetNumber() >= m_first && sample->GetNumber() <= m_last) {
            delete sample;
            sample = m_inner.GetNextSample();
        }
        return sample;
    }
    void SetPosition(Time time) override { m_inner.SetPosition(time); }

private:
    IMediaStreamReader& m_inner;
    unsigned long long m_first, m_last;
};

}  // namespace

TEST(DovivozEravere, ASampleOutsideTheClipIsABadFrameNumber) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"clip", Recipe(12, 4, Carrier::Hwo));
    opened.content.Init(Time(), Seconds(0.12), true);  // frames 1 to 3
    // Sent to the clip's start, the reader delivers frame 4: nothing tells it from a wrong reader.
    SkippingReader skipping(*opened.content.video.reader, 1, 3);
    opened.content.video.reader = &skipping;
    opened.content.SetVideoStreamPosition(Time());
    try {
        std::unique_ptr<IMediaSample> sample(opened.content.GetNextVideoFrame());
        ADD_FAILURE() << "nothing thrown";
    } catch (const data_exception& e) {
        EXPECT_NE(e.describe_simple().find(L"bad video frame number"), std::wstring::npos);
    }
}

TEST(DovivozEravere, ANumberJumpingPastTheClipAfterAFrameIsDamageToItsEnd) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"clip", Recipe(12, 4, Carrier::Hwo));
    SkippingReader skipping(*opened.content.video.reader, 3, 3);
    opened.content.video.reader = &skipping;
    opened.content.Init(Time(), Seconds(0.12), true);  // frames 1 to 3
    // Frame 4 arrives after frame 2: frame 3 was passed over, and the clip's end is reached, so a
    // looping clip goes on from its first frame.
    EXPECT_EQ(Pull(opened.content, 3), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(opened.content.account.Damage(),
              (std::vector<FrameAccount::Run>{{3, 3, FrameAccount::State::Lost}}));
    EXPECT_EQ(opened.content.GetNumberOfVideoFrames(), 3u);
}

TEST(DovivozEravere, GroupsOfPicturesAreCountedAcrossKeyFramesAndSeeks) {
    kyvtest::TempFolder folder;
    // Key frames 1 and 13.
    OpenedContent opened(folder.path(), L"clip", Recipe(16, 12, Carrier::Hwo));
    DovivozEravere& c = opened.content;
    c.Init(Time(), Time(), false);
    std::vector<std::pair<int, int>> counts;  // (CurrentGopCount, GopCount) after each frame
    for (int i = 0; i < 15; ++i) {
        std::unique_ptr<IMediaSample> sample(c.GetNextVideoFrame());
        counts.emplace_back(c.CurrentGopCount(), c.GopCount());
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(counts[i], std::make_pair(i + 1, 0)) << "frame " << i + 1;
    EXPECT_EQ(counts[12], std::make_pair(1, 12));
    EXPECT_EQ(counts[14], std::make_pair(3, 12));

    // A seek back into the first group: the reader returns to key frame 1, which restarts the count
    // without taking the interrupted group as complete.
    c.SetVideoStreamPosition(Seconds(0.2));
    EXPECT_FALSE(c.key_frame_seen);
    std::unique_ptr<IMediaSample> key(c.GetNextVideoFrame());
    EXPECT_EQ(key->GetNumber(), 1u);
    EXPECT_EQ(c.CurrentGopCount(), 1);
    EXPECT_EQ(c.GopCount(), 0);
}

TEST(DovivozEravere, AfterASeekToANonKeyFrameTheCountWaitsForTheNextKeyFrame) {
    kyvtest::TempFolder folder;
    // The image sequence has one key frame, its first; the reader lands on the very frame asked for.
    OpenedContent opened(folder.path(), L"seq", Recipe(8, 8, Carrier::XmlSequence));
    DovivozEravere& c = opened.content;
    playertest::ExactLanding exact(*c.video.reader);
    c.video.reader = &exact;
    c.Init(Time(), Time(), true);
    Pull(c, 4);
    EXPECT_EQ(c.CurrentGopCount(), 4);
    c.SetVideoStreamPosition(Seconds(0.2));  // frame 6
    EXPECT_EQ(Pull(c, 3), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(c.CurrentGopCount(), 4);  // not counting without a key frame since the seek
    EXPECT_EQ(c.GopCount(), 0);
    EXPECT_EQ(Pull(c, 2), (std::vector<int>{1, 2}));  // wrapped to the key frame
    EXPECT_EQ(c.CurrentGopCount(), 2);
    EXPECT_EQ(c.GopCount(), 0);
}

TEST(DovivozEravere, AClipStartsAtTheStreamsFirstKeyFrameAndNeverHandsOutTheFramesBeforeIt) {
    kyvtest::TempFolder folder;
    // 12 frames with key frames 1, 5 and 9, the first two cut off: the file's frames 1 and 2
    // depend on a key frame it does not hold; its first key frame is its frame 3.
    struct Case {
        const char* name;
        bool cues;  // without them a seek to the clip start lands on the first cluster
        double start;
    };
    const Case cases[] = {
        {"cues, from the file's start", true, 0.0},
        {"cues, from its second frame", true, 0.04},
        {"no cues, from the file's start", false, 0.0},
        {"no cues, from its second frame", false, 0.04},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FractalVideoRecipe recipe = Recipe(12, 4, Carrier::Matroska);
        recipe.cutFrames = 2;
        recipe.cues = c.cues;
        const FractalVideo video =
            playertest::WriteFractalVideo(folder.path(), L"cut" + std::to_wstring(++n), recipe);
        ASSERT_EQ(video.frames.size(), 10u);
        ASSERT_FALSE(video.frames[0].keyFrame);
        ASSERT_FALSE(video.frames[1].keyFrame);
        ASSERT_TRUE(video.frames[2].keyFrame);
        OpenedContent opened(video.path);
        DovivozEravere& content = opened.content;
        content.Init(Seconds(c.start), Time(), true);
        EXPECT_EQ(content.first_sample, 3);
        EXPECT_EQ(content.last_sample, 10);
        EXPECT_EQ(content.GetNumberOfVideoFrames(), 8u);
        EXPECT_NEAR(content.start_time.TotalSeconds(), 0.08, 1e-9);
        // Two passes: the wrap goes back to the clip start as a seek there does.
        for (int pass = 0; pass < 2; ++pass) {
            for (int number = 1; number <= 8; ++number) {
                std::unique_ptr<IMediaSample> sample(content.GetNextVideoFrame());
                ASSERT_NE(sample, nullptr) << "pass " << pass << ", frame " << number;
                EXPECT_EQ(sample->GetNumber(), static_cast<unsigned long long>(number));
                EXPECT_EQ(sample->IsKeyFrame(), number == 1 || number == 5) << number;
                const auto& expected = video.frames[static_cast<size_t>(number + 1)].sample;
                ASSERT_GE(sample->GetDataSize(), expected.size());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sample->GetData())) << number;
            }
        }
        // A seek into the first group starts at its key frame, the clip's first frame.
        content.SetVideoStreamPosition(Seconds(0.1));
        std::unique_ptr<IMediaSample> key(content.GetNextVideoFrame());
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetNumber(), 1u);
        EXPECT_TRUE(key->IsKeyFrame());
    }
}

TEST(DovivozEravere, SideFilePathsReplaceTheLastElementsExtensionAtAnyLength) {
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'f') + L".d";
    struct Case {
        std::wstring path, expected;
    };
    const Case cases[] = {
        {L"C:\\v\\clip.hwo", L"C:\\v\\clip.srt"},
        {L"C:\\v\\clip", L"C:\\v\\clip.srt"},
        {L"C:\\v.1\\clip", L"C:\\v.1\\clip.srt"},
        {L"C:/v/clip.tar.mkv", L"C:/v/clip.tar.srt"},
        {longFolder + L"\\" + std::wstring(200, L'n') + L".hwo",
         longFolder + L"\\" + std::wstring(200, L'n') + L".srt"},
    };
    for (const Case& c : cases) EXPECT_EQ(SideFilePath(c.path, L"srt"), c.expected);
    EXPECT_EQ(SideFilePath(L"C:\\v\\clip.hwo", L"narration"), L"C:\\v\\clip.narration");
}

namespace {

// The legacy clip "clip" of frames frames in a folder of its own, with the texts of its side files:
// its subtitles ("clip.srt") and its narration ("clip.narration").
struct ClipWithSideFiles {
    ClipWithSideFiles(unsigned int frames, const std::string& subtitles, const std::string& narration)
        : video(playertest::WriteFractalVideo(folder.path(), L"clip", Recipe(frames, 4, Carrier::Hwo))) {
        folder.write(L"clip.srt", subtitles);
        folder.write(L"clip.narration", narration);
    }

    kyvtest::TempFolder folder;
    FractalVideo video;
};

}  // namespace

TEST(DovivozEravere, SideFilesOfTheSameNameAreLoadedAndPositioned) {
    ClipWithSideFiles clip(12,
                           "1\r\n00:00:00,000 --> 00:00:00,100\r\nfirst\r\n\r\n"
                           "2\r\n00:00:00,200 --> 00:00:00,300\r\nsecond\r\n\r\n",
                           "1\r\n00:00:00,150 --> 00:00:00,250\r\nspoken\r\n\r\n");
    clip.folder.write(L"clip.en.srt", std::string("1\r\n00:00:00,000 --> 00:00:00,100\r\nother\r\n\r\n"));
    OpenedContent opened(clip.video.path);
    DovivozEravere& c = opened.content;
    c.LoadAuxiliaryStreams();             // as the window's reading thread hands them over
    c.Init(Seconds(0.16), Time(), true);  // the clip starts at 0.16 s: the second subtitle is next
    ASSERT_EQ(c.subtitles.visual_subtitles.Count(), 2);
    ASSERT_EQ(c.narration.spoken_subtitles.Count(), 1);
    EXPECT_TRUE(c.side_file_errors.empty());
    ASSERT_NE(c.subtitles.visual_subtitles.current, nullptr);
    EXPECT_EQ(c.subtitles.visual_subtitles.current->GetText(), L"second");
    EXPECT_EQ(c.narration.spoken_subtitles.current->GetText(), L"spoken");
    EXPECT_FALSE(c.subtitles.IsEnabled());
    EXPECT_FALSE(c.narration.IsEnabled());

    // Positions are clip-relative: 0.1 s into the clip is 0.26 s into the stream.
    c.narration.last_spoken = &c.narration.spoken_subtitles.GetConst(0);
    c.SeekAuxiliaryStreams(Seconds(0.1));
    EXPECT_EQ(c.narration.last_spoken, nullptr);
    EXPECT_EQ(c.subtitles.visual_subtitles.current->GetText(), L"second");
}

TEST(DovivozEravere, ASideFileThatFailsToLoadLeavesItsListEmptyAndTheVideoPlaying) {
    // The first entry reads; the second has minutes out of range.
    ClipWithSideFiles clip(4,
                           "1\r\n00:00:00,000 --> 00:00:00,100\r\nfirst\r\n\r\n"
                           "2\r\n00:60:00,000 --> 01:00:00,000\r\nbroken\r\n",
                           "1\r\n00:00:00,000 --> 00:00:00,100\r\nspoken\r\n\r\n");
    OpenedContent opened(clip.video.path);
    DovivozEravere& c = opened.content;
    c.LoadAuxiliaryStreams();
    c.Init(Time(), Time(), false);
    EXPECT_EQ(c.subtitles.visual_subtitles.Count(), 0);
    EXPECT_EQ(c.narration.spoken_subtitles.Count(), 1);
    ASSERT_EQ(c.side_file_errors.size(), 1u);
    EXPECT_NE(c.side_file_errors[0].find(L"data error"), std::wstring::npos);
    EXPECT_EQ(Pull(c, 2), (std::vector<int>{1, 2}));
}

TEST(DovivozEravere, AVideoPathLongerThanTheOldPathBufferStillOpens) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"clip", Recipe(4, 4, Carrier::Hwo));
    // Only the side files are looked for under this name: none exists.
    opened.content.file_spec = folder.path() + L"\\" + std::wstring(280, L'x') + L".hwo";
    opened.content.LoadAuxiliaryStreams();
    opened.content.Init(Time(), Time(), false);
    EXPECT_TRUE(opened.content.side_file_errors.empty());
    EXPECT_EQ(opened.content.subtitles.visual_subtitles.Count(), 0);
}

namespace {

class RecordingAudio : public ISideAudio {
public:
    void Play(const Time& position) override {
        calls.push_back("play " + std::to_string(position.TotalMilliseconds()));
    }
    void Pause() override { calls.push_back("pause"); }
    std::vector<std::string> calls;
};

}  // namespace

TEST(DovivozEravere, SideAudioStartsAtEachRepositioningAndPausesAfterOpening) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"clip", Recipe(12, 4, Carrier::Hwo));
    RecordingAudio audio;
    opened.content.audio = &audio;
    opened.content.Init(Seconds(0.16), Time(), true);
    opened.content.SeekAuxiliaryStreams(Seconds(0.08));
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play 160.000000", "pause", "play 240.000000"}));
}

namespace {

// A reader that, at the sample of one number, scans on and on as a reader caught in damaged bytes
// might (counting its work as readers do), then passes the sample over. The scan stops by itself
// only after many frames' worth of work.
class RunawayReader : public IMediaStreamReader {
public:
    RunawayReader(IMediaStreamReader& inner, unsigned long long number) : m_inner(inner), m_number(number) {}
    IMediaStream& GetMediaStream() override { return m_inner.GetMediaStream(); }
    IMediaSample* GetNextSample() override {
        std::unique_ptr<IMediaSample> sample(m_inner.GetNextSample());
        if (!sample || sample->GetNumber() != m_number) return sample.release();
        sample.reset();
        for (uint64_t done = 0; done < 16 * ReaderWorkBudget::kFrameConstant; done += 4096) CountReaderWork(4096);
        scanned_to_end = true;
        return m_inner.GetNextSample();
    }
    void SetPosition(Time time) override { m_inner.SetPosition(time); }

    bool scanned_to_end = false;

private:
    IMediaStreamReader& m_inner;
    unsigned long long m_number;
};

}  // namespace

TEST(DovivozEravere, AFrameWhoseReadingRunsAwayAfterTheOpeningIsDamage) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"clip", Recipe(12, 4, Carrier::Hwo));
    RunawayReader runaway(*opened.content.video.reader, 3);
    opened.content.video.reader = &runaway;
    opened.content.Init(Time(), Time(), false);
    // The loader's reads (no opening under way on the thread): the third frame's read passes the
    // frame's own budget, which ends it; the frame is lost, and the reading goes on after it.
    EXPECT_EQ(Pull(opened.content, 3), (std::vector<int>{1, 2, 4}));
    EXPECT_FALSE(runaway.scanned_to_end);
    EXPECT_EQ(opened.content.account.Damage(),
              (std::vector<FrameAccount::Run>{{3, 3, FrameAccount::State::Lost}}));
}

TEST(DovivozEravere, AReadingThatRunsAwayDuringAnOpeningRefusesTheFileAndLosesNoFrame) {
    kyvtest::TempFolder folder;
    OpenedContent opened(folder.path(), L"clip", Recipe(12, 4, Carrier::Hwo));
    RunawayReader runaway(*opened.content.video.reader, 2);
    opened.content.video.reader = &runaway;
    // An opening's frames (a still image's one frame, say) are read under its budget: the second
    // frame's read passes it, and the opening ends with the refusal, not with a frame told lost.
    const ReaderWorkBudget opening(L"clip.hwo");
    opened.content.Init(Time(), Time(), false);
    std::wstring refusal;
    try {
        Pull(opened.content, 3);
    } catch (const reader_work_exceeded& e) {
        refusal = e.describe().c_str();
    }
    EXPECT_NE(refusal.find(L"too much work to read"), std::wstring::npos) << testing::PrintToString(refusal);
    EXPECT_NE(refusal.find(L"'clip.hwo'"), std::wstring::npos) << testing::PrintToString(refusal);
    EXPECT_FALSE(runaway.scanned_to_end);
    EXPECT_TRUE(opened.content.account.Damage().empty());
}
