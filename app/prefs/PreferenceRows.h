// Every stored preference in one row: its kind, field, default, registry place and, for a value
// the options window edits, the label of its property and what a change asks of the program. The
// rows are the preference's only home: each option class declares its fields and properties by
// expanding its own list (KYV_DECLARE_ROWS, in VelomaPlayerPrefs.h), and KYV_PREFERENCE_ROWS
// strings all the lists together in the registry's order, from which VelomaPlayerPrefs labels the
// properties, copies the values into them and back, keeps them in step when a command sets a
// value, reads or writes the registry, and gives a value outside its kind its default back
// (after loading, on "Apply" and when a command sets it).
//
// Adding a preference is one row in the list of its class; showing it in the options window is
// one more line there, in the group it belongs to (VelomaPlayerOptionsWindow::build_groups).
//
// A row is one of
//   EDITED(owner, kind, name, initial, key, value, label, effect): a field the options window
//     edits through the property name##Property (subtitles.enabled: subtitles.enabledProperty).
//   STORED(owner, kind, name, initial, key, value): kept in the registry only; no property, or one
//     made from several fields (the fonts' face, size and bold, handled by hand in
//     VelomaPlayerPrefs.cpp).
// and the full list has one more:
//   STATISTICS_LIST(key): the statistics manager's list, walked by its own transfer.
// owner: the object holding the field as the walks over every preference see it (logging,
//   playlistHandling.window; (*this) for the preferences' own fields). A list takes it as its
//   last argument and hands it to each row; a class declaring its rows passes nothing.
// kind: Bool, Int, Int(from, to), Count (1 and more), Text, Color or Rect (preference_kind
//   below): the field's type, for an edited row its property's type, and the values it holds.
// name: the field; initial: its default, evaluated when a preferences object is made.
// key: the sub-key below the preferences' own key (empty or starting with a backslash); value:
//   the registry value's name; label: the property's label in the options window; effect: one of
//   kNoRestart, kReopen (reopening the file takes it) or kRestart (a restart takes it).
// A list's macro ends each line with a backslash, so notes inside it are /* */ comments; the
// notes of a whole list stand above it.
//
// Not rows, by design: the playlist font and its item spacing (never stored, every start begins
// with the same font), the property looks (units, choice lists, fixed choices, widths: set in
// VelomaPlayerPrefs.cpp beside the lists they need) and the statistics text protection's check
// on "Apply" (outlined is refused there). The library roots are an array the shell indexes by
// number: declared by hand, their four rows stand in the full list.
#pragma once

#include <windows.h>

#include <climits>
#include <type_traits>

#include "common/kyv_string.h"
#include "player/PlayerDefaults.h"
#include "ui/kyv_data_property.h"

namespace KYV::shell::preference_kind {

// A kind names a field's type, its property's type and the values the field may hold; a value
// outside them (read from the registry, typed into the options window, set by a command) gives
// way to the row's default.
struct BoolKind {
    using Field = bool;
    using Property = KYV::BooleanProperty;
    constexpr bool holds(bool) const { return true; }
};
struct IntKind {
    using Field = int;
    using Property = KYV::IntegerProperty;
    int lowest = INT_MIN;
    int highest = INT_MAX;
    // The kind of the integers from lowest to highest: Int(0, 1).
    constexpr IntKind operator()(int from, int to) const { return IntKind{from, to}; }
    constexpr bool holds(int value) const { return value >= lowest && value <= highest; }
};
struct TextKind {
    using Field = KYV::string;
    using Property = KYV::TextProperty;
    bool holds(const KYV::string&) const { return true; }
};
struct ColorKind {
    using Field = unsigned long;  // COLORREF
    using Property = KYV::RgbColorProperty;
    constexpr bool holds(unsigned long) const { return true; }
};
struct RectKind {
    using Field = RECT;  // stored only: no property edits a rectangle
    constexpr bool holds(const RECT& rect) const { return rect.right >= rect.left; }
};

inline constexpr BoolKind Bool;
inline constexpr IntKind Int;                // any integer; Int(from, to) a range
inline constexpr IntKind Count{1, INT_MAX};  // sizes and counts: 1 and more
inline constexpr TextKind Text;
inline constexpr ColorKind Color;
inline constexpr RectKind Rect;  // right never left of left

}  // namespace KYV::shell::preference_kind

// The field type and property type of a row's kind.
#define KYV_PREFERENCE_FIELD(kind) std::remove_cvref_t<decltype(::KYV::shell::preference_kind::kind)>::Field
#define KYV_PREFERENCE_PROPERTY(kind) \
    std::remove_cvref_t<decltype(::KYV::shell::preference_kind::kind)>::Property
// Gives the field its default back when its kind does not hold its value.
#define KYV_MEND_PREFERENCE(owner, kind, name, initial) \
    if (!::KYV::shell::preference_kind::kind.holds(owner.name)) owner.name = initial;

// clang-format off

// Inside an option class: declares the field of every row of LIST, with its default, and the
// property of every edited row.
#define KYV_DECLARE_ROWS(LIST) LIST(KYV_DECLARE_EDITED_ROW, KYV_DECLARE_STORED_ROW, )
#define KYV_DECLARE_EDITED_ROW(owner, kind, name, initial, key, value, label, effect)                         \
    KYV_PREFERENCE_FIELD(kind) name = initial;                                                                \
    KYV_PREFERENCE_PROPERTY(kind) name##Property;
#define KYV_DECLARE_STORED_ROW(owner, kind, name, initial, key, value)                                        \
    KYV_PREFERENCE_FIELD(kind) name = initial;

// VelomaPlayerPrefs' own. Sizes in MiB; the full-screen rectangle is used only when its width is
// above 0.
#define KYV_GENERAL_ROWS(EDITED, STORED, owner)                                                               \
    EDITED(owner, Bool, keepWindowSize, false, L"", L"KeepWindowSize", L"Keep application window size",       \
           kNoRestart)                                                                                        \
    EDITED(owner, Bool, disableScreensaver, true, L"", L"DisableScreensaver",                                 \
           L"Disable screensaver when playing video", kNoRestart)                                             \
    STORED(owner, Rect, fullScreenRect, kUnsetRect, L"", L"FullScreenRect")                                   \
    EDITED(owner, Color, backgroundColor, RGB(0, 0, 0), L"", L"BackgroundColor", L"Player background color",  \
           kNoRestart)                                                                                        \
    EDITED(owner, Bool, bufferFileReading, true, L"", L"BufferFileReading", L"Buffer low-level file reading", \
           kReopen)                                                                                           \
    EDITED(owner, Bool, pauseOnOpen, false, L"", L"PauseOnOpen", L"Open media files in paused state",         \
           kNoRestart)                                                                                        \
    EDITED(owner, Count, playerFrameCacheSize, MachineFrameCacheSizeMB(), L"", L"PlayerFrameCacheSize",       \
           L"Video frame cache size", kReopen)                                                                \
    EDITED(owner, Bool, centerWhenZooming, true, L"", L"CenterWhenZooming", L"Center when zooming",           \
           kNoRestart)                                                                                        \
    EDITED(owner, Count, numberOfDecodingThreads, KYV::kDefaultDecodingThreads, L"",                          \
           L"NumberOfDecodingThreads", L"Number of decoding threads", kReopen)                                \
    EDITED(owner, Int(1, LargestBufferSizeMB()), fileBufferSize, 64, L"", L"FileBufferSize",                  \
           L"Read-ahead file buffer size", kReopen)                                                           \
    EDITED(owner, Bool, autoCalcPerformance, true, L"", L"AutoCalcPerformance",                               \
           L"Auto-calculate performance settings", kNoRestart)

// The level is the highest level logged; the format is a number of the log-format list.
#define KYV_LOGGING_ROWS(EDITED, STORED, owner)                                                               \
    EDITED(owner, Text, outputFile, DefaultLogOutputFile(), L"\\Logging", L"OutputFile", L"Output file",      \
           kRestart)                                                                                          \
    EDITED(owner, Int, level, 200, L"\\Logging", L"Level", L"Log messages up to level", kRestart)             \
    EDITED(owner, Int(0, 1), format, 0, L"\\Logging", L"Format", L"Log file format", kRestart)

#define KYV_STATS_CSV_LOG_ROWS(EDITED, STORED, owner)                                                         \
    EDITED(owner, Bool, enabled, true, L"\\StatsCsvLog", L"Enabled", L"Enable per-frame stats CSV logging",   \
           kNoRestart)

// The console window's keep-on-top state, and its place among the places below: kept and saved
// as stored settings hold them, read by nothing (the program makes no console window).
#define KYV_CONSOLE_ROWS(EDITED, STORED, owner)                                                               \
    STORED(owner, Bool, alwaysOnTop, true, L"\\Console", L"AlwaysOnTop")

#define KYV_MAGNIFIER_ROWS(EDITED, STORED, owner)                                                             \
    STORED(owner, Bool, alwaysOnTop, true, L"\\Magnifier", L"AlwaysOnTop")

// The options window's keep-on-top state.
#define KYV_PROPERTIES_WINDOW_ROWS(EDITED, STORED, owner)                                                     \
    STORED(owner, Bool, wndAlwaysOnTop, true, L"\\Properties", L"WndAlwaysOnTop")

// Remembered places: each window's normal outer rectangle in screen coordinates (where it stands
// when neither minimised nor maximised), and whether it was maximised.
#define KYV_WINDOW_PLACE_ROWS(EDITED, STORED, owner)                                                          \
    STORED(owner, Rect, appWindowRect, kNeverPlaced, L"\\Windows", L"AppWindowRect")                          \
    STORED(owner, Rect, consoleWindowRect, kNeverPlaced, L"\\Windows", L"ConsoleWindowRect")                  \
    STORED(owner, Rect, playlistWindowRect, kNeverPlaced, L"\\Windows", L"PlaylistWindowRect")                \
    STORED(owner, Rect, statsConfigWindowRect, kNeverPlaced, L"\\Windows", L"StatsConfigWindowRect")          \
    STORED(owner, Rect, propertiesWindowRect, kNeverPlaced, L"\\Windows", L"PropertiesWindowRect")            \
    STORED(owner, Rect, magnifierWindowRect, kNeverPlaced, L"\\Windows", L"MagnifierWindowRect")              \
    STORED(owner, Bool, appWindowMaximised, false, L"\\Windows", L"AppWindowMaximized")                       \
    STORED(owner, Bool, playlistWindowMaximised, false, L"\\Windows", L"PlaylistWindowMaximized")             \
    STORED(owner, Bool, statsConfigWindowMaximised, false, L"\\Windows", L"StatsConfigWindowMaximized")       \
    STORED(owner, Bool, propertiesWindowMaximised, false, L"\\Windows", L"PropertiesWindowMaximized")         \
    STORED(owner, Bool, magnifierWindowMaximised, false, L"\\Windows", L"MagnifierWindowMaximized")

// The position is a number of the position list: 0 bottom, 1 top.
#define KYV_PLAYER_CONTROLS_ROWS(EDITED, STORED, owner)                                                       \
    EDITED(owner, Bool, visibleWhenMouseOver, true, L"\\PlayerControls", L"VisibleWhenMouseOver",             \
           L"Controls visible only when mouse is over player window", kNoRestart)                             \
    EDITED(owner, Bool, mouseCanBeOutside, true, L"\\PlayerControls", L"MouseCanBeOutside",                   \
           L"Controls visible if mouse over player's application window too", kNoRestart)                     \
    EDITED(owner, Bool, autoHide, true, L"\\PlayerControls", L"AutoHide",                                     \
           L"Auto-hide controls when player not in use", kNoRestart)                                          \
    EDITED(owner, Int(0, 1), position, 0, L"\\PlayerControls", L"Position", L"Position", kNoRestart)

#define KYV_PLAYLIST_ROWS(EDITED, STORED, owner)                                                              \
    EDITED(owner, Bool, loop, true, L"\\PlaylistHandling", L"Loop", L"Loop playlist playback", kNoRestart)    \
    EDITED(owner, Bool, keepWindowSize, false, L"\\PlaylistHandling", L"KeepWindowSize",                      \
           L"Keep window size when playing playlist", kNoRestart)                                             \
    EDITED(owner, Text, editorApp, kDefaultPlaylistEditor, L"\\PlaylistHandling", L"EditorApp",               \
           L"Playlist editor", kNoRestart)

#define KYV_PLAYLIST_WINDOW_ROWS(EDITED, STORED, owner)                                                       \
    STORED(owner, Bool, alwaysOnTop, true, L"\\PlaylistHandling\\Window", L"AlwaysOnTop")                     \
    EDITED(owner, Color, gridHeaderBkgnd, RGB(0, 0, 0), L"\\PlaylistHandling\\Window\\GridHeader", L"Bkgnd",  \
           L"Grid header background", kNoRestart)                                                             \
    EDITED(owner, Color, gridHeaderTextBkgnd, RGB(32, 32, 32), L"\\PlaylistHandling\\Window\\GridHeader",     \
           L"TextBkgnd", L"Grid header text background", kNoRestart)                                          \
    EDITED(owner, Color, gridHeaderText, RGB(192, 192, 192), L"\\PlaylistHandling\\Window\\GridHeader",       \
           L"Text", L"Grid header text", kNoRestart)                                                          \
    EDITED(owner, Color, gridBodyText, RGB(190, 190, 190), L"\\PlaylistHandling\\Window\\GridBody", L"Text",  \
           L"Grid text", kNoRestart)                                                                          \
    EDITED(owner, Color, gridBodyBkgnd, RGB(0, 0, 0), L"\\PlaylistHandling\\Window\\GridBody", L"Bkgnd",      \
           L"Grid background", kNoRestart)                                                                    \
    EDITED(owner, Color, gridBodySelectedText, RGB(255, 255, 120), L"\\PlaylistHandling\\Window\\GridBody",   \
           L"SelectedText", L"Grid selected text", kNoRestart)                                                \
    EDITED(owner, Color, gridBodySelection, RGB(32, 32, 32), L"\\PlaylistHandling\\Window\\GridBody",         \
           L"Selection", L"Grid selection", kNoRestart)                                                       \
    EDITED(owner, Color, gridBodyTrackedItem, RGB(0, 0, 0), L"\\PlaylistHandling\\Window\\GridBody",          \
           L"TrackedItem", L"Grid tracked item", kNoRestart)                                                  \
    EDITED(owner, Color, gridBodyDragTarget, RGB(0, 0, 0), L"\\PlaylistHandling\\Window\\GridBody",           \
           L"DragTarget", L"Grid drag target", kNoRestart)

// Font sizes in points; the text protection is never outlined (Load and "Apply" turn it into
// shadowed); confWndAlwaysOnTop is the statistics manager's keep-on-top state.
#define KYV_STATISTICS_ROWS(EDITED, STORED, owner)                                                            \
    EDITED(owner, Bool, visible, false, L"\\Statistics", L"Visible", L"Show", kNoRestart)                     \
    EDITED(owner, Count, fontSizeFullScreen, 36, L"\\Statistics", L"FontSizeFullScreen",                      \
           L"Font size (fullscreen)", kNoRestart)                                                             \
    STORED(owner, Text, fontName, L"Arial", L"\\Statistics", L"Font")                                         \
    STORED(owner, Count, fontSize, 16, L"\\Statistics", L"FontSize")                                          \
    STORED(owner, Bool, fontBold, false, L"\\Statistics", L"FontBold")                                        \
    EDITED(owner, Int(kProtectNone, kProtectBlocked), textProtection, kProtectShadowed, L"\\Statistics",     \
           L"TextProtection", L"Text protection", kNoRestart)                                                 \
    EDITED(owner, Bool, drawLines, true, L"\\Statistics", L"DrawLines", L"Show lines between items",          \
           kNoRestart)                                                                                        \
    STORED(owner, Bool, confWndAlwaysOnTop, true, L"\\Statistics", L"ConfWndAlwaysOnTop")

// Font sizes in points; editorApp is the outside program for subtitle and narration files.
#define KYV_SUBTITLE_ROWS(EDITED, STORED, owner)                                                              \
    STORED(owner, Text, fontName, L"Arial", L"\\Streams\\Subtitles", L"Font")                                 \
    EDITED(owner, Count, fontSizeFullScreen, 36, L"\\Streams\\Subtitles", L"FontSizeFullScreen",              \
           L"Font size when fullscreen", kNoRestart)                                                          \
    STORED(owner, Count, fontSize, 24, L"\\Streams\\Subtitles", L"FontSize")                                  \
    STORED(owner, Bool, fontBold, true, L"\\Streams\\Subtitles", L"FontBold")                                 \
    EDITED(owner, Bool, speak, false, L"\\Streams\\Subtitles", L"Speak", L"Speak", kNoRestart)                \
    EDITED(owner, Bool, enabled, false, L"\\Streams\\Subtitles", L"Enabled", L"Show", kNoRestart)             \
    EDITED(owner, Int(kProtectNone, kProtectBlocked), textProtection, kProtectOutlined,                       \
           L"\\Streams\\Subtitles", L"TextProtection", L"Text protection", kNoRestart)                        \
    EDITED(owner, Text, editorApp, L"", L"\\Streams\\Subtitles", L"EditorApp", L"Subtitle editor",            \
           kNoRestart)                                                                                        \
    EDITED(owner, Color, fontColor, RGB(255, 255, 0), L"\\Streams\\Subtitles", L"FontColor", L"Color",        \
           kNoRestart)

#define KYV_LOCAL_NARRATION_ROWS(EDITED, STORED, owner)                                                       \
    EDITED(owner, Bool, enabled, true, L"\\Streams\\LocalNarration", L"Enabled", L"Enable local narration",   \
           kNoRestart)

// Every row in the registry's order, for the walks inside VelomaPlayerPrefs' members.
#define KYV_PREFERENCE_ROWS(EDITED, STORED, STATISTICS_LIST)                                                  \
    KYV_GENERAL_ROWS(EDITED, STORED, (*this))                                                                 \
    KYV_LOGGING_ROWS(EDITED, STORED, logging)                                                                 \
    KYV_STATS_CSV_LOG_ROWS(EDITED, STORED, statsCsvLog)                                                       \
    KYV_CONSOLE_ROWS(EDITED, STORED, console)                                                                 \
    KYV_MAGNIFIER_ROWS(EDITED, STORED, magnifier)                                                             \
    KYV_WINDOW_PLACE_ROWS(EDITED, STORED, windows)                                                            \
    STORED((*this), Text, libraryRoots[0], L"", L"\\Libraries\\Roots", L"Folder0")                            \
    STORED((*this), Text, libraryRoots[1], L"", L"\\Libraries\\Roots", L"Folder1")                            \
    STORED((*this), Text, libraryRoots[2], L"", L"\\Libraries\\Roots", L"Folder2")                            \
    STORED((*this), Text, libraryRoots[3], L"", L"\\Libraries\\Roots", L"Folder3")                            \
    KYV_PLAYER_CONTROLS_ROWS(EDITED, STORED, playerControls)                                                  \
    KYV_PLAYLIST_ROWS(EDITED, STORED, playlistHandling)                                                       \
    KYV_PLAYLIST_WINDOW_ROWS(EDITED, STORED, playlistHandling.window)                                         \
    KYV_PROPERTIES_WINDOW_ROWS(EDITED, STORED, properties)                                                    \
    KYV_STATISTICS_ROWS(EDITED, STORED, statistics)                                                           \
    STATISTICS_LIST(L"\\Statistics")                                                                          \
    KYV_SUBTITLE_ROWS(EDITED, STORED, subtitles)                                                              \
    KYV_LOCAL_NARRATION_ROWS(EDITED, STORED, localNarration)

// clang-format on
