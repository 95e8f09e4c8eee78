// The player window for video content. The base opens the file, builds the decoding engine and
// creates the child window; this class makes the clip play: the frame cache (the part FrameCache),
// the frame-loader thread that fills it (the thread the part FrameLoader, the passes it runs the
// part LoaderPasses, its picture the part LoaderPictures, its measure of its supply the part
// LoaderSupply, the engine's slots it grows the part EngineSlotGrowth), what reading and decoding
// learn of the frames that can be shown (the part FrameChains), the playback clock that the shell
// drives from the UI thread's idle time (its count the part FrameClock), seeking and single steps
// (their fetch and decode the part SynchronousDecoding), and the drawing of frames with their
// overlays.
//
// Threads: everything runs on the UI thread except the frame loader (FrameLoader's thread running
// the passes, LoaderPasses), which reads the content, feeds the engine and publishes frames at the
// cache's head. The cache's mutex guards the marks and the slot pictures that both threads copy;
// the loader never holds it while it calls the engine. The UI thread touches the content, the
// engine, fetched_sample and the cache's layout only after enable_video_frames_loader_thread(false)
// has joined the loader.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "common/kyv_drawing_scoped.h"
#include "common/kyv_thread.h"
#include "player/DamageNotices.h"
#include "player/DovivozEravereWindow.h"
#include "player/EngineSlotGrowth.h"
#include "player/FrameAccount.h"
#include "player/FrameCache.h"
#include "player/FrameCacheBudget.h"
#include "player/FrameChains.h"
#include "player/FrameClock.h"
#include "player/FrameLoader.h"
#include "player/LoaderPasses.h"
#include "player/LoaderPictures.h"
#include "player/LoaderSupply.h"
#include "player/OnScreenControls.h"
#include "player/OnScreenNotices.h"
#include "player/PictureMaker.h"
#include "player/PlayerStopwatch.h"
#include "player/SideAudioOpening.h"
#include "player/SubtitlesAndNarration.h"
#include "player/SynchronousDecoding.h"
#include "player/VideoFramesCache.h"
#include "player/ZuzidivUdizevControls.h"

namespace KYV {

class VovudivOvavaWindow : public DovivozEravereWindow {
public:
    // Throws exception "can't create video frames cache mutex".
    VovudivOvavaWindow();
    // Stops and joins the loader first; the base then deletes the engine and the content.
    ~VovudivOvavaWindow() override;

    // Opens the file (base), then sets up playback. A stream of one sample throws video_is_image.
    void Create(const DovivozEravereWindowCreationParameters& parameters) override;
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Lays the cache out again for frames of width x height.
    void resized(int width, int height) override;
    // Builds an engine for the new zoom; on failure the old engine and zoom stay and the error
    // passes on.
    void SetCurrentZoomScale(double scale) override;

    // Playback clock.
    // While playing or refilling, until the clip has ended: paused there, or once the end was told.
    bool needs_idle_events() const override;
    void handle_idle_event() override;
    // Playing, until the next frame is due; refilling, until the refill animation's next step (the
    // loader sets the wake event when it finds the end or fails, and, while a refill counts them,
    // when it publishes a frame).
    double IdleWaitSeconds() const override;
    HANDLE IdleWakeEvent() const override { return idle_wake; }
    bool IsPaused() const override { return paused; }
    void Pause() override;
    void Play() override;
    int CurrentLogicalVideoFrame() const override { return current_logical_frame; }
    double PlayerVideoFrameRate() const override { return player_frame_rate; }
    void SetPlayerVideoFrameRate(double rate) override;
    bool IsRefillingVideoFrameCache() const override { return refilling; }
    double TimeLastVideoFrameWasPlayed() const override { return time_last_frame_played; }
    double TimePreviousVideoFrameWasPlayed() const override { return time_previous_frame_played; }
    int NumberOfVideoFramesLeft() const override;
    bool HasVideoFramesLeftToDraw() const override;

    // Seeking.
    void SeekHighLevel(double position) override;
    void SeekToVideoFrameHighLevel(int frame) override;

    // Frame cache.
    int NumberOfVideoFramesCached() const override { return frame_cache.Count(); }
    // The ring's frames, less those whose budget the engine's extra slots took since the layout.
    int MaxNumberOfVideoFramesCacheable() const override { return cache.Room(); }
    int MaxNumberOfVideoFramesCacheable(int slots) const override { return slots - 1; }
    void SetVideoFrameCacheSize(int frames) override { cache.SetSize(frames); }
    bool UnscaledFramesAvailable() const override { return frame_cache.KeepsUnscaled(); }

    // Drawing.
    void handle_paint_event(HDC dc) override;
    bool handle_mouse_event(int code) override;
    bool StatisticsVisible() const override { return statistics_visible; }
    void ShowStatistics(bool show) override;
    double StatisticsFontSize() const override;
    void SetStatisticsFontSize(double size) override;
    void SetStatisticsFont(const string& face, double size, bool bold) override;
    bool GetLastDrawnFrame(dibsection& to) override;
    bool GetLastDrawnUnscaledFrame(dibsection& to) override;
    // Always the picture at the output size; null when there is none.
    const PreparedVideoSample* GetCurrentPendingFrame(dibsection** picture) override;
    const PreparedVideoSample* GetFrameToDraw(dibsection** picture) override;
    void DrawFrame(HDC dc, const PreparedVideoSample* sample, const dibsection& picture) override;

    // Keys: releases of Escape, Space, Page Up/Down, Home, End, 1 to 9 and Up/Down (the main
    // volume); presses of Left and Right, which step one frame each.
    bool handle_keyboard_event(int key, long long& result) override;
    bool handle_keydown_event(int key, long long& result) override;

    // Saving (player/FrameSaver.h). BMP: the current frame without overlays. ZOM: a one-frame
    // Matroska file of the current frame's encoded data, which must be a key frame
    // (media_sample_not_key_frame "video" otherwise, and no file is written).
    void SaveCurrentVideoFrame(const string& path, FrameFormat format) override;
    bool CanSaveVideoFrame() const override { return paused || NumberOfVideoFrames() == 1; }
    // The content's texts, then the stream's frames, rates, durations, side files and sub-clip.
    void Properties(string& labels, string& values) override;

    // Subtitles and narration. The additions throw a bare narrow text when the item overlaps one.
    void AddSubtitle(const VideoSubtitle& item) override;
    void DeleteSubtitle(const Time& time) override;
    void AddNarrationItem(const VideoSubtitle& item) override;
    // A speech interface and something to speak: narration, or subtitles that are spoken.
    bool IsNarrationAudioAvailable() const;

    // The clock's stopwatches read this source from now on (null: the performance counter).
    void SetTimeSource(const IPlayerTimeSource* source);

    // Side audio: volume and muting reach the sound once its topology is ready; until then, and
    // without sound, the base's answers.
    bool IsNormalAudioAvailable() const;
    void MuteAudio(bool mute) override;
    bool IsAudioMute() const override;
    double GetAudioVolume() const override;
    void SetAudioVolume(double volume) override;
    static constexpr const wchar_t* kNoAudioNotice = L"No audio device: playing without sound";
    // Traced just before the window waits for a side audio still being made (the clock's start,
    // the properties).
    static constexpr const wchar_t* kSideAudioWaitTrace = L"Waiting for the side audio still being made";
    // The audio clock may stand still this long while it holds the video back.
    static constexpr double kAudioStallSeconds = 1.0;

    // Temporary messages, the on-screen notices (player/OnScreenNotices.h): one per kind, the
    // window zoom kinds replacing each other. Throws exception "unknown temporary message type" for
    // a kind outside 0 to 5.
    void ShowTemporaryMessage(TemporaryMessage::Kind kind, bool on, double seconds) override {
        notices.ShowMessage(kind, on, seconds, CurrentZoomScale());
    }
    // Free texts do not replace each other: each shows on its own line until it expires; a text
    // already showing starts its time again.
    void ShowTemporaryText(const string& text, double seconds) override { notices.ShowText(text, seconds); }
    // The statistics log's file, empty when none was opened.
    const string& StatisticsLogPath() const;

protected:
    // Frame cache (player/FrameCache.h): the picture its sizing is told.
    FrameCache::Picture cache_picture() const;
    void empty_video_frames_cache() { frame_cache.Clear(); }
    void advance_queue_mark(int& mark, int delta) { frame_cache.AdvanceQueueMark(mark, delta); }

    // Frame loader.
    // Starts the loader's thread (player/FrameLoader.h) unless it runs; not enabled, joins it, also
    // one that stopped itself after an error. What the part asks of the window, in
    // VovudivOvavaWindowLoader.cpp.
    void enable_video_frames_loader_thread(bool enable);
    bool loader_running() const { return loader.Running(); }
    class LoaderFace : public FrameLoader::Window {
    public:
        explicit LoaderFace(VovudivOvavaWindow& window) : w(window) {}
        void LoaderStarting() override;
        void LoaderStopped() override;
        void WakeForStop() override;
        HANDLE WakeEvent() const override;
        bool FirstFrameDrawn() const override;
        void FeedBesideKept() override;
        void CopyKept() override;
        unsigned long Pass() override;
        void Failed(const string& text) override;

    private:
        VovudivOvavaWindow& w;
    };
    // The loader's passes (player/LoaderPasses.h), and what the part asks of the window, in
    // VovudivOvavaWindowLoader.cpp.
    class PassesFace;
    // The engine's copy into a prepared frame (tests may slow it). Tells the loader's passes the
    // time spent writing the target's pages for the first time.
    virtual void copy(IMediaSample& decoded, PreparedVideoSample& target);
    // The copy of the frame handed out to be drawn into the picture the shell draws next (tests
    // look at the cache's mutex during it): from's picture, or kept's pixels while from's picture
    // is not yet written with them, with its number, type and native-size copy. Made after the
    // cache's mutex is let go (see frame_handed_out).
    virtual void copy_for_draw(const PreparedVideoSample& from, const KeptDecodedFrame* kept,
                               PreparedVideoSample& to);
    // Frames kept in the engine (PreparedVideoSample::kept): sample's picture written with its
    // pixels, which the engine then has back; every such frame of the window's. Caller holds the
    // cache mutex. The loader does this first when it starts, so none of its own ways meets one.
    void write_kept_picture(PreparedVideoSample& sample);
    void write_kept_pictures();
    // The cache's frames kept in the engine let go: a layout empties the cache, and the engine's
    // flush need not save them. Caller holds the cache mutex.
    void let_go_cached_kept_frames();
    // The synchronous fetch and decode (player/SynchronousDecoding.h), and what the part asks of
    // the window, in VovudivOvavaWindowLoader.cpp.
    class DecodingFace : public SynchronousDecoding::Window {
    public:
        explicit DecodingFace(VovudivOvavaWindow& window) : w(window) {}
        KYVDecoderEx& Engine() const override;
        IMediaSample* NextVideoFrame() override;
        void PositionAtStart() override;
        void WriteKept(PreparedVideoSample& target) override;
        bool MayKeep(const PreparedVideoSample& target) const override;
        void Copy(IMediaSample& decoded, PreparedVideoSample& target) override;

    private:
        VovudivOvavaWindow& w;
    };
    // Decodes the fetched sample into current_frame (giving it a picture first when it has none).
    void explicit_decode_fetched_video_frame(bool release);
    // The same, but a frame that cannot be shown gives false: one that cannot be decoded leaves
    // current_frame with the last picture decoded. The account learns it
    // (FrameChains::LearnDecoding).
    bool decode_fetched_or_pass(bool release);
    void set_fatal_error(VovudivOvavaPlayerThreadID thread, const string& text);
    // The cache's room holds every frame of the clip, and the frames cached and those in the engine
    // fill it (LoaderPasses::FedEnough; tests may look).
    virtual bool engine_fed_enough();
    // The growth of the engine's slots (player/EngineSlotGrowth.h), and what the part asks of the
    // window, in VovudivOvavaWindowLoader.cpp.
    class SlotsFace;
    // The bytes of the cache's budget that slots of the engine beyond its own take.
    unsigned long long engine_lent_bytes(KYVDecoderEx& engine, size_t slots) const;
    // The loader's pictures are of the slots' size, so that they go round between the loader, the
    // slots and the spares (LoaderPictures::Circulate; tests may refuse it).
    virtual bool pictures_circulate() const;
    // Frames per second the loader publishes (0 before the first); tests may substitute it.
    virtual double measured_frame_supply_rate() const;
    // Frames per second that come in order from one group: one worker's decoding, or the loader's
    // own way when slower (0 before the first); tests may substitute it.
    virtual double measured_chain_supply_rate() const;

    // Clock (player/FrameClock.h): the window's calls, which start and reset what runs with it.
    // The clip the clock counts.
    FrameClock::Clip clock_clip() const;
    // The clock and the current frame restart at frame; the sound pauses.
    void reset_clock(int frame);
    // The frames counted as shown: the current frame, or, when frames that cannot be shown lie
    // between it and the cache's next frame, all before that next one (which is due at its time).
    int shown_up_to() const;
    // The clock's count: the frame it was reset at plus the frames due since. The first count after
    // a reset starts the clock, and with it the side audio, the side streams' positions and the
    // speech.
    long long clock_sum();
    // The frame due now (1 to N; 0 before the first frame of a clip that does not loop).
    int next_video_frame_to_draw();
    // The lag of the frame next in the cache at the count (FrameClock::DueLag).
    long long due_lag(long long sum) const;
    bool controls_in_use() const;
    // What a refill's turn draws: the whole picture when it is not on screen yet, the animation's
    // rectangle alone when only the animation moved on, else nothing.
    enum class RefillRedraw { Nothing, Animation, Picture };
    RefillRedraw refill_redraw_due();
    // The refill animation's step now: twelve a second on the window's time source.
    long long animation_step() const;
    // Whether a cache run dry under the running clock is left to the loader's supply: the clock
    // draws each frame as it comes, late, instead of standing for a refill.
    bool plays_at_supply() const;

    // On-screen controls (player/OnScreenControls.h), and what the part asks of the window, in
    // VovudivOvavaWindowControls.cpp.
    void draw_controls(HDC dc);
    class ControlsFace;
    // The focus is on this window or its parent, and the mouse over this window (or over the
    // parent, when that may show them).
    bool mouse_location_shows_controls() const;
    int control_top() const;
    void handle_control_click(VideoPlayerCtlID id, const RECT& rectangle);
    // Whether the main volume control is shown: side audio that takes volume calls.
    virtual bool controls_have_main_volume() const;
    // Whether the speech volume control is shown: a speech system with narration or spoken
    // subtitles.
    virtual bool controls_have_speech_volume() const;
    // Pause, stop the loader, end refilling and step one frame.
    void step_from_key(bool forward);
    // GetCurrentPendingFrame and GetFrameToDraw: written says whether the picture handed out is
    // written with a frame kept in the engine.
    const PreparedVideoSample* frame_handed_out(dibsection** picture, bool written);
    // Its part under the cache's mutex: the picture handed out, null when there is none; copied
    // is the frame to copy into it once the mutex is let go (null: none), with a hold of the
    // pixels of it still kept in the engine.
    PreparedVideoSample* frame_to_hand_out(const PreparedVideoSample*& copied,
                                           std::shared_ptr<KeptDecodedFrame>& copiedKept);
    // Whether the tail's picture can take the place of the drawn one's (one layout's, written;
    // tests may refuse it to look at the copy), and that exchange: the frame due goes to the
    // screen in its slot's own picture. Caller holds the cache mutex.
    virtual bool pictures_exchangeable(const PreparedVideoSample& slot, const PreparedVideoSample& drawn) const;
    void hand_over_tail(PreparedVideoSample& tail, PreparedVideoSample& handed);
    // A picture of frame number (zero-based) goes back to the free slot of that frame that gave it
    // to the screen, when there is one without a picture; false when there is none.
    bool return_picture_home(PreparedVideoSample& from, int number);

    // The frame on screen and the cache's tail. The tail is the next frame to draw. The frame on
    // screen is the one DrawFrame drew last, and only DrawFrame changes it: GetCurrentPendingFrame
    // hands out the frame on screen unless the clock has announced the next one due, so a
    // repaint, a redraw of the overlays or a read by the magnifier never shows or records a frame
    // early. current_frame is the window's own copy of the current frame while paused (steps and
    // seeks decode or copy into it). A frame is drawn without leaving the cache only while nothing
    // is on screen (the first frame of a layout): the tail then holds the frame on screen until
    // the clock, playing or a step goes on from it.
    // Whether a frame is on screen, and whether it is the current one (a jump while playing moves
    // the current frame before the clock draws it). Caller holds the cache mutex.
    bool frame_on_screen() const;
    bool shown_frame_is_current() const;
    // to becomes a copy of from: picture, number, type and native-size copy (kept only while the
    // cache keeps them).
    void copy_prepared(const PreparedVideoSample& from, PreparedVideoSample& to) const;
    // The same with the pixels kept for from given apart (null: from's picture is written).
    void copy_prepared(const PreparedVideoSample& from, const KeptDecodedFrame* kept,
                       PreparedVideoSample& to) const;
    // current_frame becomes a copy of from.
    void make_current(const PreparedVideoSample& from);
    // current_frame gets a picture of its own at the output size when it has none (a layout that
    // decoded its first frame straight into the cache leaves it without): a copy of the frame on
    // screen or at the cache's tail when either is its frame, else the placeholder.
    void make_current_picture();
    // The copy alone; false when neither holds its frame (nothing is made then).
    bool copy_current_picture();
    // The frame on screen, and the other of the two pictures the shell draws: GetCurrentPendingFrame
    // copies into it, and drawing it makes it the frame on screen (the two change roles).
    PreparedVideoSample& shown_frame() { return drawn_frames[shown_index]; }
    const PreparedVideoSample& shown_frame() const { return drawn_frames[shown_index]; }
    PreparedVideoSample& pending_frame() { return drawn_frames[1 - shown_index]; }
    // The sample drawn becomes the frame on screen.
    void record_shown(const PreparedVideoSample& sample);
    // A slot, or the picture drawn that holds its frame when the slot gave its picture to the
    // screen (a layout's first frame, decoded into the cache); the tail's. Caller holds the cache
    // mutex.
    PreparedVideoSample& slot_picture(int slot);
    PreparedVideoSample& tail_picture();
    // A tail that holds the frame on screen leaves the cache. Caller holds the cache mutex.
    void retire_shown_tail();

    // Saving: what the part (player/FrameSaver.h) asks of the window, in VovudivOvavaWindowSave.cpp.
    class SavingFace;

    // Seeking.
    // Decodes from two frames before frame up to it (the clip's frame numbers wrap), leaving it in
    // current_frame, or the first frame after it that can be shown. A stream that ends before
    // frame stops it at the last frame there is.
    void seek_to_video_frame(int frame, bool release);
    // One frame forward or back, to the nearest frame that way that can be shown; nothing happens
    // when there is none.
    void single_step_video_frame(bool forward, bool notify, bool release);
    bool set_video_stream_position(const Time& position);
    // Every positioning of the content by the window.
    void position_content(const Time& position);
    // Positions the content at position and fetches its first sample, from further back when the
    // reader landed on a frame that is no key frame at or before the one due there: decoding
    // starts from a key frame, the clip's start, or the first frame after damage. False when the
    // stream ended first.
    bool fetch_from_key_frame(Time position);
    // Where a move towards wanted lands going direction: the account's nearest frame that can be
    // shown that way (a jump: else the other way); 0 for nowhere.
    int landing(int wanted, int direction, bool jump) const;
    // A forward jump to target within the frames cached; false when target is not cached.
    bool jump_within_cache(int target);
    // Decodes its way to where a move towards wanted lands (loader stopped), trying again beyond
    // each target the account learns cannot be shown. Returns the frame landed on, in
    // current_frame; when there is nowhere else, the frame it was on, decoded again. A move whose
    // positioning passes its work budget is given up the same way, and told.
    int move_by_decoding(int wanted, int direction, bool jump);
    // The attempts of move_by_decoding (from: the frame it starts on); 0 when none lands.
    int land_by_decoding(int wanted, int direction, bool jump, int from);
    // Positions the content at frame start's time and decodes forward into current_frame up to
    // target (onward: and on past frames that cannot be shown); the frame landed on is the fetched
    // sample. Returns it: target or later; 0 when the stream ended first or (not onward) what
    // stands at target cannot be shown.
    int decode_to(int target, bool onward, int start);
    // The next sample into fetched_sample; false at the stream's end.
    bool fetch_next();
    // After decode_to, with the loader stopped: the clock at the frame landed on (0: the last frame
    // decoded), the cache emptied.
    void settle_on(int landed, bool release);
    Time& normalized_position_to_time(double position, Time& time) const;
    Time& video_frame_number_to_time(int frame, Time& time) const;

    // Drawing.
    // kept, when not null, holds the pixels of picture, which is not yet written with them.
    void blit(HDC dc, const dibsection& picture, const KeptDecodedFrame* kept, MediaSampleDependency dependency);
    void blit(HDC dc, const PreparedVideoSample& sample);
    void draw_overlays_only(HDC dc, int width, int height, MediaSampleDependency dependency);
    void draw_statistics(HDC dc, bool controlsVisible, const RECT& rect, MediaSampleDependency dependency);
    void set_frame_statistics(MediaSampleDependency dependency);
    void set_threading_statistic(int frame);
    void draw_video_frames_cache_refilling_graphic(HDC dc);
    // Where the refill animation is drawn, in the window's client coordinates (empty without a
    // parent to centre it in).
    RECT refill_graphic_area() const;
    void create_video_frame_type_bitmaps();
    bool controls_visible() const;
    // The placeholder picture of a fresh layout: black with white 64-pixel cells.
    void make_placeholder_frame(int width, int height);
    // Puts the recorder's value of a statistic, when the recorder exists.
    void record(int id, double value);

    // Moves the reader to the clip's start (DovivozEravere::Init); nothing for a one-frame stream.
    void read_opened_clip(const DovivozEravereWindowCreationParameters& parameters) override;
    // Side audio. A video (not a still image) has its side audio made once its first frame is on
    // screen: Media Foundation's first look at a file loads its libraries, whose work and loader's
    // lock the way to the first picture would share.
    void start_audio_system(const string& file);
    // Starts making the side audio when it is due and not begun.
    void start_due_side_audio();
    // Takes the side audio being made for the file, when one is, disposing of the one there was:
    // Media Foundation takes a good while to look at a file, which the first frame does not wait
    // for. Taken once that frame is on screen and the sound is made (after_first_frame_work), or
    // when the clock first starts the sound (making it then when not begun, and waiting for it),
    // whichever comes first; until then the window answers as for a sound not ready yet.
    void take_side_audio();
    void dispose_audio_system() noexcept;
    // Shows the notice when the sound has turned inert since the last look.
    void check_side_audio();
    void show_no_audio_notice(const string& reason);
    // Whether the due frame waits for the sound; a sound clock that stands still releases it.
    bool audio_gate_holds();

    // Subtitles and narration of the frame drawn (player/SubtitlesAndNarration.h), and what the
    // part asks of the window, in VovudivOvavaWindowSubtitles.cpp.
    void draw_subtitles_and_narration(HDC dc, bool controlsVisible);
    class SubtitlesFace;

    // Tells the clip's new length once the loader found the stream's end before its count: the
    // statistics, and a notice when a read error (a file cut short) ended it.
    void tell_early_end();
    // The notices of damage (player/DamageNotices.h), and what the part asks of the window, in
    // VovudivOvavaWindowDamage.cpp: a notice for each run of frames lost or not decodable that the
    // picture drawn (drawn, numbered from 1) has come to, and for each run the account has learned
    // of since the last look that lies next to the frame on screen.
    void tell_damage(int drawn);
    void tell_learned_damage();
    class DamageFace;
    // An idle turn's work after its notices: the refill, the end, the clock's draw.
    void idle_turn();

    // Create's parts.
    void set_player_frame_rate_from(double requested);
    void publish_playback_statistics();
    // The layout of resized, step by step.
    // copiedInto: the layout's first frame is copied into the pending picture (it is not decoded
    // into the cache).
    void write_drawing_pictures(int width, int height, bool copiedInto);
    // The idle turn's part of the layout once its first frame is on screen: the back buffer and
    // the spare picture.
    void write_pictures_after_first_frame();
    // Writes black over the whole of a picture of the UI thread's own (the back buffer, the spare
    // made for the frame on screen), outside the cache's lock.
    virtual void write_black_picture(dibsection& picture);
    // What waits for the first frame to be on screen: the pictures above, and the side audio once
    // it is made. Done on idle turns and on a message of the window's own, posted by a draw while
    // such work is due and by the thread making the sound once it is made: a paused window whose
    // cache is full gets no idle turns.
    void after_first_frame_work();
    void ask_for_after_first_frame_work();
    static constexpr unsigned int kAfterFirstFrameMessage = WM_APP + 0x46;
    // Whether the layout decodes its first frame into the cache (nothing drawn yet, and room).
    bool first_frame_into_cache() const;
    void reposition_after_layout(bool wasPaused, int width, int height);

    int peak_active_decoding_threads = 0;
    bool first_resize = true;
    // The first layout's frame has been drawn (or there is none to wait for): until then the
    // loader's first pass waits, at most FrameLoader's first wait (tests may lengthen it), so that
    // the way to the first picture neither writes the loader's and the engine's memory nor shares
    // the processors with them. Set by the UI thread, read by the loader.
    std::atomic<bool> first_frame_drawn{true};
    bool paused = true;
    bool output_to_console = false;
    bool loop_playback = false;
    // The frames read and the frames decoded since the content was positioned, each in the
    // stream's order, and what the account learns from them (player/FrameChains.h). Written by
    // whoever reads and decodes (the loader while it runs, else the UI thread); a positioning
    // restarts both.
    FrameChains chains{content.account};
    int positioned_frame = 1;  // the frame due where the content was positioned last
    WaitingGraphic waiting_graphic;
    // The window's own frame: the picture a paused window shows and saves, and the target of the
    // decoding of seeks and steps. Its picture may be missing while nothing but the cache's first
    // frame has been decoded (see reposition_after_layout); its number and type are always kept.
    PreparedVideoSample current_frame;
    bool double_buffered = true;
    // Draws go through the back buffer (m_dib) only once it has been written: a layout leaves
    // that to the idle turn after its first frame is on screen, and draws before it go straight
    // to the window.
    bool back_buffer_written = false;
    // The pictures the shell draws: the frame on screen and the pending one (see shown_frame).
    PreparedVideoSample drawn_frames[2];
    int shown_index = 0;
    // The layout's first frame has yet to be drawn, and the back buffer and the picture it
    // leaves spare to be written.
    bool pictures_after_first_frame_due = false;
    // The clock's kFrameDue is under way: the shell draws the cache's oldest frame. DrawFrame
    // ends it.
    bool drawing_due = false;
    // While not empty, a draw composes and puts on screen this rectangle alone (the refill
    // animation's step, over a picture that did not change).
    RECT redraw_area{};
    // The refill animation's time, and the step last drawn (-1: none since the refill began).
    PlayerStopwatch animation_clock;
    long long animation_step_drawn = -1;
    // Set by the loader when an idle turn has news to see (auto-reset; the shell's loop waits on it).
    HANDLE idle_wake = nullptr;
    double player_frame_rate = 0.0;
    int current_logical_frame = 0;
    double time_last_frame_played = 0.0;
    double time_previous_frame_played = 0.0;
    // The playback clock's count, started and turned by the idle turns.
    FrameClock clock;
    PlayerStopwatch play_stopwatch;
    // Notification 3 went out for the end reached: it is told once, until the clip plays again.
    bool end_reported = false;
    // Written by the UI thread; the loader reads it after each frame it publishes and wakes the
    // UI thread only while a refill waits for frames. Both sides are sequentially consistent, as
    // the cache's marks are: a loader that reads it false published before the UI thread set it,
    // and the refill's turn finds that frame in the cache without being woken for it.
    std::atomic<bool> refilling{true};
    textual_dibsection frame_type_tiles[6];
    // The loader's measure of its supply, which the clock reads: the loader's time per frame
    // published, forgotten at each layout, whose frame size and copy it measured for, and the
    // engine's decoding time.
    LoaderSupply supply;
    // The frame cache: the ring with its budget and layout; frame_cache names its ring.
    FrameCache cache;
    VideoFramesCache& frame_cache = cache.Ring();
    // Writes the pictures the cache grows into and the engine's new slots; runs while the loader
    // runs (started and joined with it).
    PictureMaker picture_maker;
    // The engine's slots, which grow with the groups the loader feeds, paid from the cache's budget
    // and written by the maker.
    EngineSlotGrowth slot_growth{cache, picture_maker, supply};
    // The loader's picture and the pictures changing hands between it, the slots and the spares.
    LoaderPictures loader_pictures{cache, picture_maker};
    // The sample read ahead: the loader's passes read it, and the synchronous decoding while the
    // loader is stopped.
    std::unique_ptr<IMediaSample> fetched_sample;
    // The loader's passes: reading, feeding the engine and publishing frames at the cache's head.
    LoaderPasses passes{cache, picture_maker, slot_growth, supply,
                        loader_pictures, chains, frame_statistics, fetched_sample};
    // The fetch and decode of seeks, steps and layouts while the loader is stopped.
    DecodingFace decoding_face{*this};
    SynchronousDecoding decoding{decoding_face, frame_cache, passes, chains, frame_statistics, fetched_sample};
    double seconds_played = 0.0;
    bool timer_period_set = false;
    // The on-screen controls drawn over the picture, their rectangles the base's drawn_controls.
    OnScreenControls controls{drawn_controls};
    // The side audio being made once the first frame is on screen.
    std::unique_ptr<SideAudioOpening> audio_opening;
    // A video's side audio is to be made and has not begun (start_due_side_audio).
    bool side_audio_due = false;
    // The window the thread making the sound posts kAfterFirstFrameMessage to: made before the
    // window, it is told the window once that exists.
    std::atomic<HWND> after_first_frame_listener{nullptr};
    // kAfterFirstFrameMessage is in the queue.
    bool after_first_frame_asked = false;
    // Create has set up the clip: sizes before that (the child window is made at 1 x 1) lay out
    // nothing.
    bool playback_ready = false;
    // The notices drawn over the picture; they age on the window's time source.
    OnScreenNotices notices;
    // The audio gate holds a frame while the sound's clock reads audio_gate_time.
    bool audio_gate_waiting = false;
    // The sound failed or stood still and was told of: the video plays on silent.
    bool audio_given_up = false;
    double audio_gate_time = 0.0;
    PlayerStopwatch audio_gate_stopwatch;
    // The subtitles drawn and the narration spoken, over the content's lists.
    SubtitlesAndNarration side_lists{content.subtitles, content.narration};
    // The clip's length as the statistics and notices last told it.
    int frames_told = 0;
    // The notices of damaged frames, with what they have told.
    DamageNotices damage_notices;
    // The loader's thread, and what it asks of the window (the destructor joins it first; declared
    // last, it also goes first).
    LoaderFace loader_face{*this};
    FrameLoader loader{loader_face};

};

}  // namespace KYV
