// Putting a prepared frame on the screen: the frame the shell is to draw, the composition of the
// picture with its overlays in the back buffer, the statistics overlay with its values and CSV
// row, the refill animation and the frame-type letter tiles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/kyv_drawing.h"
#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "media/KYVDecoderEx.h"
#include "player/ExceptionText.h"
#include "player/VovudivOvavaWindow.h"
#include "player/WindowStatistics.h"

namespace KYV {

namespace {

constexpr int kStatisticsMargin = 10;
constexpr int kControlsBand = 50;
constexpr int kThreadingWindow = 10;
constexpr double kMebibyte = 1048576.0;

// The pixels of a frame kept in the engine are laid out as the picture they belong to (the window
// keeps only such frames); one that holds fewer bytes than the picture is of another layout, and
// nothing is read of it.
bool fits(IMediaSample& decoded, const dibsection& picture) {
    const unsigned long long bytes = static_cast<unsigned long long>(picture.rowbytes()) * picture.height();
    return picture.exists() && decoded.GetData() != nullptr && decoded.GetDataSize() >= bytes;
}

// Writes to with the kept pixels; false when they do not fit it.
bool copy_kept(const KeptDecodedFrame& kept, dibsection& to) {
    bool copied = false;
    kept.Read([&](IMediaSample& decoded) {
        if (!fits(decoded, to)) return;
        std::memcpy(to.pixel_addr(), decoded.GetData(), static_cast<size_t>(to.rowbytes()) * to.height());
        copied = true;
    });
    return copied;
}

// Writes to with from's pixels: kept's (from's, while its picture is not yet written with them).
void copy_picture(const dibsection& from, const KeptDecodedFrame* kept, dibsection& to) {
    if (kept == nullptr || !copy_kept(*kept, to)) to << from;
}

// Puts the kept pixels of picture on dc at (0, 0), as BitBlt would put picture once written.
void put_kept(HDC dc, const KeptDecodedFrame& kept, const dibsection& picture) {
    kept.Read([&](IMediaSample& decoded) {
        if (!fits(decoded, picture)) return;
        StretchDIBits(dc, 0, 0, picture.width(), picture.height(), 0, 0, picture.width(), picture.height(),
                      decoded.GetData(), static_cast<BITMAPINFO*>(picture), DIB_RGB_COLORS, SRCCOPY);
    });
}

double value_of(const NumericalStatistic* statistic) {
    try {
        return statistic != nullptr ? static_cast<double>(*statistic) : 0.0;
    } catch (const exception&) {
        return 0.0;
    }
}

}  // namespace

// ---- What the shell draws ----

bool VovudivOvavaWindow::frame_on_screen() const {
    const PreparedVideoSample& shown = shown_frame();
    return shown.frame.exists() && shown.frame_number >= 0;
}

bool VovudivOvavaWindow::shown_frame_is_current() const {
    return frame_on_screen() && shown_frame().frame_number + 1 == current_logical_frame;
}

void VovudivOvavaWindow::copy_prepared(const PreparedVideoSample& from, PreparedVideoSample& to) const {
    copy_prepared(from, from.kept.get(), to);
}

void VovudivOvavaWindow::copy_prepared(const PreparedVideoSample& from, const KeptDecodedFrame* kept,
                                       PreparedVideoSample& to) const {
    to.frame.create32(from.frame.width(), from.frame.height());
    copy_picture(from.frame, kept, to.frame);
    to.kept.reset();  // written: its own pixels now
    to.frame_number = from.frame_number;
    to.frame_type = from.frame_type;
    if (frame_cache.KeepsUnscaled() && from.unscaled_frame.exists()) {
        to.unscaled_frame.create32(from.unscaled_frame.width(), from.unscaled_frame.height());
        to.unscaled_frame << from.unscaled_frame;
    } else {
        to.unscaled_frame.destroy();
    }
}

void VovudivOvavaWindow::make_current(const PreparedVideoSample& from) {
    if (&from == &current_frame || !from.frame.exists()) return;
    copy_prepared(from, current_frame);
}

bool VovudivOvavaWindow::copy_current_picture() {
    if (current_frame.frame.exists()) return true;
    resource_lock lock(frame_cache.Mutex());
    const int number = current_frame.frame_number;
    const PreparedVideoSample* same = nullptr;
    if (frame_on_screen() && shown_frame().frame_number == number)
        same = &shown_frame();
    else if (NumberOfVideoFramesCached() > 0 && frame_cache.OldestFrame().frame_number == number)
        same = &tail_picture();
    if (same == nullptr || !same->frame.exists()) return false;
    copy_prepared(*same, current_frame);
    return true;
}

void VovudivOvavaWindow::make_current_picture() {
    if (copy_current_picture()) return;
    const int number = current_frame.frame_number;
    // The layout's size: that of the cache's pictures.
    const bool slots = !frame_cache.IsEmpty() && frame_cache[0].frame.exists();
    const MediaSampleDependency type = current_frame.frame_type;
    make_placeholder_frame(slots ? frame_cache[0].frame.width() : width(),
                           slots ? frame_cache[0].frame.height() : height());
    current_frame.frame_number = number;
    current_frame.frame_type = type;
}

const PreparedVideoSample* VovudivOvavaWindow::GetCurrentPendingFrame(dibsection** picture) {
    return frame_handed_out(picture, true);
}

const PreparedVideoSample* VovudivOvavaWindow::GetFrameToDraw(dibsection** picture) {
    return frame_handed_out(picture, false);
}

void VovudivOvavaWindow::copy_for_draw(const PreparedVideoSample& from, const KeptDecodedFrame* kept,
                                       PreparedVideoSample& to) {
    copy_prepared(from, kept, to);
}

const PreparedVideoSample* VovudivOvavaWindow::frame_handed_out(dibsection** picture, bool written) {
    // The picture is copied after the cache's mutex is let go: a frame of 1920 x 1088 is 8 MB, and
    // a loader waiting the while to publish or to take a retired frame's picture would hold up the
    // frames behind it. Only the UI thread writes the pictures drawn and retires the cache's
    // frames, and the loader writes no cached frame's picture, so what the copy reads and writes
    // stays as it is once the mutex is let go; the pixels still kept in the engine are read
    // through a hold of their own, as the loader's start may write them into the frame's picture
    // and let them go meanwhile.
    const PreparedVideoSample* copied = nullptr;
    std::shared_ptr<KeptDecodedFrame> copiedKept;
    std::shared_ptr<KeptDecodedFrame> toWrite;
    PreparedVideoSample* handedOut = nullptr;
    {
        resource_lock lock(frame_cache.Mutex());
        handedOut = frame_to_hand_out(copied, copiedKept);
        if (handedOut == nullptr) return nullptr;
        // Taken here, the loader's start finds nothing of it to write.
        if (written) toWrite = std::move(handedOut->kept);
    }
    if (copied != nullptr) copy_for_draw(*copied, copiedKept.get(), *handedOut);
    // A picture of another layout than the frame's (none should be) is left as it was.
    if (toWrite) copy_kept(*toWrite, handedOut->frame);
    if (picture != nullptr) *picture = &handedOut->frame;
    return handedOut;
}

PreparedVideoSample* VovudivOvavaWindow::frame_to_hand_out(const PreparedVideoSample*& copied,
                                                           std::shared_ptr<KeptDecodedFrame>& copiedKept) {
    const bool cached = NumberOfVideoFramesCached() > 0;
    // Paused, the window's own frame is the one to show: a refill after a pause or a paused seek
    // fills the cache from the frame after it, and those frames wait for playback. Playing, the
    // cache's oldest frame is drawn only when the clock has announced it due; every other draw or
    // read (a repaint, the redraws of a refill or of the controls, the magnifier) gets the frame on
    // screen, also while a jump waits for the clock to draw its target. Nothing on screen yet (a
    // fresh layout), the oldest cached frame is shown, and it stays at the tail.
    PreparedVideoSample* source = &current_frame;
    if (paused && current_frame.frame.exists())
        source = &current_frame;
    else if (drawing_due && cached)
        source = &frame_cache.OldestFrame();
    else if (frame_on_screen())
        source = &shown_frame();
    else if (cached)
        source = &frame_cache.OldestFrame();
    if (source == &frame_cache.OldestFrame()) source = &tail_picture();
    if (!source->frame.exists()) return nullptr;
    PreparedVideoSample& handed = source == &shown_frame() ? shown_frame() : pending_frame();
    if (source == &frame_cache.OldestFrame() && !frame_on_screen() && !drawing_due && !handed.frame.exists()) {
        // A layout's first frame, decoded into the cache, with nothing on screen: its own picture
        // goes to the screen, and the way to the first picture writes no copy of it. The tail keeps
        // the frame's number; its picture is found among the pictures drawn (tail_picture) until
        // the tail moves on.
        // A frame kept in the engine goes along, and is drawn from there (DrawFrame).
        handed.swap_pictures(*source);
        handed.frame_number = source->frame_number;
        handed.frame_type = source->frame_type;
    } else if (drawing_due && source == &frame_cache.OldestFrame() && pictures_exchangeable(*source, handed)) {
        // The frame due goes to the screen in the slot's own picture, as the first one does: a copy
        // of 8 MB a frame on the UI thread, whose pages the decoding workers and the loader's copies
        // contend for meanwhile, made its turns late while the cache filled.
        hand_over_tail(*source, handed);
    } else if (source != &handed) {
        // The picture written over may be the only one of its frame, whose slot gave it to the
        // screen: it goes back there first, and the copy makes the drawn one a picture of its own.
        return_picture_home(handed, handed.frame_number);
        // Written by the copy: its own pixels then.
        handed.kept.reset();
        copied = source;
        copiedKept = source->kept;
    }
    return &handed;
}

bool VovudivOvavaWindow::pictures_exchangeable(const PreparedVideoSample& slot,
                                               const PreparedVideoSample& drawn) const {
    // Pictures of one layout only, and none written with pixels still kept in the engine: those
    // are read through their hold when copied.
    if (!slot.frame.exists() || slot.kept || drawn.kept) return false;
    if (!drawn.frame.exists()) return true;
    const dibsection& a = slot.frame;
    const dibsection& b = drawn.frame;
    if (a.width() != b.width() || a.height() != b.height() || a.colbytes() != b.colbytes()) return false;
    const bool unscaledA = slot.unscaled_frame.exists(), unscaledB = drawn.unscaled_frame.exists();
    if (unscaledA != unscaledB) return false;
    return !unscaledA || (slot.unscaled_frame.width() == drawn.unscaled_frame.width() &&
                          slot.unscaled_frame.height() == drawn.unscaled_frame.height());
}

void VovudivOvavaWindow::hand_over_tail(PreparedVideoSample& tail, PreparedVideoSample& handed) {
    // Caller holds the cache mutex. The tail's picture goes to the pictures drawn, and the slot is
    // left without one: its frame is found among them (slot_picture) while it is on screen or the
    // one before it, for a step back. The picture the drawn one gave up held the frame drawn
    // before that, whose slot gave it to the screen the same way: it goes back there while that
    // slot still has that frame and no picture, else it waits as a spare, which the loader takes
    // before it would want a new picture. So no picture is made or let go, and none is copied.
    const int previous = handed.frame_number;
    handed.swap_pictures(tail);
    handed.frame_number = tail.frame_number;
    handed.frame_type = tail.frame_type;
    if (!tail.frame.exists()) return;
    auto given = std::make_unique<PreparedVideoSample>();
    given->swap_pictures(tail);
    if (return_picture_home(*given, previous)) return;
    // One spare at most from here: the loader takes them before anything else's pictures only
    // when no retired frame has one, and more would only hold memory.
    if (frame_cache.HasSpare()) return;
    if (frame_cache.AddSpare(std::move(given))) frame_cache.Wake();
}

bool VovudivOvavaWindow::return_picture_home(PreparedVideoSample& from, int number) {
    // Caller holds the cache mutex. Pixels still kept in the engine never go to a slot unwritten.
    if (number < 0 || !from.frame.exists() || from.kept) return false;
    const int size = frame_cache.Size();
    const int free = size - NumberOfVideoFramesCached();
    // The free slots, from the one behind the tail back to the head.
    for (int back = 1; back <= free; ++back) {
        PreparedVideoSample& slot = frame_cache[(frame_cache.Tail() + size - back) % size];
        if (slot.frame_number != number || slot.frame.exists()) continue;
        slot.swap_pictures(from);
        return true;
    }
    return false;
}

PreparedVideoSample& VovudivOvavaWindow::slot_picture(int slot) {
    PreparedVideoSample& held = frame_cache[slot];
    if (held.frame.exists() || held.frame_number < 0) return held;
    for (PreparedVideoSample& drawn : drawn_frames)
        if (drawn.frame.exists() && drawn.frame_number == held.frame_number) return drawn;
    return held;
}

PreparedVideoSample& VovudivOvavaWindow::tail_picture() { return slot_picture(frame_cache.Tail()); }

void VovudivOvavaWindow::record_shown(const PreparedVideoSample& sample) {
    resource_lock lock(frame_cache.Mutex());
    if (&sample == &shown_frame()) return;
    if (&sample != &pending_frame()) {
        return_picture_home(pending_frame(), pending_frame().frame_number);
        copy_prepared(sample, pending_frame());
    }
    shown_index = 1 - shown_index;
}

void VovudivOvavaWindow::write_kept_picture(PreparedVideoSample& sample) {
    if (!sample.kept) return;
    const std::shared_ptr<KeptDecodedFrame> kept = std::move(sample.kept);
    // A picture of another layout than the frame's (none should be) is left as it was.
    copy_kept(*kept, sample.frame);
}

void VovudivOvavaWindow::write_kept_pictures() {
    for (PreparedVideoSample& drawn : drawn_frames) write_kept_picture(drawn);
    write_kept_picture(current_frame);
    for (int i = 0; i < frame_cache.Size(); ++i) write_kept_picture(frame_cache[i]);
}

void VovudivOvavaWindow::let_go_cached_kept_frames() {
    for (int i = 0; i < frame_cache.Size(); ++i) frame_cache[i].kept.reset();
}

bool VovudivOvavaWindow::GetLastDrawnFrame(dibsection& to) {
    resource_lock lock(frame_cache.Mutex());
    if (!frame_on_screen()) return false;
    const dibsection& shown = shown_frame().frame;
    to.create32(shown.width(), shown.height());
    copy_picture(shown, shown_frame().kept.get(), to);
    return true;
}

bool VovudivOvavaWindow::GetLastDrawnUnscaledFrame(dibsection& to) {
    resource_lock lock(frame_cache.Mutex());
    if (!frame_on_screen() || !frame_cache.KeepsUnscaled()) return false;
    return copy_shown(shown_frame().unscaled_frame, to);
}

void VovudivOvavaWindow::DrawFrame(HDC dc, const PreparedVideoSample* sample, const dibsection& picture) {
    if (sample == nullptr) return;
    // A redraw of the frame on screen leaves the current frame where it is: a jump while playing
    // moves it on before the clock draws the target.
    if (sample != &shown_frame()) current_logical_frame = sample->frame_number + 1;
    tell_damage(sample->frame_number + 1);
    // The frame due is drawn: a read later in the same notification (the magnifier's) is one of
    // the frame on screen.
    drawing_due = false;
    record_shown(*sample);
    std::shared_ptr<KeptDecodedFrame> kept;
    if (&picture == &sample->frame) {
        // The loader's start writes pixels kept in the engine into their picture and lets them go:
        // the draw holds them while it puts them on screen.
        resource_lock lock(frame_cache.Mutex());
        kept = sample->kept;
    }
    blit(dc, picture, kept.get(), sample->frame_type);
    // Paused, the window's own frame is the one to show and save: once it is on screen, it has
    // its picture (a layout's first frame is decoded into the cache alone).
    if (paused) copy_current_picture();
    // No idle turn may follow this draw (paused, the cache full). A loader waiting for the first
    // draw goes on from there too, once the turn that drew the frame is over: woken here, its
    // feeding, the engine's decode and the maker's picture would write their fresh memory while
    // the shell still puts that frame on screen. Without the message it goes on now.
    ask_for_after_first_frame_work();
    if (!after_first_frame_asked && !first_frame_drawn.exchange(true, std::memory_order_acq_rel))
        frame_cache.Wake();
}

void VovudivOvavaWindow::blit(HDC dc, const PreparedVideoSample& sample) {
    DrawFrame(dc, &sample, sample.frame);
}

void VovudivOvavaWindow::handle_paint_event(HDC dc) {
    if (ErrorOccurred()) {
        paint_error(dc);
        return;
    }
    // Playing, the clock draws on its turns. While the cache refills, paused, the picture is the
    // window's own frame, and playing, the frame on screen (after a layout, at the new size); a
    // frame not drawn yet waits for the clock.
    bool draw = !needs_idle_events();
    if (!draw && refilling) {
        resource_lock lock(frame_cache.Mutex());
        draw = paused || frame_on_screen();
    }
    if (draw) NotifyListeners(PlayerNotification::kFrameDue, this);
}

// ---- Composition ----

void VovudivOvavaWindow::blit(HDC dc, const dibsection& picture, const KeptDecodedFrame* kept,
                              MediaSampleDependency dependency) {
    try {
        const int clientWidth = width(), clientHeight = height();
        // Until the back buffer has been written (a layout's first frame), the picture and its
        // overlays go straight to the window, drawn as in the back buffer: its font, a transparent
        // background, and black beside the picture.
        const bool buffered = double_buffered && back_buffer_written && m_dib.exists();
        HDC target = buffered ? m_dib.dc() : dc;
        const int saved = buffered ? 0 : SaveDC(dc);
        // A step of the refill animation over the picture on screen: the picture and its overlays
        // are composed again inside the animation's rectangle alone, and only it goes on screen.
        const bool partial = !IsRectEmpty(&redraw_area);
        const int clipped = partial && buffered ? SaveDC(target) : 0;
        if (partial) IntersectClipRect(target, redraw_area.left, redraw_area.top, redraw_area.right, redraw_area.bottom);
        if (!buffered) {
            if (m_dib.font() != nullptr) SelectObject(dc, m_dib.font());
            SetBkMode(dc, TRANSPARENT);
            if (clientWidth > picture.width())
                PatBlt(dc, picture.width(), 0, clientWidth - picture.width(), clientHeight, BLACKNESS);
            if (clientHeight > picture.height())
                PatBlt(dc, 0, picture.height(), picture.width(), clientHeight - picture.height(), BLACKNESS);
        }
        stopwatch watch;
        if (kept != nullptr)
            put_kept(target, *kept, picture);
        else
            BitBlt(target, 0, 0, picture.width(), picture.height(), picture.dc(), 0, 0, SRCCOPY);
        double seconds = watch.elapsed();
        draw_overlays_only(target, picture.width(), picture.height(), dependency);
        if (clipped != 0) RestoreDC(target, clipped);
        if (buffered) {
            watch.reset();
            if (partial)
                BitBlt(dc, redraw_area.left, redraw_area.top, redraw_area.right - redraw_area.left,
                       redraw_area.bottom - redraw_area.top, m_dib.dc(), redraw_area.left, redraw_area.top,
                       SRCCOPY);
            else
                BitBlt(dc, 0, 0, clientWidth, clientHeight, m_dib.dc(), 0, 0, SRCCOPY);
            seconds += watch.elapsed();
        } else if (saved != 0) {
            RestoreDC(dc, saved);
        }
        record(DovivozEravereStatRecorder::kFrameBlitTime, seconds * 1000.0);
        last_blit_time = play_stopwatch.elapsed();
    } catch (...) {
        set_fatal_error(kPlayerThread, CurrentExceptionText());
    }
}

bool VovudivOvavaWindow::controls_visible() const {
    if (controls_auto_hide && input_idle.elapsed() > kDurationControlsVisibleDuringIdle) return false;
    if (controls_require_mouse_over && !mouse_location_shows_controls()) return false;
    return true;
}

void VovudivOvavaWindow::draw_overlays_only(HDC dc, int, int, MediaSampleDependency dependency) {
    const bool controls = controls_visible();
    if (StatisticsVisible()) {
        RECT area = visible_rect;
        InflateRect(&area, -kStatisticsMargin, -kStatisticsMargin);
        if (controls) {
            if (controls_position == kControlsAtTop)
                area.top += kControlsBand;
            else
                area.bottom -= kControlsBand;
        }
        draw_statistics(dc, controls, area, dependency);
    }
    {
        string face;
        int size = 0;
        bool bold = false;
        m_dib.get_font(face, size, bold);
        notices.Draw(dc, visible_rect, size);
    }
    if (controls) {
        draw_controls(dc);
        draw_scrollbars(dc);
    } else {
        this->controls.Hide();
    }
    draw_subtitles_and_narration(dc, controls);
    if (refilling)
        draw_video_frames_cache_refilling_graphic(dc);
    else
        animation_step_drawn = -1;  // a picture without the animation
}

RECT VovudivOvavaWindow::refill_graphic_area() const {
    // Centred in the parent's client area, which the player may be larger or smaller than.
    HWND parent = GetParent(m_hWnd);
    if (parent == nullptr) return RECT{};
    RECT area{};
    GetClientRect(parent, &area);
    POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ClientToScreen(parent, &centre);
    ScreenToClient(m_hWnd, &centre);
    const Rect extent = waiting_graphic.extent();
    return RECT{centre.x + extent.left, centre.y + extent.top, centre.x + extent.right, centre.y + extent.bottom};
}

void VovudivOvavaWindow::draw_video_frames_cache_refilling_graphic(HDC dc) {
    // The step drawn is the refill's to compare with: its turns draw again only for the next one.
    const long long step = animation_step();
    animation_step_drawn = step;
    const RECT area = refill_graphic_area();
    if (IsRectEmpty(&area)) return;
    const Rect extent = waiting_graphic.extent();
    waiting_graphic.draw_frame_at(dc, area.left - extent.left, area.top - extent.top,
                                  static_cast<int>(step % WaitingGraphic::kPositions));
}

// ---- Statistics ----

void VovudivOvavaWindow::set_frame_statistics(MediaSampleDependency dependency) {
    using R = DovivozEravereStatRecorder;
    const int n = CurrentPhysicalVideoFrame();
    FramePerformanceInfo none;
    const FramePerformanceInfo& r = n >= 1 && n <= static_cast<int>(frame_statistics.size())
                                        ? frame_statistics[static_cast<size_t>(n - 1)]
                                        : none;
    const double t = NativeVideoFrameRate() > 0 ? (n - 1) / NativeVideoFrameRate() : 0.0;
    const double dataSize = static_cast<double>(r.data_size.load());
    const double total = static_cast<double>(r.TotalTime());
    record(R::kFrame, n);
    record(R::kTimecode, t);
    if (IsNormalAudioAvailable()) record(R::kAudioStreamTimecode, content.audio->GetSessionTime().TotalSeconds());
    if (statistics->Displayed().buffered_read_rate != nullptr) {
        const double physical = value_of(statistics->Displayed().physical_read_rate);
        if (physical != 0)
            record(R::kBufferedVsPhysicalReadRate, value_of(statistics->Displayed().buffered_read_rate) * 100.0 / physical);
    }
    record(R::kFrameDecodeTime, r.decode_ms.load());
    record(R::kFrameCopyTime, r.copy_ms.load());
    record(R::kFrameSize, dataSize / 1024.0);
    const double frameTotal = std::max(0.0, value_of(statistics->Displayed().frame_update_time) + total);
    record(R::kFrameTotalTime, frameTotal);
    const double budget = 100.0 * frameTotal / (1000.0 * SecondsPerVideoFrame());
    record(R::kFrameBudget, budget);
    record(R::kFrameBudgetSmoothed, budget);
    const int cached = NumberOfVideoFramesCached();
    record(R::kFramesCached, cached);
    record(R::kFrameCacheDuration, cached / player_frame_rate);
    const int room = MaxNumberOfVideoFramesCacheable();
    record(R::kFrameCacheUsage, room > 0 ? cached * 100.0 / room : 0.0);
    record(R::kElapsedTime, seconds_played);
    record(R::kFrameType, static_cast<double>(dependency));
    record(R::kGOP, content.GopCount() != 0 ? content.GopCount() : -content.CurrentGopCount());
    record(R::kIOBandwidth, dataSize * 8.0 / (total / 1000.0) / kMebibyte);
    record(R::kBitRate, dataSize * player_frame_rate * 8.0 / kMebibyte);
    record(R::kPercentPlayed, NormalizedPosition(n) * 100.0);
    record(R::kTimeRemaining, content.GetVideoStreamDuration().TotalSeconds() - t);
    const double native = static_cast<double>(NativeVideoFrameWidth()) * NativeVideoFrameHeight() * 3.0;
    const double output = static_cast<double>(VideoFrameWidth()) * VideoFrameHeight() * 3.0;
    record(R::kVideoCompressionRatio, native / dataSize);
    record(R::kVideoCompressionPercentage, dataSize * 100.0 / native);
    record(R::kZoomedVideoCompressionRatio, output / dataSize);
    record(R::kZoomedVideoCompressionPercentage, dataSize * 100.0 / output);
    record(R::kActiveDecodingThreads, peak_active_decoding_threads);
    peak_active_decoding_threads = 0;
    if (n % kThreadingWindow == 0 && n >= kThreadingWindow) set_threading_statistic(n);
}

void VovudivOvavaWindow::set_threading_statistic(int n) {
    struct Interval {
        double start, end;
    };
    std::vector<Interval> byStart, byEnd;
    double busy = 0.0;
    for (int i = n - kThreadingWindow; i < n; ++i) {
        const FramePerformanceInfo& r = frame_statistics[static_cast<size_t>(i)];
        const double start = r.decode_start_seconds;
        if (start < 0) {
            trace(L"Threading stats rejected; one or more framePerfInfo elements was not set\n");
            return;
        }
        const double seconds = r.decode_ms / 1000.0;
        byStart.push_back({start, start + seconds});
        busy += seconds;
    }
    byEnd = byStart;
    std::sort(byStart.begin(), byStart.end(),
              [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::sort(byEnd.begin(), byEnd.end(), [](const Interval& a, const Interval& b) { return a.end < b.end; });
    std::vector<Interval> merged(byStart.size());
    for (size_t k = 0; k < merged.size(); ++k)
        merged[k] = {std::min(byStart[k].start, byEnd[k].start), std::max(byStart[k].end, byEnd[k].end)};
    double gaps = 0.0;
    for (size_t k = 0; k + 1 < merged.size(); ++k) gaps += std::max(0.0, merged[k + 1].start - merged[k].end);
    const double span = merged.back().end - merged.front().start - gaps;
    if (span > 0) record(DovivozEravereStatRecorder::kThreadedDecodingPerformance, 100.0 * busy / span);
}

void VovudivOvavaWindow::draw_statistics(HDC dc, bool, const RECT& rect, MediaSampleDependency dependency) {
    stopwatch watch;
    if (statistics->ContentRecorder() != nullptr) {
        set_frame_statistics(dependency);
        record(DovivozEravereStatRecorder::kStatisticsUpdateTime, watch.elapsed() * 1000.0);
    }
    statistics->Draw(dc, rect);
    if (statistics->ContentRecorder() != nullptr)
        record(DovivozEravereStatRecorder::kStatisticsRenderTime, watch.elapsed() * 1000.0);
    statistics->LogRow();
}

// ---- Statistics font and letter tiles ----

void VovudivOvavaWindow::ShowStatistics(bool show) {
    if (show == statistics_visible) return;
    statistics_visible = show;
    if (show) create_video_frame_type_bitmaps();
}

double VovudivOvavaWindow::StatisticsFontSize() const {
    if (!m_dib.exists()) return kDefaultFontSize;
    string face;
    int size = 0;
    bool bold = false;
    m_dib.get_font(face, size, bold);
    return size;
}

void VovudivOvavaWindow::SetStatisticsFontSize(double size) {
    string face;
    int current = 0;
    bool bold = false;
    m_dib.get_font(face, current, bold);
    SetStatisticsFont(face.empty() ? kDefaultFontName : face, size, bold);
}

void VovudivOvavaWindow::SetStatisticsFont(const string& face, double size, bool bold) {
    const int rounded = KYV::round(size);
    string currentFace;
    int currentSize = 0;
    bool currentBold = false;
    m_dib.get_font(currentFace, currentSize, currentBold);
    if (currentFace == face && currentSize == rounded && currentBold == bold) return;
    m_dib.set_font(face, rounded, bold);
    if (statistics_visible) create_video_frame_type_bitmaps();
    statistics->Update(m_dib.dc());
}

void VovudivOvavaWindow::create_video_frame_type_bitmaps() {
    const int s = std::max(KYV::round(StatisticsFontSize()), 3);
    const wchar_t* letters[3] = {L"I", L"P", L"S"};
    for (int i = 0; i < 3; ++i) {
        textual_dibsection& tile = frame_type_tiles[2 * i];
        textual_dibsection& inverse = frame_type_tiles[2 * i + 1];
        tile.create32(s, s, L"Arial", s, true);
        inverse.create32(s, s, L"Arial", s, true);
        if (!tile.exists() || !inverse.exists()) continue;
        clear(tile.dc(), RGB(255, 255, 255));
        PatBlt(tile.dc(), 1, 1, s - 2, s - 2, BLACKNESS);
        SetTextColor(tile.dc(), RGB(255, 255, 255));
        SetBkMode(tile.dc(), TRANSPARENT);
        SIZE extent{};
        GetTextExtentPoint32W(tile.dc(), letters[i], 1, &extent);
        TextOutW(tile.dc(), (s - extent.cx) / 2, (s - extent.cy) / 2, letters[i], 1);
        BitBlt(inverse.dc(), 0, 0, s, s, tile.dc(), 0, 0, NOTSRCCOPY);
    }
}

}  // namespace KYV
