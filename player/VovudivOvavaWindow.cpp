// The video window's construction, opening, destruction, layout of the frame cache on a new size,
// zoom changes and window messages.
#include "player/VovudivOvavaWindow.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>

#include "common/kyv_drawing.h"
#include "common/kyv_filelib.h"
#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "player/OpeningStepSeam.h"
#include "player/PlayerEngineSlots.h"
#include "player/WindowStatistics.h"
#include "ui/kyv_key_state.h"

namespace KYV {

namespace {

constexpr int kPlaceholderCell = 64;
constexpr int kControlRectangles = 9;
// Synchronous fetches during a resize wrap to the clip's start.
constexpr bool kWrapAround = true;
// WM_KEYDOWN's lParam: the key was already down before this message (an auto-repeat).
constexpr long long kKeyWasDownBit = 1LL << 30;

}  // namespace

VovudivOvavaWindow::VovudivOvavaWindow() {
    idle_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (idle_wake == nullptr) KYV_THROW(null_pointer_exception, L"Creation of idle wake event failed");
    drawn_controls.clear_tracking();
    drawn_controls.rectangles.assign(kControlRectangles, RECT{-1, -1, -1, -1});
    // The loader and the engine poll at 1 ms; without this a Windows sleep of 1 ms lasts a whole
    // timer tick (15.6 ms), a quarter of a frame at 60 fps.
    timer_period_set = timeBeginPeriod(1) == TIMERR_NOERROR;
}

VovudivOvavaWindow::~VovudivOvavaWindow() {
    enable_video_frames_loader_thread(false);
    after_first_frame_listener.store(nullptr, std::memory_order_release);
    audio_opening.reset();  // waits for it, and disposes of a side audio never taken
    dispose_audio_system();
    statistics->CloseLog();
    fetched_sample.reset();
    if (timer_period_set) timeEndPeriod(1);
    CloseHandle(idle_wake);  // the loader that sets it has ended
}

void VovudivOvavaWindow::Create(const DovivozEravereWindowCreationParameters& parameters) {
    DovivozEravereWindow::Create(parameters);
    if (content.video.stream->GetNumberOfSamples() == 1) KYV_THROW(video_is_image, L"");

    loop_playback = parameters.loop;
    output_to_console = parameters.output_to_console;
    cache.SetBudgetMB(static_cast<int>(std::min<unsigned int>(parameters.cache_size_mb, 0x7FFFFFFF)));

    set_player_frame_rate_from(parameters.frame_rate);
    string suffix;
    suffix.format(L" (%.2f fps)", player_frame_rate);
    m_title += suffix;
    if (m_hWnd != nullptr) SetWindowTextW(m_hWnd, m_title.c_str());
    after_first_frame_listener.store(m_hWnd, std::memory_order_release);

    create_video_frame_type_bitmaps();
    // The side audio is made once the first frame is on screen, and taken once made, or when the
    // clock first starts it (take_side_audio).
    side_audio_due = true;

    // The side files go on being read beside the first picture's making; the window takes them
    // in once read (take_side_lists).
    start_side_file_reading();
    cache.ChargeOpening(cache_picture(), VideoFrameWidth(), VideoFrameHeight());
    chains.Restart(content.start_decodable);
    check_side_audio();
    frame_statistics.Reset(static_cast<size_t>(NumberOfVideoFrames()));
    publish_playback_statistics();
    if (parameters.log_statistics) statistics->OpenLog(content.file_spec);
    playback_ready = true;
}

void VovudivOvavaWindow::read_opened_clip(const DovivozEravereWindowCreationParameters& parameters) {
    // A single frame is a still image: the still-image window reads it.
    if (OpenedStreamHoldsOneFrame()) return;
    // The move to the clip's start reads (a Matroska walk over the clusters of a file without
    // cues, the frames before the first key frame): with the rest of the opening's reading.
    OpeningStepBegins(OpeningStep::kClipStart);
    content.Init(parameters.start_time, parameters.end_time, parameters.loop);
}

void VovudivOvavaWindow::set_player_frame_rate_from(double requested) {
    double rate =
        requested != 0.0 ? requested : content.video.stream->GetNumberOfSamplesPerSecond().AsDouble();
    const int nearest = KYV::round(rate);
    if (std::fabs(nearest - rate) <= 1e-6) rate = nearest;
    player_frame_rate = rate;
}

void VovudivOvavaWindow::publish_playback_statistics() {
    using R = DovivozEravereStatRecorder;
    record(R::kFrameRate, player_frame_rate);
    record(R::kFrameBudgetedTime, 1000.0 / player_frame_rate);
    frames_told = NumberOfVideoFrames();
    record(R::kFrames, frames_told);
    record(R::kDuration, content.video.stream->GetDuration().TotalSeconds());
    record(R::kFrameBlitTime, 0.0);
    record(R::kFrameTotalTime, 0.0);
    const VELOMAVideoMediaStream& stream = *content.video.stream;
    const double raw =
        static_cast<double>(static_cast<uint32_t>(stream.GetPixelWidth() * stream.GetPixelHeight())) * 3.0 *
        NumberOfVideoFrames();
    const double size = static_cast<double>(content.file_size);
    if (size > 0 && raw > 0) {
        record(R::kStreamCompressionRatio, raw / size);
        record(R::kStreamCompressionPercentage, size / raw * 100.0);
        record(R::kZoomedStreamCompressionRatio, 4.0 * raw / size);
        record(R::kZoomedStreamCompressionPercentage, size / (4.0 * raw) * 100.0);
    }
}

void VovudivOvavaWindow::tell_early_end() {
    frames_told = NumberOfVideoFrames();
    record(DovivozEravereStatRecorder::kFrames, frames_told);
    // The text is the loader's until ended_early is seen set.
    if (!content.ended_early.load(std::memory_order_acquire) || content.early_end_text.empty()) return;
    string text;
    text.format(L"The file ends early, after frame %d", frames_told);
    ShowTemporaryText(text, kNoticeSeconds);
}

void VovudivOvavaWindow::record(int id, double value) { statistics->Record(id, value); }

const string& VovudivOvavaWindow::StatisticsLogPath() const { return statistics->LogPath(); }

void VovudivOvavaWindow::SetTimeSource(const IPlayerTimeSource* source) {
    input_idle.SetSource(source);  // the controls hide on the same time
    clock.SetTimeSource(source);
    play_stopwatch.SetSource(source);
    audio_gate_stopwatch.SetSource(source);
    animation_clock.SetSource(source);
    notices.SetTimeSource(source);
}

// ---- Frame cache ----

FrameCache::Picture VovudivOvavaWindow::cache_picture() const {
    return FrameCache::Picture{NativeVideoFrameWidth(), NativeVideoFrameHeight(), keep_unscaled_frames,
                               NumberOfVideoFrames()};
}

// ---- Layout on a new size ----

void VovudivOvavaWindow::make_placeholder_frame(int width, int height) {
    dibsection& picture = current_frame.frame;
    picture.create32(width, height);
    current_frame.frame_number = -1;
    if (!picture.exists()) return;
    clear(picture.dc(), RGB(0, 0, 0));
    int counter = 0;
    for (int y = 0; y < height; y += kPlaceholderCell) {
        for (int x = 0; x < width; x += kPlaceholderCell) {
            if (counter % 2 == 0) PatBlt(picture.dc(), x, y, kPlaceholderCell, kPlaceholderCell, WHITENESS);
            ++counter;
        }
        ++counter;
    }
}

void VovudivOvavaWindow::resized(int width, int height) {
    if (!playback_ready) return;
    {
        // The frame on screen was of the old size: the next one drawn is of the new layout.
        resource_lock lock(frame_cache.Mutex());
        shown_frame().frame_number = -1;
    }
    if (double_buffered) {
        if (!m_dib.exists())
            m_dib.create32(width, height, kDefaultFontName, kDefaultFontSize, kDefaultFontBold);
        else
            m_dib.create32(width, height, kDefaultFontName, KYV::round(StatisticsFontSize()), [&] {
                string face;
                int size = 0;
                bool bold = false;
                m_dib.get_font(face, size, bold);
                return bold;
            }());
    }
    const bool restart = loader_running() || first_resize;
    const bool firstLayout = first_resize;
    first_resize = false;
    enable_video_frames_loader_thread(false);
    {
        resource_lock lock(frame_cache.Mutex());
        let_go_cached_kept_frames();
    }
    if (decoder != nullptr) decoder->Flush();
    // Frames of another size cost another copy: the loader measures its rate anew.
    supply.Reset();

    int frames = cache.LayoutFrames(cache_picture(), width, height);
    if (decoder != nullptr) {
        // Slots the engine has beyond its own (a zoom's new engine starts with them) hold their
        // part of the budget.
        const unsigned long long lent = engine_lent_bytes(*decoder, decoder->GetNumberOfSlots());
        frames = std::min(frames, cache.FramesBeside(NumberOfVideoFrames(), lent));
    }
    SetVideoFrameCacheSize(frames);
    write_drawing_pictures(width, height, !first_frame_into_cache());
    if (first_frame_into_cache()) {
        // Nothing drawn yet: the first frame is decoded straight into the cache, and the window's
        // own picture is made only when a pause, a step or a save needs it, so the way to the
        // first picture writes no second copy of it.
        current_frame.frame.destroy();
        current_frame.unscaled_frame.destroy();
        current_frame.frame_number = -1;
    } else {
        make_placeholder_frame(width, height);
    }
    try {
        cache.Allocate(cache_picture(), width, height);
        // The emptied ring's first slot, into which the layout decodes its first frame.
        if (first_frame_into_cache()) frame_cache[0].frame.create32(width, height);
    } catch (const char* text) {
        // Out of memory for the slots: the window shows the error instead of playing a broken ring.
        set_fatal_error(kPlayerThread, string(text));
        return;
    }

    const bool wasRefilling = refilling;
    refilling = false;
    empty_video_frames_cache();
    // The content is positioned again: the end the loader found may lie ahead once more.
    passes.SetReachedEnd(false);
    RelationshipToParentHasChanged();
    reposition_after_layout(paused, width, height);
    // The opened window's first frame is drawn before the loader starts on the frames after it.
    if (firstLayout) first_frame_drawn.store(false, std::memory_order_release);
    if (restart) enable_video_frames_loader_thread(true);
    // Playing, the emptied cache refills before the clock goes on.
    refilling = wasRefilling || (!paused && restart);
}

void VovudivOvavaWindow::write_drawing_pictures(int width, int height, bool copiedInto) {
    // Memory written for the first time costs a page fault per 4 KiB, and on some machines (a
    // virtual one that hands its free memory back to its host) far more than the write: 8 MB take
    // tens of milliseconds, longer while other threads fault in pages of their own. So the way to
    // a layout's first picture writes only the pictures that picture needs. A first frame decoded
    // into the cache is drawn from its own picture, which goes from the cache's slot to the screen
    // (GetCurrentPendingFrame): no picture is written for a copy of it, and it is drawn straight
    // to the window, without the back buffer. When the frame is copied for its draw, the picture
    // it is copied into is written now, before the loader and the engine's workers start on pages
    // of theirs. The back buffer and the other picture the shell draws from are first needed by
    // the draws after, so the first frame does not wait for them: the idle turn writes them once
    // that frame is on screen (write_pictures_after_first_frame). The contents are drawn anew
    // before they are shown.
    resource_lock lock(frame_cache.Mutex());
    back_buffer_written = false;
    pictures_after_first_frame_due = true;
    PreparedVideoSample& first = pending_frame();
    if (!copiedInto) {
        // Of a layout before: the first draw takes the frame's own picture in its place.
        first.frame.destroy();
        first.unscaled_frame.destroy();
        return;
    }
    try {
        first.frame.create32(width, height);
    } catch (const char*) {
        return;  // no memory for it now: the first draw tries again
    }
    if (first.frame.exists()) clear(first.frame.dc(), RGB(0, 0, 0));
}

void VovudivOvavaWindow::after_first_frame_work() {
    // The loader waiting for the layout's first frame goes on once it is on screen, before the
    // pictures below are written: they are the UI thread's, and the loader's work runs beside.
    if (!first_frame_drawn.load(std::memory_order_acquire)) {
        bool drawn = false;
        {
            resource_lock lock(frame_cache.Mutex());
            drawn = frame_on_screen();
        }
        if (drawn && !first_frame_drawn.exchange(true, std::memory_order_acq_rel)) frame_cache.Wake();
    }
    write_pictures_after_first_frame();
    // Once the first frame is on screen, and the turn that drew it over, the side audio is made,
    // and taken when it is made: this does not wait for it (the clock's start does).
    if (!pictures_after_first_frame_due && !first_resize) start_due_side_audio();
    if (!pictures_after_first_frame_due && audio_opening && audio_opening->Made()) take_side_audio();
}

void VovudivOvavaWindow::ask_for_after_first_frame_work() {
    if (after_first_frame_asked || m_hWnd == nullptr) return;
    if (!pictures_after_first_frame_due && !audio_opening && !side_audio_due &&
        first_frame_drawn.load(std::memory_order_acquire))
        return;
    after_first_frame_asked = PostMessageW(m_hWnd, kAfterFirstFrameMessage, 0, 0) != FALSE;
}

void VovudivOvavaWindow::write_pictures_after_first_frame() {
    if (!pictures_after_first_frame_due) return;
    int width = 0, height = 0;
    {
        resource_lock lock(frame_cache.Mutex());
        if (!frame_on_screen()) return;
        pictures_after_first_frame_due = false;
        // A loader that runs copies them as it starts (after feeding the frame after them, see
        // LoaderPasses::FeedBesideKept): copied here, a large frame would hold the cache's lock for a
        // good part of a second while the loader, and the clock waiting for it, stand.
        if (!loader.Running()) write_kept_pictures();
        // Playing, pictures of the frame's size change places between the cache and the screen as
        // the clock draws (hand_over_tail): one the screen lacks leaves the cache a slot without
        // one, whose picture the maker writes for the loader. Written here, a large frame's would
        // keep the UI thread, and with it the clock's start, for a good part of a second. Paused,
        // the draws copy the window's own frame into it.
        // A draw of another frame since may have written the spare already; else it is missing or
        // of the size before the layout.
        const dibsection& shown = shown_frame().frame;
        const dibsection& spare = pending_frame().frame;
        if ((paused || !pictures_circulate()) &&
            !(spare.exists() && spare.width() == shown.width() && spare.height() == shown.height())) {
            width = shown.width();
            height = shown.height();
        }
    }
    // The back buffer and the spare are written outside the cache's lock: a picture of a large
    // window or frame written for the first time takes a good part of a second, and the loader
    // takes the lock for every frame it caches while the clock waits for its lead. Only the UI
    // thread uses the back buffer and changes which picture is the spare.
    if (double_buffered && m_dib.exists()) {
        write_black_picture(m_dib);
        back_buffer_written = true;
    }
    if (width == 0 || height == 0) return;
    dibsection made;
    try {
        made.create32(width, height);
    } catch (const char*) {
        return;  // no memory for it now: the draw that needs it tries again
    }
    if (!made.exists()) return;
    write_black_picture(made);
    resource_lock lock(frame_cache.Mutex());
    dibsection& spare = pending_frame().frame;
    if (spare.exists() && spare.width() == width && spare.height() == height) return;
    spare.swap(made);
}

void VovudivOvavaWindow::write_black_picture(dibsection& picture) { clear(picture.dc(), RGB(0, 0, 0)); }

bool VovudivOvavaWindow::first_frame_into_cache() const {
    return current_logical_frame == 0 && frame_cache.Size() >= 2 && content.video.reader != nullptr &&
           decoder != nullptr;
}

void VovudivOvavaWindow::reposition_after_layout(bool wasPaused, int width, int height) {
    if (content.video.reader == nullptr || decoder == nullptr) return;
    // The frame on screen is decoded again at the new size, from a little before it, playing or
    // paused: frames are placed at the native rate, whatever rate the player plays them at, and
    // the content lands on a key frame at or before the position. The loader goes on from the
    // frame after it.
    const double sampleSeconds = content.video.stream->GetSampleDuration().TotalSeconds();
    Time position;
    position.SetTotalSeconds(std::max(
        0.0, CurrentNormalizedPosition() * content.GetVideoStreamDuration().TotalSeconds() - sampleSeconds));
    bool positioned = fetch_from_key_frame(position);
    // Nothing drawn yet, the frame decoded opens the cache, and the loader goes on from the next
    // one, so the clip's first frame is played like every other; it is decoded into the cache's
    // first slot, whose picture the layout made.
    const bool intoCache = first_frame_into_cache();
    PreparedVideoSample& target = intoCache ? frame_cache.NewestFrame() : current_frame;
    bool decoded = false;
    // The frame on screen was shown once; frames on the way that cannot be shown are passed over,
    // and so, opening, is a first frame that cannot be: the first one after it that can opens the
    // clip. One pass over the clip at most: a clip with nothing to show opens on the placeholder.
    for (int fetched = 0, frames = std::max(NumberOfVideoFrames(), 1); fetched <= frames; ++fetched) {
        if (!positioned) decoding.Fetch(kWrapAround);
        positioned = false;
        decoded = decoding.DecodeOrPass(false, target);
        if (decoded && static_cast<long long>(fetched_sample->GetNumber()) >= current_logical_frame) break;
    }
    const int number = static_cast<int>(fetched_sample->GetNumber());
    fetched_sample.reset();
    if (intoCache) {
        // The clock stays before the first frame. With nothing that can be shown the cache opens
        // with the placeholder in its place.
        if (decoded) {
            current_frame.frame_number = target.frame_number;
            current_frame.frame_type = target.frame_type;
        } else {
            make_placeholder_frame(width, height);
            target << current_frame;
        }
        frame_cache.MoveHead(1);
        reset_clock(0);
    } else {
        reset_clock(number);
        if (!wasPaused) {
            // Playing, the picture of the frame on screen at the new size is what the refill
            // redraws until the clock draws the next frame.
            resource_lock lock(frame_cache.Mutex());
            copy_prepared(current_frame, shown_frame());
        }
    }
    NotifyListeners(PlayerNotification::kRedraw, this);
}

// ---- Zoom ----

void VovudivOvavaWindow::SetCurrentZoomScale(double scale) {
    if (scale == CurrentZoomScale()) return;
    enable_video_frames_loader_thread(false);
    KYVDecoderEx* engine = nullptr;
    try {
        engine = new_engine_at_zoom(scale);
    } catch (...) {
        // The old engine still decodes at the old zoom: playback goes on as before.
        enable_video_frames_loader_thread(true);
        throw;
    }
    delete decoder;
    decoder = engine;
    supply.Reset();
    // The in-flight frames went with the old engine: the layout positions the content again.
    fit_window_to_frame();
    // The new engine gets the slots the old one had grown to, written by the maker as it runs.
    enable_video_frames_loader_thread(true);
}

// ---- Messages ----

bool VovudivOvavaWindow::handle_window_event(unsigned int message, unsigned long long wParam,
                                             long long lParam, long long& result) {
    if (DovivozEravereWindow::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case kAfterFirstFrameMessage:
            after_first_frame_asked = false;
            after_first_frame_work();
            result = 0;
            return true;
        case WM_DESTROY:
            after_first_frame_listener.store(nullptr, std::memory_order_release);
            return false;
        case WM_KEYDOWN: {
            // A press counts once whenever it is handled: a key pressed and let go quickly is up
            // by the time a busy window reads its message. Its repeats count only while the key is
            // still down, so the repeats that queued up behind a slow step end with the release.
            const int key = static_cast<int>(wParam);
            const int repeats = LOWORD(lParam);
            const bool wasDown = (lParam & kKeyWasDownBit) != 0;
            for (int i = 0; i < repeats; ++i)
                if ((i == 0 && !wasDown) || IsToolkitKeyDown(key)) handle_keydown_event(key, result);
            result = 0;
            return true;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && GetCapture() == m_hWnd) ReleaseCapture();
            return false;
        case WM_CAPTURECHANGED: {
            HWND now = reinterpret_cast<HWND>(lParam);
            if (now != nullptr && now != m_hWnd) drawn_controls.clear_tracking();
            return false;
        }
        default:
            return false;
    }
}

}  // namespace KYV
