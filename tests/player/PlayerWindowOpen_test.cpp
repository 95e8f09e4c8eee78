// Opening files in a player window: the engine and statistics a fractal video gets, the native rate,
// trimmed names, the refusals of every other kind of file, and that a failed opening leaves no
// thread or handle behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "media/AudioMediaStream.h"
#include "player/DovivozEravereWindow.h"
#include "player/VideoStreamLookup.h"
#include "player/WindowStatistics.h"
#include "support/synthetic_stream.h"
#include "support/HwoWriter.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/test_player_window.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_window_utils.h"
#include "ui/support/kyv_notification_recorder.h"

using namespace KYV;
using playertest::Carrier;
using playertest::FractalVideo;
using playertest::FractalVideoRecipe;
using playertest::TestPlayerWindow;

namespace {

DovivozEravereWindowCreationParameters Parameters(const std::wstring& path) {
    return playertest::OpenParameters(path);
}

FractalVideoRecipe SmallSpec(Carrier carrier = Carrier::Hwo) {
    FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 6, 3);
    recipe.carrier = carrier;
    return recipe;
}

std::wstring ErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const exception& e) {
        return e.describe_simple();
    } catch (...) {
        return L"<not of the exception family>";
    }
    return L"<nothing thrown>";
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(PlayerWindowOpen, AFractalVideoGetsAnEngineOfNWorkersAndTwiceAsManySlotsUpToItsFrames) {
    kyvtest::TempFolder folder;
    const FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"clip", SmallSpec());
    struct Case {
        int threads;
        int workers;
        int slots;
    };
    // Decoding threads are used within 1 to 64. The clip has 6 frames: the slots are twice the
    // workers, but no more than the frames, and one a worker at least.
    const Case cases[] = {{4, 4, 6}, {2, 2, 4}, {1, 1, 2}, {0, 1, 2}, {-3, 1, 2}, {100, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        DovivozEravereWindowCreationParameters p = Parameters(video.path);
        p.threads = c.threads;
        p.buffered = false;  // no filler thread: the new threads are the engine's
        const auto before = playertest::ProgramThreads();
        TestPlayerWindow window;
        window.Create(p);
        // A worker's thread starts with its first frame: none has one yet.
        EXPECT_EQ(playertest::ThreadsStartedSince(before).size(), 0u);
        EXPECT_EQ(window.decoding_threads, c.workers);
        EXPECT_EQ(double(*window.statistics->Displayed().max_decoding_threads), c.workers);

        std::unique_ptr<IMediaSample> key(window.content.video.reader->GetNextSample());
        int accepted = 0;
        while (window.decoder->IsAcceptingMoreSamples() && accepted <= 200) {
            auto* copy = new BaseMediaSample(dynamic_cast<BaseMediaSample&>(*key), kCopyModeCopied);
            ASSERT_TRUE(window.decoder->SetNextSample(*copy));
            ++accepted;
        }
        EXPECT_EQ(accepted, c.slots);
        // Key frames go round the workers, so each has had one.
        EXPECT_EQ(playertest::ThreadsStartedSince(before).size(), size_t(c.workers));
    }
}

TEST(PlayerWindowOpen, OpeningFillsTheContentWindowAndStatistics) {
    kyvtest::TempFolder folder;
    FractalVideoRecipe recipe = SmallSpec();
    recipe.stream.zoom = 2;  // levels 1 and 2, starting at 2
    const FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"clip", recipe);
    const unsigned long long size = playertest::ReadBytes(video.path).size();

    TestPlayerWindow window;
    DovivozEravereWindowCreationParameters p = Parameters(L"  \t" + video.path + L"  ");
    p.visible = false;
    window.Create(p);
    EXPECT_EQ(window.GetFileSpec(), video.path);
    EXPECT_EQ(window.content.file_name, L"clip.hwo");
    EXPECT_EQ(window.content.file_size, size);
    EXPECT_EQ(window.content.byte_stream_type, kByteStreamLegacyHWO);
    EXPECT_EQ(window.title(), video.path);
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    EXPECT_EQ(std::wstring(text), video.path);
    EXPECT_EQ(GetParent(window), static_cast<HWND>(playertest::SharedHost()));
    EXPECT_TRUE(HasStyles(window, WS_CHILD));
    EXPECT_FALSE(IsWindowVisible(window));
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"zunk_veloma_zuzidiv_udizev_child");
    EXPECT_EQ(window.content.video.zoom_scales, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(window.CurrentZoomScale(), 2.0);
    EXPECT_EQ(window.NativeVideoFrameRate(), 25.0);

    // Published while opening: buffer size, threads, block sizes and the file's bandwidth.
    EXPECT_EQ(double(*window.statistics->Displayed().read_ahead_buffer_size), 6.0);
    EXPECT_EQ(window.statistics->Displayed().block_size->Minimum(), 4.0);
    EXPECT_EQ(window.statistics->Displayed().block_size->Maximum(), 8.0);
    string blockText;
    EXPECT_EQ(window.statistics->Displayed().block_size->Text(blockText), L"4 to 8 px ");
    EXPECT_DOUBLE_EQ(double(*window.statistics->Displayed().file_bandwidth), size * 8.0 / 0.24 / 1048576);

    // The same publication again, watched: 34, 1, 0 (the file name), 12 twice, 17.
    kyvtest::NotificationRecorder recorder;
    std::vector<std::wstring> texts;
    recorder.reaction = [&](Broadcaster&, int code) {
        if (code == 0) texts.push_back(*static_cast<const string*>(recorder.data_pointers.back()));
    };
    window.statistics->ContentRecorder()->Subscribe(&recorder);
    window.publish_content_statistics(6, true, 4);
    EXPECT_EQ(recorder.codes, (std::vector<int>{34, 1, 0, 12, 12, 17}));
    EXPECT_EQ(texts, std::vector<std::wstring>{L"clip.hwo"});
    window.statistics->ContentRecorder()->Unsubscribe(&recorder);

    // A second window reuses the registered class.
    TestPlayerWindow second;
    second.Create(Parameters(video.path));
    EXPECT_TRUE(IsWindowVisible(second));
}

TEST(PlayerWindowOpen, TheNativeRateIsRoundedWhenItIsWithinAMillionthOfAnInteger) {
    kyvtest::TempFolder folder;
    struct Case {
        unsigned int numerator, denominator;
        double rate;
    };
    const Case cases[] = {
        {25, 1, 25.0},
        {1000000000, 40000001, 25.0},  // a sample of 40,000,001 ns: 24.99999937... per second
        {30000, 1001, 1.0 / 0.033366667},
        {24000, 1001, 1.0 / 0.041708333},
        {1000000000, 33333333, 30.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numerator);
        FractalVideoRecipe recipe = SmallSpec(Carrier::XmlSequence);
        recipe.stream.rate = Ratio<unsigned int>(c.numerator, c.denominator);
        const FractalVideo video =
            playertest::WriteFractalVideo(folder.path(), L"rate" + std::to_wstring(++n), recipe);
        TestPlayerWindow window;
        window.Create(Parameters(video.path));
        EXPECT_DOUBLE_EQ(window.NativeVideoFrameRate(), c.rate);
    }
}

namespace {

// The statistics the window lists without buffered reading: every shown row of the table but the
// ones added only with it.
size_t ShownWithoutBuffering() {
    enum When { First, Buffered, Remaining };
    const When rows[] = {
#define KYV_WHEN_ADDED(when, ...) when
#define KYV_CONTENT_STATISTIC(id, enumerator, name, description, member, shown) KYV_WHEN_ADDED shown,
#define KYV_READ_RATE_STATISTIC(base, name, description, member, shown) KYV_WHEN_ADDED shown,
#include "statistics/PlayerStatisticTable.h"
#undef KYV_WHEN_ADDED
    };
    return size_t(std::count_if(std::begin(rows), std::end(rows), [](When when) { return when != Buffered; }));
}

}  // namespace

TEST(PlayerWindowOpen, WithoutBufferingTheBufferedStatisticsAreMissing) {
    kyvtest::TempFolder folder;
    const FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"clip", SmallSpec());
    TestPlayerWindow window;
    DovivozEravereWindowCreationParameters p = Parameters(video.path);
    p.buffered = false;
    window.Create(p);
    EXPECT_EQ(window.statistics->List().size(), ShownWithoutBuffering());
    EXPECT_EQ(window.statistics->Displayed().buffered_read_rate, nullptr);
    EXPECT_EQ(window.statistics->Displayed().buffered_vs_physical_read_rate, nullptr);
    for (Statistic* s : window.statistics->List()) {
        EXPECT_NE(s->GetGlobalID(), 2000);
        EXPECT_NE(s->GetGlobalID(), 22);
    }
    EXPECT_EQ(double(*window.statistics->Displayed().read_ahead_buffer_size), 0.0);
}

namespace {

struct RefusalCase {
    const char* name;
    std::function<std::wstring(const kyvtest::TempFolder&)> file;
    std::wstring text;  // the end of the error's message
};

std::wstring WriteHwoWith(const kyvtest::TempFolder& folder, const wchar_t* name, unsigned int cropLeft,
                          unsigned int cropTop) {
    FractalVideoRecipe recipe = SmallSpec();
    recipe.cropLeft = cropLeft;
    recipe.cropTop = cropTop;
    return playertest::WriteFractalVideo(folder.path(), name, recipe).path;
}

// A fractal stream whose decoded frame at its zoom of 8 would need 64 GiB: the engine refuses it.
std::wstring WriteHugeHwo(const kyvtest::TempFolder& folder) {
    mediatest::HwoHeader header;
    header.frameWidth = header.displayWidth = 16384;
    header.frameHeight = header.displayHeight = 16384;
    header.cropLeft = header.cropTop = 0;
    header.maxBlockWidth = 2;
    header.minBlockWidth = 2;
    header.zoom = 8;
    const std::wstring path = folder.path(L"huge.hwo");
    playertest::WriteBytes(path, mediatest::WriteHwo(header, mediatest::HwoFrames({1, 0, 0})));
    return path;
}

const std::wstring kNotFractal = L"Video stream is in old format or it is not in VELOMA format";

std::vector<RefusalCase> RefusalCases() {
    return {
        {"missing file", [](const kyvtest::TempFolder& f) { return f.path(L"absent.hwo"); }, L"absent.hwo"},
        {"too short",
         [](const kyvtest::TempFolder& f) { return f.write(L"short.hwo", std::string(10, 'x')); },
         L"Not a valid KYV file"},
        {"empty", [](const kyvtest::TempFolder& f) { return f.write(L"empty.hwo", std::string()); },
         L"Not a valid KYV file"},
        {"BMP", [](const kyvtest::TempFolder&) { return playertest::BuiltFixture(L"still.bmp"); },
         kNotFractal},
        {"PNG", [](const kyvtest::TempFolder&) { return playertest::BuiltFixture(L"still.png"); },
         kNotFractal},
        {"TIFF", [](const kyvtest::TempFolder&) { return playertest::BuiltFixture(L"still.tif"); },
         kNotFractal},
        {"PNG sequence", [](const kyvtest::TempFolder&) { return playertest::BuiltFixture(L"seq_0001.png"); },
         kNotFractal},
        {"cropped on the left", [](const kyvtest::TempFolder& f) { return WriteHwoWith(f, L"left", 2, 0); },
         L"Image cropping from the left not supported"},
        {"cropped on the top", [](const kyvtest::TempFolder& f) { return WriteHwoWith(f, L"top", 0, 2); },
         L"Image cropping from the top not supported"},
        {"engine refuses the frame size", WriteHugeHwo, L"Decoded frame size does not fit a sample"},
    };
}

// Opens a new window once to let the system make what it makes on first use, then kCounted times
// counted: opening(counted, threads, window) gets the program's threads from before the window. The
// system's handle list also moves with the other processes of a parallel test run by a handle now
// and then, so handles are counted over the counted openings: what an opening left behind would
// add up to at least one per opening.
// The pool's threads' records (playertest::PoolThreadRecordHandles) are left out of both counts: the
// pool starts and ends threads on its own time, more of them on a busy machine, and a thread of it
// gets its record when the read-ahead filler first runs on it.
template <typename Opening>
void CountedOpenings(const Opening& opening) {
    constexpr int kCounted = 4;
    const auto windowsHandles = [] { return playertest::HandleCount() - playertest::PoolThreadRecordHandles(); };
    int handles = 0;
    for (int round = 0; round <= kCounted; ++round) {
        if (round == 1) handles = windowsHandles();
        const auto threads = playertest::ProgramThreads();
        auto window = std::make_unique<TestPlayerWindow>();
        opening(round > 0, threads, window);
    }
    EXPECT_LT(windowsHandles() - handles, kCounted);
}

}  // namespace

TEST(PlayerWindowOpen, EveryOtherKindOfFileIsRefusedAndLeavesNothingBehind) {
    kyvtest::TempFolder folder;
    ASSERT_FALSE(playertest::ProgramThreads().empty());  // this one at least
    ASSERT_GT(playertest::HandleCount(), 0);
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.name);
        const std::wstring path = c.file(folder);
        for (bool buffered : {true, false}) {
            SCOPED_TRACE(buffered ? "buffered" : "plain");
            DovivozEravereWindowCreationParameters p = Parameters(path);
            p.buffered = buffered;
            CountedOpenings(
                [&](bool counted, const auto& threads, std::unique_ptr<TestPlayerWindow>& window) {
                    const std::wstring text = ErrorText([&] { window->Create(p); });
                    EXPECT_TRUE(EndsWith(text, c.text)) << testing::PrintToString(text);
                    if (!counted) return;
                    // Released by Create itself, before the owner deletes the window.
                    EXPECT_EQ(window->decoder, nullptr);
                    EXPECT_EQ(window->content.container, nullptr);
                    EXPECT_EQ(playertest::ThreadsStartedSince(threads).size(), 0u);
                    window.reset();
                    EXPECT_EQ(playertest::ThreadsStartedSince(threads).size(), 0u);
                });
        }
    }
}

TEST(PlayerWindowOpen, TheFirstVideoStreamIsFoundPastOtherAndMissingStreams) {
    std::vector<unsigned char> wave(18, 0);
    AudioMediaStream audio(1, kSubtypeWAVE, 441000, Ratio<unsigned int>(44100, 1), wave, 0);
    auto first = playertest::MakeStream(playertest::StreamShape());
    auto second = playertest::MakeStream(playertest::StreamShape());
    struct Case {
        const char* name;
        std::vector<IMediaStream*> streams;
        int index;
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"audio only", {&audio}, -1},
        {"a missing stream counts as none", {nullptr}, -1},
        {"video first", {first.get(), &audio}, 0},
        {"behind audio and a missing stream", {&audio, nullptr, first.get(), second.get()}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IMediaStream*> streams = c.streams;
        EXPECT_EQ(IndexOfFirstVideoStream(streams), c.index);
        VideoMediaStream* found = FirstVideoStream(streams);
        EXPECT_EQ(found, c.index < 0 ? nullptr : dynamic_cast<VideoMediaStream*>(streams[size_t(c.index)]));
    }
}

TEST(PlayerWindowOpen, AMissingFileIsFileNotFound) {
    kyvtest::TempFolder folder;
    TestPlayerWindow window;
    EXPECT_THROW(window.Create(Parameters(folder.path(L"absent.hwo"))), file_not_found);
}

TEST(PlayerWindowOpen, ADeletedWindowReleasesItsEngineAndReadAheadThreads) {
    kyvtest::TempFolder folder;
    const FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"clip", SmallSpec());
    // The read-ahead filler runs on a thread of the system's pool, which ends its idle threads on
    // its own time: the window's own threads are the four workers, which start with their first
    // frames, and none stays behind.
    CountedOpenings([&](bool counted, const auto& threads, std::unique_ptr<TestPlayerWindow>& window) {
        window->Create(Parameters(video.path));
        std::unique_ptr<IMediaSample> key(window->content.video.reader->GetNextSample());
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(window->decoder->SetNextSample(
                *new BaseMediaSample(dynamic_cast<BaseMediaSample&>(*key), kCopyModeCopied)));
        EXPECT_EQ(playertest::ThreadsStartedSince(threads).size(), 4u);  // four workers
        window.reset();
        if (!counted) return;
        EXPECT_EQ(playertest::ThreadsStartedSince(threads).size(), 0u);
    });
}

// The container factory opens it through the Matroska reader; the window refuses the plain video.
TEST(PlayerWindowOpen, ANonFractalMatroskaVideoIsRefused) {
    TestPlayerWindow window;
    const std::wstring text =
        ErrorText([&] { window.Create(Parameters(playertest::BuiltFixture(L"nonfractal.mkv"))); });
    EXPECT_TRUE(EndsWith(text, kNotFractal)) << testing::PrintToString(text);
}
