// Plays a video window as the shell does: a shown top-level window is the parent, a listener
// answers notification 4 with GetCurrentPendingFrame and DrawFrame on the window's device context,
// and a loop calls handle_idle_event while the window needs idle events and otherwise dispatches
// messages. The clock may run on virtual time. The window tests and the playback benchmark share it.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "player/VovudivOvavaWindow.h"

namespace playertest {

// Seconds that move only when the test says so. The window's threads read them, and a test's
// window may move them on from its loader.
class VirtualTime : public KYV::IPlayerTimeSource {
public:
    double Now() const override { return seconds.load(); }
    void Advance(double by) { seconds.fetch_add(by); }
    std::atomic<double> seconds{1000.0};
};

// The global identifiers of the statistics the harness reads from the window's list: "Frame lag"
// and "Frame blit time". Stored numbers, which the player's statistic table keeps (the player's
// tests check them against it); named here so that the shell's tests, which share the harness,
// are compiled without the table.
inline constexpr int kFrameLagStatistic = 21;
inline constexpr int kFrameBlitTimeStatistic = 38;

// The video window with its inner state reachable.
class TestVideoWindow : public KYV::VovudivOvavaWindow {
public:
    using VovudivOvavaWindow::audio_opening;
    using VovudivOvavaWindow::side_audio_due;
    using VovudivOvavaWindow::back_buffer_written;
    using VovudivOvavaWindow::cache;
    using VovudivOvavaWindow::cache_picture;
    using VovudivOvavaWindow::clock;
    using VovudivOvavaWindow::clock_clip;
    using VovudivOvavaWindow::clock_sum;
    using VovudivOvavaWindow::content;
    using VovudivOvavaWindow::controls_auto_hide;
    using VovudivOvavaWindow::controls_position;
    using VovudivOvavaWindow::controls_require_mouse_over;
    using VovudivOvavaWindow::current_frame;
    using VovudivOvavaWindow::current_logical_frame;
    using VovudivOvavaWindow::decoder;
    using VovudivOvavaWindow::drawn_controls;
    using VovudivOvavaWindow::drawn_frames;
    using VovudivOvavaWindow::enable_video_frames_loader_thread;
    using VovudivOvavaWindow::error_messages;
    using VovudivOvavaWindow::explicit_decode_fetched_video_frame;
    using VovudivOvavaWindow::decoding;
    using VovudivOvavaWindow::fetched_sample;
    using VovudivOvavaWindow::first_frame_drawn;
    using VovudivOvavaWindow::frame_cache;
    using VovudivOvavaWindow::frame_statistics;
    using VovudivOvavaWindow::input_idle;
    using VovudivOvavaWindow::keep_unscaled_frames;
    using VovudivOvavaWindow::last_blit_time;
    using VovudivOvavaWindow::loader_pictures;
    using VovudivOvavaWindow::loader_running;
    using VovudivOvavaWindow::loader;
    using VovudivOvavaWindow::measured_frame_supply_rate;
    using VovudivOvavaWindow::next_video_frame_to_draw;
    using VovudivOvavaWindow::pending_frame;
    using VovudivOvavaWindow::passes;
    using VovudivOvavaWindow::picture_maker;
    using VovudivOvavaWindow::refill_graphic_area;
    using VovudivOvavaWindow::refilling;
    using VovudivOvavaWindow::reset_clock;
    using VovudivOvavaWindow::seek_to_video_frame;
    using VovudivOvavaWindow::SetVideoFrameCacheSize;
    using VovudivOvavaWindow::shown_frame;
    using VovudivOvavaWindow::single_step_video_frame;
    using VovudivOvavaWindow::slot_growth;
    using VovudivOvavaWindow::statistics;
    using VovudivOvavaWindow::notices;
    using VovudivOvavaWindow::visible_rect;
};

// A window whose loader reads nothing past the first frame until that frame is drawn, however long
// that takes: only a draw lets it go on. For PlaybackHarness::make_window.
inline std::unique_ptr<TestVideoWindow> WindowHeldUntilItsFirstDraw() {
    auto window = std::make_unique<TestVideoWindow>();
    window->loader.SetFirstDrawWait(600.0);
    return window;
}

struct DrawnFrame {
    int frame_number;                 // zero-based
    KYV::MediaSampleDependency type;  // as handed to DrawFrame
    std::vector<uint8_t> pixels;      // the window's client area after the draw (when captured)
    std::vector<uint8_t> picture;     // the picture handed to DrawFrame, without overlays (when kept)
    const uint8_t* source = nullptr;  // the pixels of the picture handed to DrawFrame
    double at = 0.0;                  // the harness's virtual seconds at the draw
};

// An error that a playback turn raised (the window's process_error throws a wide text).
class PlaybackError : public std::runtime_error {
public:
    explicit PlaybackError(const std::wstring& text);
    std::wstring text;
};

class PlaybackHarness : public KYV::Listener {
public:
    PlaybackHarness();
    ~PlaybackHarness() override;

    // Opens the file in a new window, sized to its output size; clock on virtual time unless
    // realTime. Throws what the window's Create or first layout throws.
    void Open(const KYV::DovivozEravereWindowCreationParameters& parameters, bool realTime = false);
    // Opens path with the tests' opening parameters (OpenParameters) as change leaves them, on
    // virtual time; the window.
    using ParametersChange = std::function<void(KYV::DovivozEravereWindowCreationParameters&)>;
    TestVideoWindow& OpenFile(const std::wstring& path, const ParametersChange& change = {});
    void Close();
    TestVideoWindow& Window() { return *window; }

    // One turn of the shell's loop: a waiting message, else an idle turn (advancing virtual time by
    // step; in real time followed by the shell's wait for the window's next turn), else a wait for
    // the next message of at most 10 ms. On virtual time an idle turn that
    // would find the playing clock's next frame not yet decoded first waits (in real time, at most
    // loader_wait_ms) for the loader to bring it, unless time_outruns_loader: virtual time then
    // never runs ahead of a loader that is merely slow, and a run plays the same on a busy machine
    // as on an idle one. A stopped loader is not waited for. Real time never waits.
    void Turn();
    // Turns until done() holds; false after maxTurns or timeoutMs.
    bool RunUntil(const std::function<bool()>& done, long long maxTurns = 2000000,
                  unsigned long timeoutMs = 120000);
    // Waits until the window's side files are read (on a thread of their own) and has the window
    // take their lists in, dispatching its word for that alone: every other message waits for the
    // turns, which go on as they would have. False when the reading did not end within timeoutMs.
    bool TakeInSideLists(unsigned long timeoutMs = 60000);

    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override;

    // The frames drawn from the draw numbered from on (zero-based), a redraw of the frame drawn
    // just before counted once: the pictures shown.
    std::vector<int> ShownSince(size_t from = 0) const;

    // Makes the window that Open opens; a plain TestVideoWindow when empty.
    std::function<std::unique_ptr<TestVideoWindow>()> make_window;
    VirtualTime time;
    double step = 0.0;     // virtual seconds per idle turn
    // Lets virtual time run on while the loader lags, for the tests of underruns and refills.
    bool time_outruns_loader = false;
    unsigned long loader_wait_ms = 30000;
    bool capture = false;        // keep the drawn client area of each frame
    // While capturing, the window's client area as the draws left it (what the screen would show).
    KYV::dibsection screen;
    bool keep_pictures = false;  // keep the picture of each frame drawn, without the overlays
    std::vector<int> notifications;
    std::vector<DrawnFrame> drawn;
    std::map<int, int> counts;  // notifications by code
    std::vector<int> advanced;  // the frame drawn last at each notification 5: the clock's frames
    // Every notification as it came, with since_open's seconds then and, for a 5, the frame drawn
    // last (-1 for none): the times of the draws themselves, not of the loop's next look. The turn
    // that sent it began at turn_began (the loop's wait had ended then).
    struct Notice {
        int code;
        double seconds;
        int frame;
        double turn_began;
    };
    std::vector<Notice> timeline;
    std::vector<int> lags;      // "Frame lag" at each notification 5
    KYV::stopwatch since_open;  // restarted by Open
    double first_draw_seconds = -1.0;
    // The process's working set when Open began and when the first frame was drawn: the bytes
    // the way to the first picture wrote for the first time (less any it gave back).
    unsigned long long open_working_set = 0;
    unsigned long long first_draw_working_set = 0;
    // The blit times (statistic 38) of every draw, summed, and the draws.
    double blit_ms_total = 0.0;
    int blits = 0;
    // In real time, when trace_turns is set, each turn of the loop with what it waited on: the
    // playback benchmark's account of a late frame.
    struct TurnTrace {
        double began = 0.0;         // since_open's seconds
        double ended = 0.0;         // the turn's work done, before the wait for the next
        unsigned int message = 0;   // the message dispatched; 0 for an idle turn
        double peek_ms = 0.0;       // the look for a message that began it (Wine may flush the
                                    // window's picture to the display and read its events there)
        double lock_wait_ms = 0.0;  // for the player's locks that another thread held
        int lock_waits = 0;
        double draw_ms = 0.0;       // the listener's draws of due frames
        double blit_ms = 0.0;       // of which the window's blits (statistic 38)
        double hand_out_ms = 0.0;   // the window's hand-out of the frames drawn (GetFrameToDraw)
        // The time the thread stood ready to run while others had the processors (under Wine,
        // the system's own account of the thread; 0 where it cannot be read), during the turn's
        // work and during the wait after it.
        double run_delay_ms = 0.0;
        double wait_run_delay_ms = 0.0;
        double wait_asked_ms = -1.0;  // the wait for the next turn the window asked for (-1: none)
        double wait_ms = 0.0;         // and the time it took
    };
    bool trace_turns = false;
    std::vector<TurnTrace> turn_traces;

private:
    // Whether the playing window would find its cache empty while the loader is still at work.
    bool ClockWouldOutrunLoader();
    void WaitForLoader();

    std::unique_ptr<TestVideoWindow> window;
    double turn_began = 0.0;  // since_open's seconds when the current turn began
    bool real_time = false;
};

// The seconds the calling thread has stood ready to run while other threads had the processors,
// since it began: the Linux scheduler's own account of the thread (its schedstat), read through
// Wine's mapping of the root; negative where it cannot be read (not under Wine on Linux).
double ThreadRunDelaySeconds();

// The bytes of the process's working set (0 when the system does not say).
unsigned long long WorkingSetBytes();

// Whether notifications read as playback: Play's 1, then refills (6, with 4 for redraws) each
// ended by 7, and between them one 4 and 5 per frame; frames pairs in all; then, when the clip
// does not loop, only 3. endless: the sequence may stop anywhere after the frames.
bool WellFormedPlay(const std::vector<int>& notifications, int frames, bool endless);
std::string Joined(const std::vector<int>& notifications);

// Every frame of the file decoded by one fractal decoder on this thread, initialised like the
// window's engine: 32-bit pixels at the decoded size.
std::vector<std::vector<uint8_t>> ReferenceFrames(KYV::KYVDecoderEx& engine,
                                                  const std::vector<std::vector<uint8_t>>& samples,
                                                  unsigned long long& frameBytes);

// Whether the picture's width x height pixels (B, G, R; top-down rows of stride bytes) equal the
// decoded frame's top-left pixels (rows of decodedWidth 32-bit pixels).
bool SamePixels(const uint8_t* picture, long long stride, int width, int height,
                const std::vector<uint8_t>& decoded, int decodedWidth);

}  // namespace playertest
