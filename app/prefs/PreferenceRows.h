// Every stored preference in one row, in the order the registry walk visits them. The field and
// its default are declared in VelomaPlayerPrefs.h; a row says where the value lives in the
// registry and, for a value the options window edits, the label of its property and what a
// change asks of the program. From these rows VelomaPlayerPrefs labels the properties, copies the
// values into them and back, keeps them in step when a command sets a value, and reads or writes
// the registry, so adding a preference is its field, its property and one row here.
//
// A list user defines three macros and passes them in:
//   EDITED(field, key, value, label, effect): a number, boolean, text or colour field edited by
//     the property named field##Property (the token pasting appends "Property" to the last name
//     of the path: subtitles.enabled edits through subtitles.enabledProperty).
//   STORED(field, key, value): kept in the registry only; no property, or one made from several
//     fields (the fonts' face, size and bold, handled by hand in VelomaPlayerPrefs.cpp).
//   STATISTICS_LIST(key): the statistics manager's list, walked by its own transfer.
// key is the sub-key below the preferences' own key (empty or starting with a backslash); value
// is the registry value's name. effect is one of kNoRestart, kReopen (buffering, read-ahead,
// frame cache and threads: reopening the file takes them) or kRestart (the log output settings:
// a restart takes them).
//
// Not rows, by design: the playlist font and its item spacing (never stored, every start begins
// with the same font), the property looks (units, choice lists, fixed choices, widths: set in
// VelomaPlayerPrefs.cpp beside the lists they need) and the statistics text protection's check
// on "Apply" (outlined is refused there).
#pragma once

// clang-format off
#define KYV_PREFERENCE_ROWS(EDITED, STORED, STATISTICS_LIST)                                                   \
    EDITED(keepWindowSize, L"", L"KeepWindowSize", L"Keep application window size", kNoRestart)                \
    EDITED(disableScreensaver, L"", L"DisableScreensaver", L"Disable screensaver when playing video",          \
           kNoRestart)                                                                                          \
    STORED(fullScreenRect, L"", L"FullScreenRect")                                                              \
    EDITED(backgroundColor, L"", L"BackgroundColor", L"Player background color", kNoRestart)                   \
    EDITED(bufferFileReading, L"", L"BufferFileReading", L"Buffer low-level file reading", kReopen)            \
    EDITED(pauseOnOpen, L"", L"PauseOnOpen", L"Open media files in paused state", kNoRestart)                  \
    EDITED(playerFrameCacheSize, L"", L"PlayerFrameCacheSize", L"Video frame cache size", kReopen)             \
    EDITED(centerWhenZooming, L"", L"CenterWhenZooming", L"Center when zooming", kNoRestart)                   \
    EDITED(numberOfDecodingThreads, L"", L"NumberOfDecodingThreads", L"Number of decoding threads", kReopen)   \
    EDITED(fileBufferSize, L"", L"FileBufferSize", L"Read-ahead file buffer size", kReopen)                    \
    EDITED(autoCalcPerformance, L"", L"AutoCalcPerformance", L"Auto-calculate performance settings",           \
           kNoRestart)                                                                                          \
    EDITED(logging.outputFile, L"\\Logging", L"OutputFile", L"Output file", kRestart)                          \
    EDITED(logging.level, L"\\Logging", L"Level", L"Log messages up to level", kRestart)                       \
    EDITED(logging.format, L"\\Logging", L"Format", L"Log file format", kRestart)                              \
    EDITED(statsCsvLog.enabled, L"\\StatsCsvLog", L"Enabled", L"Enable per-frame stats CSV logging",           \
           kNoRestart)                                                                                          \
    STORED(console.alwaysOnTop, L"\\Console", L"AlwaysOnTop")                                                   \
    STORED(magnifier.alwaysOnTop, L"\\Magnifier", L"AlwaysOnTop")                                               \
    STORED(windows.appWindowRect, L"\\Windows", L"AppWindowRect")                                               \
    STORED(windows.consoleWindowRect, L"\\Windows", L"ConsoleWindowRect")                                       \
    STORED(windows.playlistWindowRect, L"\\Windows", L"PlaylistWindowRect")                                     \
    STORED(windows.statsConfigWindowRect, L"\\Windows", L"StatsConfigWindowRect")                               \
    STORED(windows.propertiesWindowRect, L"\\Windows", L"PropertiesWindowRect")                                 \
    STORED(windows.magnifierWindowRect, L"\\Windows", L"MagnifierWindowRect")                                   \
    STORED(libraryRoots[0], L"\\Libraries\\Roots", L"Folder0")                                                  \
    STORED(libraryRoots[1], L"\\Libraries\\Roots", L"Folder1")                                                  \
    STORED(libraryRoots[2], L"\\Libraries\\Roots", L"Folder2")                                                  \
    STORED(libraryRoots[3], L"\\Libraries\\Roots", L"Folder3")                                                  \
    EDITED(playerControls.visibleWhenMouseOver, L"\\PlayerControls", L"VisibleWhenMouseOver",                  \
           L"Controls visible only when mouse is over player window", kNoRestart)                              \
    EDITED(playerControls.mouseCanBeOutside, L"\\PlayerControls", L"MouseCanBeOutside",                        \
           L"Controls visible if mouse over player's application window too", kNoRestart)                      \
    EDITED(playerControls.autoHide, L"\\PlayerControls", L"AutoHide",                                          \
           L"Auto-hide controls when player not in use", kNoRestart)                                            \
    EDITED(playerControls.position, L"\\PlayerControls", L"Position", L"Position", kNoRestart)                 \
    EDITED(playlistHandling.loop, L"\\PlaylistHandling", L"Loop", L"Loop playlist playback", kNoRestart)       \
    EDITED(playlistHandling.keepWindowSize, L"\\PlaylistHandling", L"KeepWindowSize",                          \
           L"Keep window size when playing playlist", kNoRestart)                                               \
    EDITED(playlistHandling.editorApp, L"\\PlaylistHandling", L"EditorApp", L"Playlist editor", kNoRestart)    \
    STORED(playlistHandling.window.alwaysOnTop, L"\\PlaylistHandling\\Window", L"AlwaysOnTop")                  \
    EDITED(playlistHandling.window.gridHeaderBkgnd, L"\\PlaylistHandling\\Window\\GridHeader", L"Bkgnd",       \
           L"Grid header background", kNoRestart)                                                               \
    EDITED(playlistHandling.window.gridHeaderTextBkgnd, L"\\PlaylistHandling\\Window\\GridHeader",             \
           L"TextBkgnd", L"Grid header text background", kNoRestart)                                            \
    EDITED(playlistHandling.window.gridHeaderText, L"\\PlaylistHandling\\Window\\GridHeader", L"Text",         \
           L"Grid header text", kNoRestart)                                                                     \
    EDITED(playlistHandling.window.gridBodyText, L"\\PlaylistHandling\\Window\\GridBody", L"Text",             \
           L"Grid text", kNoRestart)                                                                            \
    EDITED(playlistHandling.window.gridBodyBkgnd, L"\\PlaylistHandling\\Window\\GridBody", L"Bkgnd",           \
           L"Grid background", kNoRestart)                                                                      \
    EDITED(playlistHandling.window.gridBodySelectedText, L"\\PlaylistHandling\\Window\\GridBody",              \
           L"SelectedText", L"Grid selected text", kNoRestart)                                                  \
    EDITED(playlistHandling.window.gridBodySelection, L"\\PlaylistHandling\\Window\\GridBody", L"Selection",   \
           L"Grid selection", kNoRestart)                                                                       \
    EDITED(playlistHandling.window.gridBodyTrackedItem, L"\\PlaylistHandling\\Window\\GridBody",               \
           L"TrackedItem", L"Grid tracked item", kNoRestart)                                                    \
    EDITED(playlistHandling.window.gridBodyDragTarget, L"\\PlaylistHandling\\Window\\GridBody",                \
           L"DragTarget", L"Grid drag target", kNoRestart)                                                      \
    STORED(properties.wndAlwaysOnTop, L"\\Properties", L"WndAlwaysOnTop")                                       \
    EDITED(statistics.visible, L"\\Statistics", L"Visible", L"Show", kNoRestart)                               \
    EDITED(statistics.fontSizeFullScreen, L"\\Statistics", L"FontSizeFullScreen", L"Font size (fullscreen)",   \
           kNoRestart)                                                                                          \
    STORED(statistics.fontName, L"\\Statistics", L"Font")                                                       \
    STORED(statistics.fontSize, L"\\Statistics", L"FontSize")                                                   \
    STORED(statistics.fontBold, L"\\Statistics", L"FontBold")                                                   \
    EDITED(statistics.textProtection, L"\\Statistics", L"TextProtection", L"Text protection", kNoRestart)      \
    EDITED(statistics.drawLines, L"\\Statistics", L"DrawLines", L"Show lines between items", kNoRestart)       \
    STORED(statistics.confWndAlwaysOnTop, L"\\Statistics", L"ConfWndAlwaysOnTop")                               \
    STATISTICS_LIST(L"\\Statistics")                                                                            \
    STORED(subtitles.fontName, L"\\Streams\\Subtitles", L"Font")                                                \
    EDITED(subtitles.fontSizeFullScreen, L"\\Streams\\Subtitles", L"FontSizeFullScreen",                       \
           L"Font size when fullscreen", kNoRestart)                                                            \
    STORED(subtitles.fontSize, L"\\Streams\\Subtitles", L"FontSize")                                            \
    STORED(subtitles.fontBold, L"\\Streams\\Subtitles", L"FontBold")                                            \
    EDITED(subtitles.speak, L"\\Streams\\Subtitles", L"Speak", L"Speak", kNoRestart)                           \
    EDITED(subtitles.enabled, L"\\Streams\\Subtitles", L"Enabled", L"Show", kNoRestart)                        \
    EDITED(subtitles.textProtection, L"\\Streams\\Subtitles", L"TextProtection", L"Text protection",           \
           kNoRestart)                                                                                          \
    EDITED(subtitles.editorApp, L"\\Streams\\Subtitles", L"EditorApp", L"Subtitle editor", kNoRestart)         \
    EDITED(subtitles.fontColor, L"\\Streams\\Subtitles", L"FontColor", L"Color", kNoRestart)                   \
    EDITED(localNarration.enabled, L"\\Streams\\LocalNarration", L"Enabled", L"Enable local narration",        \
           kNoRestart)
// clang-format on
