// A media file's opening read while the main window answers: a close, an exit or another open
// asked during the reading stops it, no player of it is kept, and what was asked is done. The
// reading is held at its start (the opening's seam) until its stop is set, and the request is
// posted to the window as it is held, so the order is fixed whatever the machine's load.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <tuple>

#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "player/OpeningStepSeam.h"
#include "support/app_window_fixture.h"
#include "support/reading_requests.h"
#include "ui/support/kyv_message_pump.h"

namespace {

using namespace apptest;

// What the seam does the first time: posts the request to the window and holds the reading until
// it is stopped.
HeldRequest g_request;
std::atomic<bool> g_held{false};
// The reading's thread, and what the readers' counts on it said once the stop was seen: whether
// the opening's budget was armed there, and whether a count came after the one the stop ends.
std::atomic<DWORD> g_readingThread{0};
std::atomic<bool> g_budgetThere{false};
std::atomic<bool> g_countedPastStop{false};
std::atomic<bool> g_countedAfterStop{false};

void WatchCount(uint64_t) {
    if (!g_request.sawStop.load() || GetCurrentThreadId() != g_readingThread.load()) return;
    if (g_countedAfterStop.exchange(true)) {
        g_countedPastStop = true;
        return;
    }
    g_budgetThere = KYV::ReaderWorkBudget::Current() != nullptr;
}

void HoldUntilStopped(const std::atomic<bool>& stop) {
    // Once: the open asked instead (a recent file) is read as any other.
    if (g_held.exchange(true)) return;
    if (!g_request.Post()) return;
    g_readingThread = GetCurrentThreadId();
    g_request.HoldUntil(stop);
}

// The held file: the sample under a name of its own, so that the recent file is another one.
const std::wstring& HeldFile() {
    static std::wstring path;
    if (path.empty()) {
        path = Folder().path(L"held_opening.mkv");
        CopyFileW(Sample().c_str(), path.c_str(), FALSE);
    }
    return path;
}

class OpeningReadingTest : public AppWindowTest, public ::testing::WithParamInterface<ReadingRequest> {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        window = std::make_unique<ReadingWindow>();
    }
    void TearDown() override {
        KYV::SetReaderWorkWatch(nullptr);
        SetOpeningReadSeam(previous);
        DropPostedQuits();
        AppWindowTest::TearDown();
    }
    ReadingWindow& Opening() { return static_cast<ReadingWindow&>(*window); }
    OpeningReadSeam previous = nullptr;
};

// Opens held while the seams hold its reading, and checks that the request posted meanwhile
// stopped it and was done, and that nothing of the held file was kept.
void OpenHeldAndCheck(ReadingWindow& window, const std::wstring& held, const ReadingRequest& request,
                      OpeningReadSeam seam) {
    g_request.Arm(window.GetHwnd(), window.menu(), request);
    g_held = false;
    g_readingThread = 0;
    g_budgetThere = false;
    g_countedPastStop = false;
    g_countedAfterStop = false;
    const OpeningReadSeam previous = SetOpeningReadSeam(seam);
    KYV::SetReaderWorkWatch(&WatchCount);
    // No error box: a stopped opening tells nothing.
    EXPECT_NO_THROW(window.open_file(held, true, true, true)) << request.name;
    KYV::SetReaderWorkWatch(nullptr);
    SetOpeningReadSeam(previous);

    EXPECT_TRUE(g_held) << request.name << ": the opening's reading never began";
    // Ctrl+W's accelerator is translated only while File > Close is enabled.
    EXPECT_TRUE(g_request.closeEnabled) << request.name << ": File > Close was greyed during the reading";
    EXPECT_TRUE(g_request.sawStop) << request.name << ": the reading went on to its end";
    // The reading itself ends at its first count once stopped: the opening's budget, with the stop,
    // is armed on the reading's thread.
    EXPECT_TRUE(g_countedAfterStop) << request.name;
    EXPECT_TRUE(g_budgetThere) << request.name << ": the reading's thread read with no budget";
    EXPECT_FALSE(g_countedPastStop) << request.name << ": the reading went on past the stop";
    EXPECT_FALSE(window.reading_under_way());
    EXPECT_EQ(window.quit_asked(), request.quits) << request.name;
    // The stopped file is not recorded among the recent files, nor kept as the open one.
    if (request.withFile) {
        ASSERT_GE(window.mru_list().Count(), 1);
        EXPECT_EQ(std::wstring(window.mru_list()[0]), Sample()) << request.name;
    } else {
        EXPECT_EQ(window.mru_list().Count(), 0) << request.name;
    }
    if (request.reopens) {
        ASSERT_TRUE(window.file_is_open()) << request.name;
        EXPECT_EQ(std::wstring(window.file_path()), Sample());
    } else {
        EXPECT_FALSE(window.file_is_open()) << request.name << ": a player of the stopped opening remains";
    }
    // Asked to quit, the loop ends at once.
    if (request.quits) {
        EXPECT_EQ(window.RunEventLoop(), 0);
    }
}

TEST_P(OpeningReadingTest, ARequestDuringTheReadingStopsItAndNoPlayerOfItIsKept) {
    const ReadingRequest& request = GetParam();
    Create();
    if (request.withFile) {
        window->open_file(Sample(), true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
    }
    const std::wstring held = HeldFile();
    ASSERT_NE(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES);
    OpenHeldAndCheck(Opening(), held, request, &HoldUntilStopped);
}

INSTANTIATE_TEST_SUITE_P(Requests, OpeningReadingTest, ::testing::ValuesIn(kReadingRequests), ReadingRequestName);

}  // namespace

namespace {

// The steps that read after the container's opening, each held where it begins: the request is
// answered, and stops the reading, only when the step reads on the reading's thread.
struct HeldStep {
    const char* name;
    KYV::OpeningStep step;
    const wchar_t* file;  // a copy of the one-frame sample under this name; none: the held clip
};

const HeldStep kHeldSteps[] = {
    {"clip start", KYV::OpeningStep::kClipStart, nullptr},
    {"still picture", KYV::OpeningStep::kStillPicture, L"held_still.zom"},
    {"one frame video", KYV::OpeningStep::kStillPicture, L"held_one_frame.mkv"},
    {"still decode", KYV::OpeningStep::kStillFirstDecode, L"held_still_decode.zom"},
};

std::atomic<const std::atomic<bool>*> g_stepStop{nullptr};
std::atomic<KYV::OpeningStep> g_heldStep{KYV::OpeningStep::kClipStart};

// At each hand-over of the reading: notes its stop, holds nothing.
void NoteStop(const std::atomic<bool>& stop) { g_stepStop = &stop; }

void HoldTheStep(KYV::OpeningStep step) {
    if (step != g_heldStep.load() || g_held.exchange(true)) return;
    const std::atomic<bool>* stop = g_stepStop.load();
    // On the window's own thread the request could not be answered before the step ends.
    if (stop == nullptr || !g_request.Post()) return;
    g_readingThread = GetCurrentThreadId();
    g_request.HoldUntil(*stop);
    // What the step reads of a small file may be in hand already: a count of its own stands for
    // the step's next one, which the stop ends when the opening's budget is armed where it reads.
    KYV::CountReaderWork(1);
}

using StepAndRequest = std::tuple<HeldStep, ReadingRequest>;

class OpeningStepsTest : public AppWindowTest, public ::testing::WithParamInterface<StepAndRequest> {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        window = std::make_unique<ReadingWindow>();
    }
    void TearDown() override {
        KYV::SetReaderWorkWatch(nullptr);
        KYV::SetOpeningStepSeam(previous);
        DropPostedQuits();
        AppWindowTest::TearDown();
    }
    KYV::OpeningStepSeam previous = nullptr;
};

std::string StepAndRequestName(const ::testing::TestParamInfo<StepAndRequest>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

}  // namespace

TEST_P(OpeningStepsTest, ARequestDuringTheStepStopsTheOpening) {
    const HeldStep& step = std::get<0>(GetParam());
    const ReadingRequest& request = std::get<1>(GetParam());
    Create();
    if (request.withFile) {
        window->open_file(Sample(), true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
    }
    std::wstring held = HeldFile();
    if (step.file != nullptr) {
        held = Folder().path(step.file);
        CopyFileW(SampleOfSize(kSampleWidth, kSampleHeight, 1).c_str(), held.c_str(), FALSE);
    }
    ASSERT_NE(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES);
    g_stepStop = nullptr;
    g_heldStep = step.step;
    previous = KYV::SetOpeningStepSeam(&HoldTheStep);
    OpenHeldAndCheck(static_cast<ReadingWindow&>(*window), held, request, &NoteStop);
    KYV::SetOpeningStepSeam(previous);
}

INSTANTIATE_TEST_SUITE_P(Steps, OpeningStepsTest,
                         ::testing::Combine(::testing::ValuesIn(kHeldSteps),
                                            ::testing::ValuesIn(kReadingRequests)),
                         StepAndRequestName);
