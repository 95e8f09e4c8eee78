// The player window factory: the window kind chosen by the file's extension, a one-frame video
// turned into a still image, and failed openings that leave no window or thread behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <condition_variable>
#include <memory>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "player/DovivozEravereWindowFactory.h"
#include "player/FrameCacheBudget.h"
#include "player/OpeningStepSeam.h"
#include "player/RorevirOduveWindow.h"
#include "player/VovudivOvavaWindow.h"
#include "support/audio_test_support.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/still_image_files.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/ui/support/kyv_trace_recorder.h"

using namespace KYV;

namespace {

std::unique_ptr<DovivozEravereWindow> Make(const std::wstring& path, bool& becameImage) {
    return std::unique_ptr<DovivozEravereWindow>(
        CreateDovivozEravereWindow(playertest::OpenParameters(path), becameImage));
}

bool IsStill(const DovivozEravereWindow* w) { return dynamic_cast<const RorevirOduveWindow*>(w) != nullptr; }
bool IsVideo(const DovivozEravereWindow* w) { return dynamic_cast<const VovudivOvavaWindow*>(w) != nullptr; }

// A folder of its own for the files each test writes; GDI+ started for the still images.
class PlayerWindowFactory : public testing::Test {
protected:
    PlayerWindowFactory() { playertest::StartGdiplus(); }

    kyvtest::TempFolder folder;
    const std::wstring dir = folder.path() + L"\\";
};

}  // namespace

TEST_F(PlayerWindowFactory, TheExtensionChoosesTheWindow) {
    // A one-frame Matroska file under ZOM names, and a six-frame video under other names (the
    // content is found by the container factory, whatever the name).
    const std::wstring image = playertest::WriteSampleMatroska(dir + L"image.zom", 1);
    const std::wstring video = playertest::WriteSampleMatroska(dir + L"video.mkv", 6);
    const auto bytesOfImage = playertest::ReadBytes(image);
    const auto bytesOfVideo = playertest::ReadBytes(video);
    struct Case {
        const wchar_t* name;
        bool image_content;
        bool still;
    };
    const Case cases[] = {
        {L"upper.ZOM", true, true},   {L"mixed.Zom", true, true},        {L"six frames.zom", false, true},
        {L"video.mkv", false, false}, {L"noextension", false, false},    {L"zom", false, false},
        {L"near.zomx", false, false}, {L"dotzom.zom.hwo", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = dir + c.name;
        if (!playertest::ReadBytes(path).size())
            playertest::WriteBytes(path, c.image_content ? bytesOfImage : bytesOfVideo);
        bool becameImage = true;
        auto w = Make(path, becameImage);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(becameImage);
        EXPECT_EQ(IsStill(w.get()), c.still);
        EXPECT_EQ(IsVideo(w.get()), !c.still);
        EXPECT_TRUE(w->exists());
        EXPECT_EQ(GetParent(*w), HWND(playertest::SharedHost()));
    }
}

TEST_F(PlayerWindowFactory, AOneFrameVideoBecomesAStillImage) {
    const auto hwo = playertest::WriteClip(folder.path(), L"one", 1, 1);
    const std::wstring mkv = playertest::WriteSampleMatroska(dir + L"one.mkv", 1);
    for (const std::wstring& path : {hwo.path, mkv}) {
        SCOPED_TRACE(path);
        const int windowsBefore = playertest::PlayerChildWindows(playertest::SharedHost());
        bool becameImage = false;
        auto w = Make(path, becameImage);
        EXPECT_TRUE(becameImage);
        ASSERT_TRUE(IsStill(w.get()));
        // The video window made first has gone: one player window more than before.
        EXPECT_EQ(playertest::PlayerChildWindows(playertest::SharedHost()), windowsBefore + 1);
        EXPECT_EQ(w->NumberOfVideoFrames(), 1);
        MoveWindow(*w, 0, 0, w->VideoFrameWidth(), w->VideoFrameHeight(), FALSE);
        dibsection shown;
        EXPECT_TRUE(w->GetLastDrawnFrame(shown));
    }
}

TEST_F(PlayerWindowFactory, AFailedOpeningLeavesNoWindowOrThreadBehind) {
    // Warm up what the process keeps once used (GDI+, the engine's first threads, the host).
    {
        bool becameImage = false;
        Make(playertest::WriteSampleMatroska(dir + L"warm.zom", 1), becameImage);
        Make(playertest::WriteSampleMatroska(dir + L"warm.mkv", 3), becameImage);
    }
    playertest::WriteBytes(dir + L"empty.zom", {});
    playertest::WriteBytes(dir + L"text.zom", std::vector<unsigned char>(400, 'x'));
    const std::wstring still = playertest::BuiltFixture(L"still.bmp");
    const std::wstring paths[] = {dir + L"missing.zom",
                                  dir + L"missing.mkv",
                                  dir + L"empty.zom",
                                  dir + L"text.zom",
                                  still,
                                  playertest::BuiltFixture(L"nonfractal.mkv")};
    const int windows = playertest::PlayerChildWindows(playertest::SharedHost());
    std::vector<DovivozEravereWindowCreationParameters> openings;
    for (const std::wstring& path : paths) openings.push_back(playertest::OpenParameters(path));
    // A video refused after its child window and engine were made: the clip starts past the end.
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 4, 4);
    recipe.carrier = playertest::Carrier::XmlSequence;
    openings.push_back(
        playertest::OpenParameters(playertest::WriteFractalVideo(folder.path(), L"seq", recipe).path));
    openings.back().start_time.SetTotalSeconds(1.0);
    for (const DovivozEravereWindowCreationParameters& p : openings) {
        SCOPED_TRACE(std::wstring(p.file_name));
        // Once to let the process make what it makes on first use (the trace, Wine's own), then
        // counted.
        for (int round = 0; round < 2; ++round) {
            const auto threads = playertest::ProgramThreads();
            bool becameImage = true;
            DovivozEravereWindow* w = nullptr;
            EXPECT_ANY_THROW(w = CreateDovivozEravereWindow(p, becameImage));
            EXPECT_EQ(w, nullptr);
            EXPECT_FALSE(becameImage);
            EXPECT_EQ(playertest::PlayerChildWindows(playertest::SharedHost()), windows);
            if (round == 1) {
                EXPECT_EQ(playertest::ThreadsStartedSince(threads).size(), 0u);
            }
        }
    }
}

namespace {

std::atomic<DWORD> g_placeThread{0};

// Reads on a thread of its own, as the shell's opening does; its stop may be set beforehand.
class ThreadReadPlace : public OpeningReadPlace {
public:
    const std::atomic<bool>& StopFlag() const override { return stop; }
    void Read(const std::function<void()>& read) override {
        std::exception_ptr error;
        std::thread reading([&] {
            readingThread = GetCurrentThreadId();
            g_placeThread = GetCurrentThreadId();
            try {
                read();
            } catch (...) {
                error = std::current_exception();
            }
        });
        reading.join();
        if (error) std::rethrow_exception(error);
    }
    std::atomic<bool> stop{false};
    std::atomic<DWORD> readingThread{0};
};

// Whether a reader counted on the place's thread while an opening's budget was armed there.
std::atomic<bool> g_countedWithBudgetElsewhere{false};
void WatchBudgetElsewhere(uint64_t) {
    if (GetCurrentThreadId() == g_placeThread.load() && ReaderWorkBudget::Current() != nullptr)
        g_countedWithBudgetElsewhere = true;
}

}  // namespace

TEST_F(PlayerWindowFactory, AReadPlaceReadsTheFileOnItsThreadAndTheWindowIsTheCallers) {
    struct Case {
        std::wstring path;
        bool video;
        bool becomesImage;
    };
    const Case cases[] = {{playertest::WriteSampleMatroska(dir + L"placed.mkv", 6), true, false},
                          {playertest::WriteSampleMatroska(dir + L"placed_one.mkv", 1), false, true},
                          {playertest::WriteSampleMatroska(dir + L"placed.zom", 1), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool inlineImage = false;
        const auto here = Make(c.path, inlineImage);
        ASSERT_NE(here, nullptr);
        ThreadReadPlace place;
        g_countedWithBudgetElsewhere = false;
        g_placeThread = 0;
        SetReaderWorkWatch(&WatchBudgetElsewhere);
        bool becameImage = !c.becomesImage;
        std::unique_ptr<DovivozEravereWindow> w;
        EXPECT_NO_THROW(w.reset(CreateDovivozEravereWindow(playertest::OpenParameters(c.path), becameImage, &place)));
        SetReaderWorkWatch(nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(IsVideo(w.get()), c.video);
        EXPECT_EQ(IsStill(w.get()), !c.video);
        EXPECT_EQ(becameImage, c.becomesImage);
        EXPECT_NE(place.readingThread.load(), 0u);
        EXPECT_NE(place.readingThread.load(), GetCurrentThreadId());
        EXPECT_TRUE(g_countedWithBudgetElsewhere) << "the file was not read under the opening's budget there";
        // The window is the caller's: its messages come to the caller's thread.
        ASSERT_NE(w->GetHwnd(), nullptr);
        EXPECT_EQ(GetWindowThreadProcessId(w->GetHwnd(), nullptr), GetCurrentThreadId());
        // The same opening as one read here.
        EXPECT_EQ(becameImage, inlineImage);
        EXPECT_EQ(w->NumberOfVideoFrames(), here->NumberOfVideoFrames());
        EXPECT_EQ(w->VideoFrameWidth(), here->VideoFrameWidth());
        EXPECT_EQ(w->VideoFrameHeight(), here->VideoFrameHeight());
    }
}

TEST_F(PlayerWindowFactory, AStoppedReadPlaceEndsTheOpeningWithNoWindowLeft) {
    const std::wstring paths[] = {playertest::WriteSampleMatroska(dir + L"stopped.mkv", 6),
                                  playertest::WriteSampleMatroska(dir + L"stopped.zom", 1)};
    const int windows = playertest::PlayerChildWindows(playertest::SharedHost());
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(path);
        ThreadReadPlace place;
        place.stop = true;
        bool becameImage = true;
        DovivozEravereWindow* w = nullptr;
        EXPECT_THROW(w = CreateDovivozEravereWindow(playertest::OpenParameters(path), becameImage, &place),
                     reader_work_stopped);
        EXPECT_EQ(w, nullptr);
        EXPECT_FALSE(becameImage);
        EXPECT_EQ(playertest::PlayerChildWindows(playertest::SharedHost()), windows);
    }
}

namespace {

// A stop set by the work watch in the middle of a still's first decode: at its second count of
// work (a row of blocks, on the engine's worker), or at the first band of its copy into the
// opening's picture (a count of nothing on the reading's thread). What is counted after it is
// seen, not timed.
struct StillDecodeStop {
    bool inCopy = false;
    DWORD readingThread = 0;  // the place's, once known
    std::atomic<bool> decoding{false};
    std::atomic<int> counted{0};
    std::atomic<int> countedAfterStop{0};
    std::atomic<bool>* stop = nullptr;
};
StillDecodeStop* g_stillDecodeStop = nullptr;

void NoteStillDecode(OpeningStep step) {
    if (step != OpeningStep::kStillFirstDecode) return;
    g_stillDecodeStop->readingThread = GetCurrentThreadId();
    g_stillDecodeStop->decoding = true;
}

void StopInStillDecode(uint64_t units) {
    StillDecodeStop& s = *g_stillDecodeStop;
    if (!s.decoding.load()) return;
    const bool copying = units == 0 && GetCurrentThreadId() == s.readingThread;
    if (s.inCopy ? !copying : units == 0) return;
    if (s.stop->load()) {
        ++s.countedAfterStop;
        return;
    }
    if (++s.counted == (s.inCopy ? 1 : 2)) s.stop->store(true);
}

}  // namespace

TEST_F(PlayerWindowFactory, AStopDuringAStillsFirstDecodeEndsItAndTheOpening) {
    struct Case {
        const wchar_t* name;
        bool inCopy;
        unsigned side;  // 32 rows of blocks of 8 pixels at 256; 4 MiB to copy at 1024
    };
    const Case cases[] = {{L"decoding.zom", false, 256},
                          {L"decoding_one.mkv", false, 256},
                          {L"copying.zom", true, 1024}};
    const int windows = playertest::PlayerChildWindows(playertest::SharedHost());
    for (const Case& c : cases) {
        const std::wstring path = playertest::WriteSampleMatroska(dir + c.name, 1, c.side, c.side);
        SCOPED_TRACE(path);
        ThreadReadPlace place;
        StillDecodeStop seen;
        seen.inCopy = c.inCopy;
        seen.stop = &place.stop;
        g_stillDecodeStop = &seen;
        const OpeningStepSeam before = SetOpeningStepSeam(&NoteStillDecode);
        SetReaderWorkWatch(&StopInStillDecode);
        bool becameImage = false;
        DovivozEravereWindow* w = nullptr;
        EXPECT_THROW(w = CreateDovivozEravereWindow(playertest::OpenParameters(path), becameImage, &place),
                     reader_work_stopped);
        SetReaderWorkWatch(nullptr);
        SetOpeningStepSeam(before);
        g_stillDecodeStop = nullptr;
        delete w;
        EXPECT_EQ(seen.counted.load(), c.inCopy ? 1 : 2);
        // The count that saw the stop ended the decode or the copy: nothing of it after.
        EXPECT_EQ(seen.countedAfterStop.load(), 0);
        EXPECT_EQ(playertest::PlayerChildWindows(playertest::SharedHost()), windows);
    }
}

namespace {

// The side audio the windows make, counted; each is a fake that counts its disposal.
// The sounds made, on the thread that makes each once the first frame is on screen.
struct CountedSideAudio {
    static KYV::ISideAudio* make(const KYV::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        paths.push_back(std::wstring(path.c_str()));
        made.push_back(std::make_unique<playertest::FakeSideAudio>());
        changed.notify_all();
        return made.back().get();
    }
    // Until count sounds are made; false after a limit that only guards a failing test.
    static bool WaitForMade(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return made.size() >= count; });
    }
    inline static std::mutex mutex;
    inline static std::condition_variable changed;
    inline static std::vector<std::wstring> paths;
    inline static std::vector<std::unique_ptr<playertest::FakeSideAudio>> made;
};

}  // namespace

TEST_F(PlayerWindowFactory, AVideoMakesItsSideAudioOnceAStillImageNone) {
    const std::wstring video = playertest::WriteSampleMatroska(dir + L"video.mkv", 6);
    const std::wstring one = playertest::WriteSampleMatroska(dir + L"one.mkv", 1);
    // A video refused after its engine was made: the clip starts past the end.
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 4, 4);
    recipe.carrier = playertest::Carrier::XmlSequence;
    DovivozEravereWindowCreationParameters late =
        playertest::OpenParameters(playertest::WriteFractalVideo(folder.path(), L"seq", recipe).path);
    late.start_time.SetTotalSeconds(1.0);
    struct Case {
        DovivozEravereWindowCreationParameters parameters;
        bool opens;
        size_t made;
    };
    // A refused video makes none: its sound would have been made after its first frame.
    const Case cases[] = {
        {playertest::OpenParameters(video), true, 1},
        {playertest::OpenParameters(one), true, 0},
        {late, false, 0},
    };
    const SideAudioFactory previous = SetSideAudioFactory(&CountedSideAudio::make);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.parameters.file_name));
        CountedSideAudio::paths.clear();
        CountedSideAudio::made.clear();
        bool becameImage = false;
        std::unique_ptr<DovivozEravereWindow> w;
        if (c.opens)
            w.reset(CreateDovivozEravereWindow(c.parameters, becameImage));
        else
            EXPECT_ANY_THROW(w.reset(CreateDovivozEravereWindow(c.parameters, becameImage)));
        if (c.opens && c.made > 0) {
            // Never drawn, the window makes its sound when asked about it (as the clock's start
            // does), and holds it.
            string labels, values;
            w->Properties(labels, values);
            ASSERT_TRUE(CountedSideAudio::WaitForMade(c.made));
            EXPECT_EQ(CountedSideAudio::made.front()->disposed, 0);
        }
        // Gone, a window has waited for the sound it was making: none is made after.
        w.reset();
        ASSERT_EQ(CountedSideAudio::made.size(), c.made);
        if (c.made == 0) continue;
        EXPECT_EQ(CountedSideAudio::paths.front(), std::wstring(c.parameters.file_name.c_str()));
        // A failed opening has disposed of it already; an open window does when it goes.
        EXPECT_EQ(CountedSideAudio::made.front()->disposed, 1);
    }
    SetSideAudioFactory(previous);
}

TEST_F(PlayerWindowFactory, OpeningsOfEveryKindStayFarBelowTheirWorkBudget) {
    // Each opening traces what it did of its budget as it ends, refused or not.
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, 24, 6);
    std::vector<std::wstring> paths = {playertest::WriteSampleMatroska(dir + L"sample.mkv", 60),
                                       playertest::WriteSampleMatroska(dir + L"image.zom", 1)};
    for (playertest::Carrier carrier :
         {playertest::Carrier::Hwo, playertest::Carrier::XmlSequence, playertest::Carrier::Matroska}) {
        recipe.carrier = carrier;
        paths.push_back(playertest::WriteFractalVideo(folder.path(), L"clip" + std::to_wstring(int(carrier)), recipe).path);
    }
    for (const wchar_t* built : {L"still.bmp", L"still.png", L"still.tif", L"seq_0001.png", L"nonfractal.mkv"})
        paths.push_back(playertest::BuiltFixture(built));
    double largest = 0.0;
    for (const std::wstring& path : paths) {
        kyvtest::TraceRecorder trace;
        bool becameImage = false;
        try {
            Make(path, becameImage);
        } catch (...) {  // the fixtures that are no fractal video are refused
        }
        bool told = false;
        for (const std::wstring& line : trace.Lines()) {
            unsigned long long did = 0, of = 0;
            const size_t at = line.find(L"' did ");
            if (line.rfind(L"Opening '", 0) != 0 || at == std::wstring::npos ||
                swscanf(line.c_str() + at, L"' did %llu of its %llu", &did, &of) != 2 || of == 0)
                continue;
            told = true;
            largest = std::max(largest, double(did) / double(of));
            EXPECT_LT(double(did), 0.01 * double(of)) << line;
        }
        EXPECT_TRUE(told) << "no budget traced for " << testing::PrintToString(path);
    }
    std::printf("largest share of a budget: %.6f%%\n", 100.0 * largest);
}

namespace {

// The text of an element of the header, replaced by value wherever it stands.
void SetHeaderElement(std::string& xml, const std::string& name, const std::string& value) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t start = at + open.size();
        const size_t end = xml.find(close, start);
        ASSERT_NE(end, std::string::npos) << name;
        xml.replace(start, end - start, value);
    }
}

}  // namespace

namespace {

// What the budget of the opening of path traced as it ended of the memory that follows the picture
// (a side file's reading has a budget of its own): made, of allowed; false when it traced no such
// line.
bool PictureMemoryTraced(const kyvtest::TraceRecorder& trace, const std::wstring& path,
                         unsigned long long& made, unsigned long long& allowed) {
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1) + L"' did ";
    for (const std::wstring& line : trace.Lines()) {
        const size_t at = line.find(L" and made ");
        if (line.rfind(L"Opening '", 0) == 0 && line.find(name) != std::wstring::npos &&
            at != std::wstring::npos &&
            swscanf(line.c_str() + at, L" and made %llu of its %llu units of picture memory", &made,
                    &allowed) == 2)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(PlayerWindowFactory, AHeaderThatDeclaresAPicturePastTheSizeLimitsIsRefusedBeforeItsMemoryIsMade) {
    // A sequence header of a few hundred bytes over the frames of a small clip, its picture
    // declared past what a decoded frame may be: 65,536 pixels a side is more than a sample's 32-bit
    // size, 24,576 more than the decoder's buffers' 31 bits. The picture memory the header claims
    // is allowed only within those limits, which refuse it before any of it is made.
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 4, 4);
    recipe.carrier = playertest::Carrier::XmlSequence;
    const std::wstring path = playertest::WriteFractalVideo(folder.path(), L"huge", recipe).path;
    const std::vector<unsigned char> bytes = playertest::ReadBytes(path);
    for (const char* side : {"65536", "24576"}) {
        SCOPED_TRACE(side);
        std::string xml(bytes.begin(), bytes.end());
        ASSERT_NE(xml.find("<PixelWidth>"), std::string::npos);
        for (const char* name : {"DisplayWidth", "DisplayHeight", "PixelWidth", "PixelHeight"})
            SetHeaderElement(xml, name, side);
        ASSERT_LT(xml.size(), 4096u);
        playertest::WriteBytes(path, std::vector<unsigned char>(xml.begin(), xml.end()));
        kyvtest::TraceRecorder trace;
        bool becameImage = false;
        std::wstring text;
        try {
            Make(path, becameImage);
            ADD_FAILURE() << "opened";
        } catch (const KYV::exception& e) {
            text = e.describe().c_str();
        }
        EXPECT_EQ(text.find(L"too much work to read"), std::wstring::npos) << testing::PrintToString(text);
        unsigned long long made = 1, allowed = 0;
        ASSERT_TRUE(PictureMemoryTraced(trace, path, made, allowed));
        EXPECT_EQ(made, 0u) << testing::PrintToString(text);
    }
}

// Clips of every picture size from 320 x 180 to 8,192 x 8,192, of two frames each, open at every
// thread count: the memory that follows the picture (the engine's slots, a worker each at least,
// the first decoder's two buffers, and the frame cache's pictures past its budget) is allowed by the picture
// and the threads asked for, told before it is made, whatever the file's few bytes. The legacy stream at
// every size; the image sequence (whose reader probes its frames with a decoder of its own) and Matroska at
// the largest.
TEST_F(PlayerWindowFactory, ValidClipsOfLargePicturesOpenAtEveryThreadCount) {
    using playertest::Carrier;
    struct Case {
        unsigned int width, height;
        Carrier carrier;
    };
    const Case cases[] = {{320, 180, Carrier::Hwo},        {1920, 1080, Carrier::Hwo},
                          {3840, 2160, Carrier::Hwo},      {7680, 4320, Carrier::Hwo},
                          {8192, 8192, Carrier::Hwo},      {7680, 4320, Carrier::XmlSequence},
                          {7680, 4320, Carrier::Matroska}, {8192, 8192, Carrier::Matroska}};
    for (const Case c : cases) {
        // The moving test pattern, as the sample generator writes it: a few kB a frame, whatever
        // the picture, its coded size rounded up to the block.
        playertest::FractalVideoRecipe recipe;
        recipe.stream = playertest::SmallStream((c.width + 7) / 8 * 8, (c.height + 7) / 8 * 8, 2, 2);
        recipe.stream.content = KYV::devkit::ZerovurContent::TestPattern;
        recipe.stream.groupPattern.clear();
        recipe.stream.displayWidth = c.width;
        recipe.stream.displayHeight = c.height;
        recipe.carrier = c.carrier;
        const std::wstring name = std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) + L"_" +
                                  std::to_wstring(int(c.carrier));
        const std::wstring path = playertest::WriteFractalVideo(folder.path(), name, recipe).path;
        // Four bytes a unit.
        const unsigned long long pictureUnits = 1ull * recipe.stream.width * recipe.stream.height;
        // The frame cache's pictures, of the picture shown.
        const unsigned long long shownUnits = 1ull * c.width * c.height;
        for (const int threads : {1, 2, 4, 8, 16}) {
            SCOPED_TRACE(testing::PrintToString(name) + " at " + std::to_string(threads) + " threads");
            kyvtest::TraceRecorder trace;
            KYV::DovivozEravereWindowCreationParameters parameters = playertest::OpenParameters(path);
            parameters.threads = threads;
            // No budget for the frame cache: its ring at its least and the companions are past it.
            parameters.cache_size_mb = 0;
            bool becameImage = false;
            std::unique_ptr<DovivozEravereWindow> window;
            try {
                window.reset(CreateDovivozEravereWindow(parameters, becameImage));
            } catch (const KYV::exception& e) {
                ADD_FAILURE() << testing::PrintToString(std::wstring(e.describe().c_str()));
            }
            EXPECT_TRUE(IsVideo(window.get()));
            window.reset();
            unsigned long long made = 0, allowed = 0;
            ASSERT_TRUE(PictureMemoryTraced(trace, path, made, allowed));
            EXPECT_EQ(allowed, KYV::ReaderWorkBudget::kPicturesPerThread * threads * pictureUnits +
                                   KYV::kCachePicturesPastBudget * shownUnits);
            // The engine's slots (a worker each), the first decoder's two buffers, and the cache's
            // pictures past its budget.
            EXPECT_GE(made, (threads + 2ull) * pictureUnits + KYV::kCachePicturesPastBudget * shownUnits);
            EXPECT_LE(made, allowed);
        }
    }
}

namespace {

DWORD g_openingThread = 0;
std::atomic<int> g_openingPictures{0};
void CountOpeningPicture() {
    if (GetCurrentThreadId() == g_openingThread) ++g_openingPictures;
}

}  // namespace

// Each sample the opening asks of its reader is a picture about to be read, told to the opening's
// budget (and a fuzz driver's cap) on the opening thread before the read: the first frame too.
TEST_F(PlayerWindowFactory, EachSampleTheOpeningReadsTellsItsPicture) {
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 4, 4);
    recipe.carrier = playertest::Carrier::Hwo;
    const std::wstring path = playertest::WriteFractalVideo(folder.path(), L"told", recipe).path;
    g_openingThread = GetCurrentThreadId();
    g_openingPictures = 0;
    KYV::SetReaderPictureWatch(&CountOpeningPicture);
    bool becameImage = false;
    std::unique_ptr<DovivozEravereWindow> window;
    try {
        window = Make(path, becameImage);
    } catch (const KYV::exception& e) {
        ADD_FAILURE() << testing::PrintToString(std::wstring(e.describe().c_str()));
    }
    KYV::SetReaderPictureWatch(nullptr);
    EXPECT_TRUE(IsVideo(window.get()));
    EXPECT_GE(g_openingPictures.load(), 1);
}

namespace {

std::atomic<unsigned long long> g_openingWork{0};
void CountOpeningWork(uint64_t units) {
    if (GetCurrentThreadId() == g_openingThread) g_openingWork += units;
}

}  // namespace

// A one-frame video is shown as a still image without being opened twice: its opening reads what
// the same bytes read as a still image do, picture for picture and unit for unit.
TEST_F(PlayerWindowFactory, AOneFrameVideoIsReadOnce) {
    const std::wstring video = playertest::WriteSampleMatroska(dir + L"once.mkv", 1);
    const std::wstring image = dir + L"once.zom";
    playertest::WriteBytes(image, playertest::ReadBytes(video));
    g_openingThread = GetCurrentThreadId();
    struct Read {
        unsigned long long work;
        int pictures;
        bool becameImage;
    };
    auto read = [](const std::wstring& path) {
        g_openingWork = 0;
        g_openingPictures = 0;
        KYV::SetReaderWorkWatch(&CountOpeningWork);
        KYV::SetReaderPictureWatch(&CountOpeningPicture);
        // Without the read-ahead, whose thread's share of the reading follows the machine's load.
        DovivozEravereWindowCreationParameters parameters = playertest::OpenParameters(path);
        parameters.buffered = false;
        bool becameImage = false;
        std::unique_ptr<DovivozEravereWindow> window;
        EXPECT_NO_THROW(window.reset(CreateDovivozEravereWindow(parameters, becameImage)));
        KYV::SetReaderWorkWatch(nullptr);
        KYV::SetReaderPictureWatch(nullptr);
        EXPECT_TRUE(IsStill(window.get()));
        return Read{g_openingWork.load(), g_openingPictures.load(), becameImage};
    };
    const Read asImage = read(image);
    const Read asVideo = read(video);
    EXPECT_FALSE(asImage.becameImage);
    EXPECT_TRUE(asVideo.becameImage);
    EXPECT_GT(asImage.work, 0u);
    EXPECT_EQ(asVideo.work, asImage.work);
    EXPECT_GE(asImage.pictures, 1);
    EXPECT_EQ(asVideo.pictures, asImage.pictures);
}
