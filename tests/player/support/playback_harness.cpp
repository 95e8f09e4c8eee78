#include "support/playback_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <psapi.h>

#include "common/kyv_lock_waits.h"
#include "decoder/BinaryDecoder.h"
#include "player/IdleWait.h"
#include "statistics/Statistic.h"
#include "support/player_test_host.h"
#include "ui/kyv_window_error.h"

namespace playertest {

using namespace KYV::PlayerNotification;

// One decoder's frames; throws what the decoder throws.
std::vector<std::vector<uint8_t>> ReferenceFramesOf(KYV::KYVDecoderEx& engine,
                                                    const std::vector<std::vector<uint8_t>>& samples,
                                                    unsigned long long& frameBytes);

PlaybackError::PlaybackError(const std::wstring& text)
    : std::runtime_error(std::string(text.begin(), text.end())), text(text) {}

PlaybackHarness::PlaybackHarness() = default;

PlaybackHarness::~PlaybackHarness() { Close(); }

void PlaybackHarness::Open(const KYV::DovivozEravereWindowCreationParameters& parameters, bool realTime) {
    StartGdiplus();
    Close();
    first_draw_seconds = -1.0;
    first_draw_working_set = 0;
    open_working_set = WorkingSetBytes();
    since_open.reset();
    window = make_window ? make_window() : std::make_unique<TestVideoWindow>();
    real_time = realTime;
    if (!realTime) window->SetTimeSource(&time);
    window->Subscribe(this);
    try {
        window->Create(parameters);
        MoveWindow(*window, 0, 0, window->VideoFrameWidth(), window->VideoFrameHeight(), TRUE);
        KYV::RethrowWindowError();
    } catch (const KYV::exception& e) {
        const KYV::string& text = e.describe();
        throw PlaybackError(std::wstring(text.begin(), text.end()));
    }
    // What the opening said is not the play's.
    notifications.clear();
    timeline.clear();
    turn_traces.clear();
    counts.clear();
    drawn.clear();
    advanced.clear();
    lags.clear();
}

TestVideoWindow& PlaybackHarness::OpenFile(const std::wstring& path, const ParametersChange& change) {
    KYV::DovivozEravereWindowCreationParameters p = OpenParameters(path);
    if (change) change(p);
    Open(p);
    return Window();
}

std::vector<int> PlaybackHarness::ShownSince(size_t from) const {
    std::vector<int> shown;
    for (size_t i = from; i < drawn.size(); ++i)
        if (shown.empty() || shown.back() != drawn[i].frame_number) shown.push_back(drawn[i].frame_number);
    return shown;
}

void PlaybackHarness::Close() {
    if (!window) return;
    window->Unsubscribe(this);
    window.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    KYV::DiscardWindowError();
}

void PlaybackHarness::Turn() {
    turn_began = since_open.elapsed();
    const bool tracing = trace_turns && real_time;
    const KYV::LockWaits locksBefore = tracing ? KYV::ThreadLockWaits() : KYV::LockWaits{};
    const double delayBefore = tracing ? ThreadRunDelaySeconds() : 0.0;
    if (tracing) {
        turn_traces.emplace_back();
        turn_traces.back().began = turn_began;
    }
    // The turn's lock waits and end, once its work is done.
    const auto traced = [&] {
        if (!tracing) return;
        TurnTrace& t = turn_traces.back();
        const KYV::LockWaits after = KYV::ThreadLockWaits();
        t.lock_wait_ms = (after.seconds - locksBefore.seconds) * 1000.0;
        t.lock_waits = static_cast<int>(after.count - locksBefore.count);
        const double delayAfter = ThreadRunDelaySeconds();
        if (delayBefore >= 0.0 && delayAfter >= 0.0) t.run_delay_ms = (delayAfter - delayBefore) * 1000.0;
        t.ended = since_open.elapsed();
    };
    MSG msg;
    const bool got = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    if (tracing) turn_traces.back().peek_ms = (since_open.elapsed() - turn_began) * 1000.0;
    if (got) {
        if (tracing) turn_traces.back().message = msg.message;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        traced();
        try {
            KYV::RethrowWindowError();
        } catch (const KYV::exception& e) {
            const KYV::string& text = e.describe();
            throw PlaybackError(std::wstring(text.begin(), text.end()));
        } catch (const char* text) {
            throw PlaybackError(std::wstring(text, text + strlen(text)));
        }
        return;
    }
    if (window && window->needs_idle_events()) {
        if (!real_time && !time_outruns_loader) WaitForLoader();
        time.Advance(step);
        try {
            window->handle_idle_event();
        } catch (const wchar_t* text) {
            // The shell shows the error; the tests see it as a C++ error with its text.
            throw PlaybackError(text);
        }
        traced();
        // In real time the shell's loop waits for what the window says is next; a message already
        // there ends the wait at once (the loop looked for one before the turn, and Wine's look
        // for a message that finds none yields the processor, which on a busy machine comes back
        // late).
        if (real_time && window) {
            if (tracing)
                turn_traces.back().wait_asked_ms =
                    std::min(window->IdleWaitSeconds(), KYV::kLongestIdleWaitSeconds) * 1000.0;
            const double waitDelayBefore = tracing ? ThreadRunDelaySeconds() : 0.0;
            KYV::WaitForNextIdleTurn(*window);
            if (tracing) {
                TurnTrace& t = turn_traces.back();
                t.wait_ms = (since_open.elapsed() - t.ended) * 1000.0;
                const double waitDelayAfter = ThreadRunDelaySeconds();
                if (waitDelayBefore >= 0.0 && waitDelayAfter >= 0.0)
                    t.wait_run_delay_ms = (waitDelayAfter - waitDelayBefore) * 1000.0;
            }
        }
        return;
    }
    traced();
    if (tracing) turn_traces.back().wait_asked_ms = 10.0;
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (tracing) turn_traces.back().wait_ms = (since_open.elapsed() - turn_traces.back().ended) * 1000.0;
}

bool PlaybackHarness::ClockWouldOutrunLoader() {
    // The window starts a refill on an idle turn that finds nothing cached while it plays and the
    // loader has not reached the end; the tail of the cache is always the next frame to draw.
    TestVideoWindow& w = *window;
    return !w.IsPaused() && !w.IsRefillingVideoFrameCache() && w.HasVideoFramesLeftToDraw() &&
           w.NumberOfVideoFramesCached() == 0 && !w.passes.ReachedEnd() && w.loader_running();
}

void PlaybackHarness::WaitForLoader() {
    if (!ClockWouldOutrunLoader()) return;
    // The loader decodes on its own thread; its progress is polled, not signalled.
    const ULONGLONG deadline = GetTickCount64() + loader_wait_ms;
    while (ClockWouldOutrunLoader() && GetTickCount64() < deadline) Sleep(1);
}

bool PlaybackHarness::RunUntil(const std::function<bool()>& done, long long maxTurns,
                               unsigned long timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (long long turn = 0; turn < maxTurns; ++turn) {
        if (done()) return true;
        if (GetTickCount64() >= deadline) return false;
        Turn();
    }
    return done();
}

bool PlaybackHarness::TakeInSideLists(unsigned long timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    constexpr unsigned int kRead = KYV::DovivozEravereWindow::kSideFilesReadMessage;
    while (!window->SideListsTakenIn()) {
        MSG msg;
        if (PeekMessageW(&msg, *window, kRead, kRead, PM_REMOVE)) {
            DispatchMessageW(&msg);
            continue;
        }
        if (GetTickCount64() >= deadline) return false;
        Sleep(1);
    }
    return true;
}

void PlaybackHarness::OnNotify(KYV::Broadcaster&, int code, void*) {
    // The side files' word comes when their reading ends, not in the play's order: counted only.
    if (code == kSideFilesRead) {
        ++counts[code];
        return;
    }
    notifications.push_back(code);
    const bool frameDrawn = code == kFrameAdvanced && !drawn.empty();
    timeline.push_back({code, since_open.elapsed(), frameDrawn ? drawn.back().frame_number : -1, turn_began});
    ++counts[code];
    if (!window) return;
    // The shell repaints on a redraw; a paused window's paint asks for the frame again (kFrameDue).
    if (code == kRedraw) InvalidateRect(*window, nullptr, FALSE);
    if (code == kFrameAdvanced && !drawn.empty()) {
        advanced.push_back(drawn.back().frame_number);
        const auto* lag = dynamic_cast<const KYV::NumericalStatistic*>(window->FindStatistic(kFrameLagStatistic));
        lags.push_back(lag != nullptr ? static_cast<int>(double(*lag)) : 0);
    }
    if (code != kFrameDue) return;
    KYV::dibsection* picture = nullptr;
    const double handOutBegan = since_open.elapsed();
    const KYV::PreparedVideoSample* sample = window->GetFrameToDraw(&picture);
    if (trace_turns && real_time && !turn_traces.empty())
        turn_traces.back().hand_out_ms += (since_open.elapsed() - handOutBegan) * 1000.0;
    if (sample == nullptr || picture == nullptr) return;
    const double drawBegan = since_open.elapsed();
    HDC dc = GetDC(*window);
    DrawnFrame record{sample->frame_number, sample->frame_type, {}, {}, picture->pixel_addr(), time.seconds};
    // As the shell's magnifier does: a picture drawn before it was written is read once asked for again.
    const bool unwritten = sample->kept != nullptr;
    if (capture) {
        // Drawn into a picture of its own and then shown: read back from the screen, the window's
        // pixels would be those of any other test's window that lies over it on the shared display.
        // The picture stands for the screen: a draw of a part of the window leaves the rest as the
        // draws before it left it.
        KYV::dibsection& shot = screen;
        shot.create32(window->width(), window->height());
        window->DrawFrame(shot.dc(), sample, *picture);
        GdiFlush();
        record.pixels.assign(shot.pixel_addr(), shot.pixel_addr() + shot.rowbytes() * shot.height());
        BitBlt(dc, 0, 0, shot.width(), shot.height(), shot.dc(), 0, 0, SRCCOPY);
    } else {
        window->DrawFrame(dc, sample, *picture);
    }
    const auto* blit = dynamic_cast<const KYV::NumericalStatistic*>(window->FindStatistic(kFrameBlitTimeStatistic));
    const double blitMs = blit != nullptr ? double(*blit) : 0.0;
    if (blit != nullptr) {
        blit_ms_total += blitMs;
        ++blits;
    }
    ReleaseDC(*window, dc);
    if (trace_turns && real_time && !turn_traces.empty()) {
        turn_traces.back().draw_ms += (since_open.elapsed() - drawBegan) * 1000.0;
        turn_traces.back().blit_ms += blitMs;
    }
    if (first_draw_seconds < 0) {
        first_draw_seconds = since_open.elapsed();
        first_draw_working_set = WorkingSetBytes();
    }
    if (keep_pictures) {
        KYV::dibsection* read = picture;
        if (unwritten) window->GetCurrentPendingFrame(&read);
        if (read != nullptr) {
            GdiFlush();
            record.picture.assign(read->pixel_addr(), read->pixel_addr() + read->rowbytes() * read->height());
        }
    }
    drawn.push_back(std::move(record));
}

namespace {

// Under Wine on Linux: the process's and the calling thread's ids on the host, which Windows' own
// ids are not. A Linux system call straight from the program, made only once Wine said the host
// is Linux (on Windows the instruction would be one of the system's own calls).
bool UnderWineOnLinux() {
    static const bool linux = [] {
        using HostVersion = void(__cdecl*)(const char**, const char**);
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        auto host = ntdll != nullptr ? reinterpret_cast<HostVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")))
                                     : nullptr;
        if (host == nullptr) return false;
        const char* sysname = nullptr;
        const char* release = nullptr;
        host(&sysname, &release);
        return sysname != nullptr && std::strcmp(sysname, "Linux") == 0;
    }();
    return linux;
}

long HostSyscall(long number) {
    long result = number;
    __asm__ volatile("syscall" : "+a"(result) : : "rcx", "r11", "memory");
    return result;
}

}  // namespace

double ThreadRunDelaySeconds() {
    // Opened once per thread; each read starts at the file's beginning, where the system writes
    // the thread's figures anew: the nanoseconds on a processor, waiting for one, and the slices.
    thread_local HANDLE file = [] {
        if (!UnderWineOnLinux()) return INVALID_HANDLE_VALUE;
        constexpr long kGetPid = 39, kGetTid = 186;
        const std::wstring path = L"Z:\\proc\\" + std::to_wstring(HostSyscall(kGetPid)) + L"\\task\\" +
                                  std::to_wstring(HostSyscall(kGetTid)) + L"\\schedstat";
        return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    }();
    if (file == INVALID_HANDLE_VALUE) return -1.0;
    char text[128] = {};
    DWORD got = 0;
    OVERLAPPED at{};
    if (!ReadFile(file, text, sizeof text - 1, &got, &at) || got == 0) return -1.0;
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return -1.0;
    return static_cast<double>(waiting) * 1e-9;
}

unsigned long long WorkingSetBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

bool WellFormedPlay(const std::vector<int>& n, int frames, bool endless) {
    size_t i = 0;
    if (i < n.size() && n[i] == kPlaying) ++i;
    int played = 0;
    bool refilling = true;
    while (i < n.size() && played < frames) {
        if (refilling) {
            if (n[i] == kRedraw)
                refilling = false;
            else if (n[i] != kFrameDue && n[i] != kCacheRefilling)
                return false;
            ++i;
        } else if (n[i] == kCacheRefilling) {
            refilling = true;
            ++i;
        } else if (n[i] == kFrameDue && i + 1 < n.size() && n[i + 1] == kFrameAdvanced) {
            ++played;
            i += 2;
        } else {
            return false;
        }
    }
    if (played < frames) return false;
    if (endless) return true;
    for (; i < n.size(); ++i)
        if (n[i] != kNoFramesLeft) return false;
    return true;
}

std::string Joined(const std::vector<int>& notifications) {
    std::string text;
    for (int code : notifications) text += std::to_string(code) + " ";
    return text;
}

std::vector<std::vector<uint8_t>> ReferenceFrames(KYV::KYVDecoderEx& engine,
                                                  const std::vector<std::vector<uint8_t>>& samples,
                                                  unsigned long long& frameBytes) {
    try {
        return ReferenceFramesOf(engine, samples, frameBytes);
    } catch (const KYV::exception& e) {
        const KYV::string& text = e.describe();
        throw PlaybackError(std::wstring(text.begin(), text.end()));
    }
}

std::vector<std::vector<uint8_t>> ReferenceFramesOf(KYV::KYVDecoderEx& engine,
                                                    const std::vector<std::vector<uint8_t>>& samples,
                                                    unsigned long long& frameBytes) {
    Init_decode_info_typeEX info;
    engine.BuildInitDecodeInfo(info, frameBytes);
    KYV::BinaryDecoder decoder;
    if (decoder.Init(&info) < 0) throw std::runtime_error("the reference decoder refused the stream");
    std::vector<std::vector<uint8_t>> out;
    for (const std::vector<uint8_t>& sample : samples) {
        uint8_t* pixels = nullptr;
        if (decoder.Decode(sample.data(), sample.size(), &pixels) < 0 || pixels == nullptr)
            throw std::runtime_error("the reference decoder failed");
        out.emplace_back(pixels, pixels + frameBytes);
    }
    return out;
}

bool SamePixels(const uint8_t* picture, long long stride, int width, int height,
                const std::vector<uint8_t>& decoded, int decodedWidth) {
    int bad = 0, fx = -1, fy = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = picture + y * stride;
        const uint8_t* b = decoded.data() + (size_t(y) * decodedWidth) * 4;
        for (int x = 0; x < width; ++x)
            if (a[4 * x] != b[4 * x] || a[4 * x + 1] != b[4 * x + 1] || a[4 * x + 2] != b[4 * x + 2]) {
                if (bad++ == 0) {
                    fx = x;
                    fy = y;
                    fprintf(stderr, "first diff at %d,%d: %d %d %d vs %d %d %d\n", x, y, a[4 * x],
                            a[4 * x + 1], a[4 * x + 2], b[4 * x], b[4 * x + 1], b[4 * x + 2]);
                }
            }
    }
    if (bad)
        fprintf(stderr, "%d of %d differ (%dx%d, decoded width %d)\n", bad, width * height, width, height,
                decodedWidth);
    (void)fx;
    (void)fy;
    return bad == 0;
}

}  // namespace playertest
