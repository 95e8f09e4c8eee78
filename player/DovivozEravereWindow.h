// The abstract player window: the one interface through which the shell plays, pauses, seeks,
// zooms, crops, sets volumes, subtitles, narration, statistics and on-screen controls, saves the
// current frame and reads the state of playback. A child window of the shell's main window; the
// video window and the still-image window derive from it.
//
// Notifications: the codes of player/PlayerNotifications.h.
//
// Threads: the window lives on the UI thread. While a frame loader runs it writes the loader's
// error (error_messages[1], then error_occurred), the timing records and scaling_surface (through
// copy); the UI thread reads them between frames.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "common/dibsection.h"
#include "common/kyv_drawing_brushes.h"
#include "common/kyv_notify.h"
#include "common/kyv_speech.h"
#include "common/kyv_time.h"
#include "media/KYVDecoderEx.h"
#include "player/DovivozEravere.h"
#include "player/DovivozEravereWindowCreationParameters.h"
#include "player/FakeWindowControls.h"
#include "player/FramePerformanceInfo.h"
#include "player/FrameRecords.h"
#include "player/PlayerNotifications.h"
#include "player/PlayerStopwatch.h"
#include "player/PlayerTypes.h"
#include "player/PreparedVideoSample.h"
#include "player/SideFileReading.h"
#include "player/TemporaryMessage.h"
#include "statistics/StatisticsDisplay.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_window.h"

namespace KYV {

// The window's statistics (player/WindowStatistics.h), which name the rows of the player's
// statistic table: declared here alone, so that what includes this header never reads the table.
class WindowStatistics;

class DovivozEravereWindow : public Window, public Broadcaster {
public:
    static constexpr double kDurationControlsVisibleDuringIdle = 5.0;  // seconds
    static inline const string kDefaultFontName = L"Segoe UI";
    static constexpr int kDefaultFontSize = 16;
    static constexpr bool kDefaultFontBold = false;
    // The window class of every player window.
    static constexpr const wchar_t* kWindowClassName = L"zunk_veloma_zuzidiv_udizev_child";

    DovivozEravereWindow();
    ~DovivozEravereWindow() override;

    bool needs_idle_events() const override = 0;
    // How long the shell's loop may wait for a message before the next idle turn, in seconds of the
    // window's time source: 0 when a turn is due now, infinity when no turn is wanted. A wait ends
    // early when the wake event (null when there is none) is set: the window sets it when its own
    // threads bring something an idle turn must see.
    virtual double IdleWaitSeconds() const { return 0.0; }
    virtual HANDLE IdleWakeEvent() const { return nullptr; }
    // The base turns size, paint, key and mouse messages into the calls and notifications above.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    virtual void resized(int width, int height) = 0;
    // The client area's part that lies inside the parent's client area and, once set, the virtual
    // screen. Throws null_pointer_exception "child window has no parent".
    virtual void calc_visible_rect();
    virtual void handle_paint_event(HDC dc) = 0;
    // Whether the concrete window consumed the mouse event of that notification code.
    virtual bool handle_mouse_event(int code) = 0;
    // Throws the recorded error: into the caller's error buffer as a modifiable wide text, or the
    // constant wide text "error occurred in Zuzidiv Udizev library" without one. Nothing when no
    // error is recorded.
    virtual void process_error();
    virtual void Speak(const wchar_t* text);
    virtual void CancelSpeech();
    virtual void draw_scrollbars(HDC dc) const;
    // Opens the file and creates the child window; the concrete windows continue. Throws on failure,
    // after releasing the streams, reader and engine it made. The file is opened here unless
    // OpenContent opened it before.
    virtual void Create(const DovivozEravereWindowCreationParameters& parameters);
    // The part of Create that reads the file (the type probe, the container's opening with its
    // index, the video stream, the engine, then the concrete window's read_opened_clip), which may
    // take long; it makes no window, so it may run on another thread than the window's, before
    // Create and never beside it. Throws on failure, after releasing what it made.
    void OpenContent(const DovivozEravereWindowCreationParameters& parameters);
    // Whether the opened file's video stream holds a single frame (a still image).
    bool OpenedStreamHoldsOneFrame() const;
    // OpenContent for a file that another window opened already (a one-frame video the video
    // window opened, shown by the still-image window): the container, the engine and the
    // statistics they report into pass over from it, which keeps nothing of the opening, and only
    // this window's read_opened_clip reads the file again. May run where OpenContent may.
    void TakeOpenedContent(DovivozEravereWindow& from,
                           const DovivozEravereWindowCreationParameters& parameters);
    virtual void RelationshipToParentHasChanged();
    virtual void SetVirtualScreenRectangle(const RECT& screen);
    // Escape sends PlayerNotification::kEscape.
    virtual bool handle_keyboard_event(int key, long long& result);
    virtual bool handle_keydown_event(int key, long long& result);
    virtual void ShowTemporaryMessage(TemporaryMessage::Kind kind, bool on, double seconds);
    // A notice of free text (TemporaryMessage::kText) for seconds; the base shows nothing.
    virtual void ShowTemporaryText(const string& text, double seconds);
    virtual bool IsPaused() const = 0;
    virtual void Pause() = 0;
    virtual void Play() = 0;
    virtual void TogglePausePlay();
    virtual void SeekHighLevel(double position) = 0;
    virtual void SeekToVideoFrameHighLevel(int frame) = 0;
    virtual int CurrentLogicalVideoFrame() const = 0;
    // Moves the window to (0, 0) at the new output size and repaints it.
    virtual void SetBottomVideoCropping(int rows);
    // The output size: the native size less the bottom cropping, times the zoom scale, rounded.
    virtual int VideoFrameWidth() const;
    virtual int VideoFrameHeight() const;
    virtual double PlayerVideoFrameRate() const = 0;
    virtual void SetPlayerVideoFrameRate(double rate) = 0;
    virtual double CurrentZoomScale() const;
    virtual void SetCurrentZoomScale(double scale) = 0;
    virtual double GetAudioVolume() const;
    virtual void SetAudioVolume(double volume);
    virtual void MuteAudio(bool mute);
    virtual bool IsAudioMute() const;
    virtual void ToggleAudioMuting();
    virtual double GetSpeechVolume() const;
    virtual void SetSpeechVolume(double volume);
    virtual void MuteSpeech(bool mute);
    virtual bool IsSpeechMute() const;
    virtual void ToggleSpeechMuting();
    virtual bool HasSubtitles() const;
    virtual bool HasNarration() const;
    virtual bool AreSubtitlesEnabled() const;
    virtual bool IsNarrationEnabled() const;
    virtual void EnableSubtitles(bool on);
    virtual void EnableNarration(bool on);
    virtual void AddSubtitle(const VideoSubtitle& item);
    virtual void DeleteSubtitle(const Time& time);
    virtual void AddNarrationItem(const VideoSubtitle& item);
    virtual bool IsRefillingVideoFrameCache() const = 0;
    virtual int NumberOfVideoFramesCached() const = 0;
    virtual double TimeLastVideoFrameWasPlayed() const = 0;
    virtual double TimePreviousVideoFrameWasPlayed() const = 0;
    virtual void SaveCurrentVideoFrame(const string& path, FrameFormat format) = 0;
    virtual bool CanSaveVideoFrame() const = 0;
    virtual int NumberOfVideoFramesLeft() const = 0;
    virtual bool HasVideoFramesLeftToDraw() const = 0;
    virtual int MaxNumberOfVideoFramesCacheable() const = 0;
    virtual int MaxNumberOfVideoFramesCacheable(int slots) const = 0;
    virtual void SetVideoFrameCacheSize(int frames) = 0;
    virtual void ExcludeAllStatistics();
    // Appends the window's statistic of that global identifier to the corner's list. Nothing for
    // the hidden location 4, a location outside 0 to 4, or an identifier the window has no
    // statistic of; a statistic included twice is shown twice.
    virtual void IncludeStatistic(int globalId, StatisticsDisplay::Location location);
    virtual bool StatisticsVisible() const = 0;
    virtual void ShowStatistics(bool show) = 0;
    virtual double StatisticsFontSize() const = 0;
    virtual void SetStatisticsFontSize(double size) = 0;
    virtual void SetStatisticsFont(const string& face, double size, bool bold) = 0;
    virtual void SetStatisticsTextProtection(TextProtectionMode mode);
    virtual void SetStatisticsLineDrawing(bool on);
    virtual void SetControlsAutoHide(bool on) { controls_auto_hide = on; }
    virtual void SetControlsRequireMouseOver(bool on) { controls_require_mouse_over = on; }
    virtual void SetMouseCanBeInParentWindow(bool on) { mouse_can_be_in_parent = on; }
    virtual void SetControlsPosition(ZuzidivUdizevControlsPosition position) { controls_position = position; }
    virtual void ResetInputIdleClock() { input_idle.reset(); }
    virtual double InputIdleSeconds() const { return input_idle.elapsed(); }
    virtual void Properties(string& title, string& text) = 0;
    virtual bool UnscaledFramesAvailable() const = 0;
    virtual bool GetLastDrawnFrame(dibsection& to) = 0;
    virtual bool GetLastDrawnUnscaledFrame(dibsection& to) = 0;
    // The frame to draw now and its picture, written (a reader may read it).
    virtual const PreparedVideoSample* GetCurrentPendingFrame(dibsection** picture) = 0;
    // The same for a draw that hands both straight to DrawFrame: the picture may not be written yet
    // (a layout's first frame is drawn from the decoding engine's pixels).
    virtual const PreparedVideoSample* GetFrameToDraw(dibsection** picture) { return GetCurrentPendingFrame(picture); }
    virtual void DrawFrame(HDC dc, const PreparedVideoSample* sample, const dibsection& picture) = 0;
    // The recorded errors of the player thread and the frame loader, joined by a line break.
    virtual const wchar_t* ErrorMessage() const;

    // The clip frame, from 1, of the logical frame that keeps rising past the wrap-around.
    int CurrentPhysicalVideoFrame() const;
    // The window's size over the output size.
    double CurrentScaleX() const;
    double CurrentScaleY() const;
    int NumberOfVideoFrames() const;
    double NativeVideoFrameRate() const;
    int NativeVideoFrameWidth() const;
    int NativeVideoFrameHeight() const;
    double SecondsPerVideoFrame() const;
    bool CanZoom() const;
    bool IsZoomEncoded() const;
    double DefaultZoomScale() const;
    // The first zoom scale of the stream's list above scale; 0 when there is none.
    double NextAvailableZoomScale(double scale) const;
    double CurrentNormalizedPosition() const;
    // (frame - 1) / (frames - 1) within 0 to 1; 0 for a clip of one frame.
    double NormalizedPosition(int frame) const;
    void VideoBlockSizes(int& a, int& b, int& c, int& d) const;
    VisualSubtitles& GetSubtitles() { return content.subtitles.visual_subtitles; }
    const VisualSubtitles& GetConstSubtitles() const { return content.subtitles.visual_subtitles; }
    SpokenSubtitles& GetNarration() { return content.narration.spoken_subtitles; }
    const SpokenSubtitles& GetConstNarration() const { return content.narration.spoken_subtitles; }
    // The records of the side files the two lists came from, through which they are saved.
    SideFile& GetSubtitleFile() { return content.subtitles.file; }
    SideFile& GetNarrationFile() { return content.narration.file; }
    string GetFileSpec() { return content.file_spec; }
    // Whether the lists read from the side files are in the subtitle and narration lists. The
    // side files are read on a thread of their own while the first picture is made; until the
    // window takes them in (a message to itself once they are read) both lists are empty, and
    // the shell holds back the commands that edit or save them. Taken in, they stand at the frame
    // on screen, their load errors show as notices, and the listeners hear kSideFilesRead.
    bool SideListsTakenIn() const { return side_lists_in; }
    // The side files' reading is no longer wanted (stopped, its thread ended): the lists stay as
    // they are, a reopening's carried edits, and count as taken in.
    void DropSideFileReading();
    // The lists read are not used (reason: why, such as lists that do not pair up): both lists
    // are emptied, and each side file read is left as one that failed to load, with reason as its
    // error: nothing of it is drawn or spoken, and saving never writes over it.
    void SetAsideSideLists(const string& reason);
    static constexpr double kNoticeSeconds = 5.0;
    // The reading thread's word to the window that the side files are read.
    static constexpr unsigned int kSideFilesReadMessage = WM_APP + 0x47;
    // The stream time of the clip's first frame: where the subtitle and narration lists' time of
    // the clip begins.
    const Time& ClipStartTime() const { return content.start_time; }
    MouseEventTracker& GetMouse() { return mouse; }
    // The mouse tracker follows a press in this window and no on-screen control is tracked.
    bool IsMouseDragging();
    bool ErrorOccurred() const { return error_occurred.load(std::memory_order_acquire); }
    const FrameRecords& VideoFrameStatistics() const { return frame_statistics; }
    // The listed statistic of that global identifier (the player's statistic table names them);
    // null when the window lists none.
    const Statistic* FindStatistic(int globalId) const;

protected:
    // Whether a decoded frame is copied into picture byte for byte: the decoder's rows are the
    // picture's (no crop, no scaling, a 32-bit picture at the output size).
    bool decoded_is_picture(const dibsection& picture) const;
    // After a zoom change: moves the window to the frame's size where it stands in its parent, or
    // lays it out at once when the size is unchanged (a move to the same size sends no WM_SIZE).
    void fit_window_to_frame();
    // A new engine for the stream with the window's decoding threads and the slots of one picture
    // (groups of pictures are learnt while playing; the video window grows the slots to them).
    KYVDecoderEx* new_engine(VELOMAVideoMediaStream& stream) const;
    // The slots an engine for the stream is made with (PlayerEngineSlots): twice the decoding
    // threads, no more than the stream's frames.
    unsigned short own_engine_slots(const VELOMAVideoMediaStream& stream) const;
    // Opening: the file's video stream is known and the engine is made next (the longest step of
    // opening); a concrete window may start work of its own meanwhile.
    virtual void video_stream_found(const VELOMAVideoMediaStream& /*stream*/) {}
    // Opening, once the container and the engine are made: what the concrete window reads of the
    // clip before its window is made (the clip's start, a still image's frame). Runs on the
    // opening's reading thread, under its budget and stop, like the rest of OpenContent.
    virtual void read_opened_clip(const DovivozEravereWindowCreationParameters& /*parameters*/) {}
    // Sets the video stream's zoom to scale and makes an engine for it; when that fails the stream
    // goes back to its old zoom (the old engine still decodes at it) and the failure is passed on.
    KYVDecoderEx* new_engine_at_zoom(double scale);
    // Fills the client area in red: the window's picture after a fatal error.
    void paint_error(HDC dc) const;
    // A copy of picture in to; false, and to untouched, when there is no picture.
    static bool copy_shown(const dibsection& picture, dibsection& to);
    // Copies a decoded frame into the prepared frame's picture (the form below).
    void copy(IMediaSample& decoded, PreparedVideoSample& target);
    // Straight when the surface is a 32-bit picture of the output size, else scaled through GDI+.
    // Throws data_exception when the decoded frame holds fewer rows or pixels than the copy reads.
    void copy(IMediaSample& decoded, dibsection& surface);
    // The form for streams whose coded size differs from their display size.
    void copy_subrect(IMediaSample& decoded, dibsection& surface);
    // A 32-bit black picture with a checkerboard of 64-pixel squares, white at the top left.
    void resize_pixel_surface(dibsection& surface, int width, int height);
    // Starts reading the side files beside the open file on a thread of their own; the child
    // window must exist, as the thread tells it when they are read.
    void start_side_file_reading();

    // The recorders, the displayed statistics, their list and the corners; made with the window,
    // filled by Create.
    std::unique_ptr<WindowStatistics> statistics;
    bool statistics_visible = false;
    bool minimized = false;
    RECT virtual_screen{0, 0, 0, 0};  // empty: not set
    std::atomic<bool> error_occurred{false};
    mutable string error_text;
    string error_messages[2];                      // by VovudivOvavaPlayerThreadID
    wchar_t* error_buffer = nullptr;               // the caller's; null without one
    unsigned long long error_buffer_capacity = 0;  // characters before the terminator
    MouseEventTracker mouse;
    DovivozEravere content;
    KYVDecoderEx* decoder = nullptr;  // owned
    int decoding_threads = kDefaultDecodingThreads;
    int bottom_cropping = 0;
    FrameRecords frame_statistics;  // one per frame of the clip, made as frames are delivered
    bool controls_auto_hide = true;
    bool controls_require_mouse_over = true;
    bool mouse_can_be_in_parent = true;
    PlayerStopwatch input_idle;  // on the video window's time source
    ZuzidivUdizevControlsPosition controls_position = kControlsAtBottom;
    dibsection* control_bitmaps = nullptr;  // the shell's five, not owned
    dibsection scaling_surface;             // scratch picture of the output size for scaled copies
    RECT visible_rect{0, 0, 0, 0};
    double last_blit_time = 0.0;
    ITextToSpeechSystem* speech_system = nullptr;  // not owned
    FakeWindowControls drawn_controls;
    bool keep_unscaled_frames = true;
    std::unique_ptr<SideFileReading> side_reading;  // while the side files are being read
    bool content_opened = false;                    // OpenContent has run
    bool side_lists_in = false;                     // see SideListsTakenIn

private:
    // The side files read go into the lists (on kSideFilesReadMessage).
    void take_side_lists();
    // Offers a mouse notification to the concrete window, else to the listeners.
    void offer_mouse_event(int code);
    void handle_mouse_button(unsigned int message, long long lParam);
    // Parts of Create.
    void take_parameters(const DovivozEravereWindowCreationParameters& parameters);
    void open_content(const DovivozEravereWindowCreationParameters& parameters);
    void create_child_window(const DovivozEravereWindowCreationParameters& parameters);
    void release_opened_content() noexcept;
    // The integer zoom factor both copies take their row lengths from.
    int decoded_zoom_factor() const;
    // Copies the output-size window at (left, top) of the decoded frame; scales when needed.
    void copy_window(IMediaSample& decoded, dibsection& surface, int left, int top);
    void scale_into(dibsection& surface);

protected:
    // Step of Create that publishes the statistics known once the file is open; kept apart so
    // tests can watch the recorder.
    void publish_content_statistics(int bufferSizeMb, bool buffered, int threads);
    // The properties texts of the open content that every player window shows: labels and values,
    // line k of one belonging to line k of the other.
    void content_properties(string& labels, string& values) const;
};

}  // namespace KYV
