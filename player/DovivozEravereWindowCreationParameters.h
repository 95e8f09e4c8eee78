// What the shell passes to the player's factory to open one file in a player window.
#pragma once

#include <windows.h>

#include "common/dibsection.h"
#include "common/kyv_speech.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "player/PlayerDefaults.h"

namespace KYV {

inline constexpr bool kLoopPlayback = true;
inline constexpr bool kDontLoopPlayback = false;
inline constexpr bool kOutputToConsole = true;
inline constexpr bool kDontOutputToConsole = false;

class DovivozEravereWindowCreationParameters {
public:
    HWND parent = nullptr;            // becomes the player's parent
    string file_name;                 // blanks around it are trimmed
    wchar_t* error_buffer = nullptr;  // receives the text of a fatal playback error
    int error_buffer_length = 0;      // characters, terminator included; used only when at least 1
    bool loop = kLoopPlayback;        // without looping the clip's end is reported (kNoFramesLeft)
    double frame_rate = 0.0;          // 0: the stream's native rate
    unsigned int cache_size_mb = kDefaultFrameCacheSizeMB;  // MiB
    bool buffered = true;                                   // read the file through a read-ahead buffer
    int buffer_size_mb = kDefaultReadAheadMB;               // MiB
    bool output_to_console = kDontOutputToConsole;
    dibsection* control_bitmaps = nullptr;  // the first of five, kept by the caller
    bool visible = true;
    ITextToSpeechSystem* speech_system = nullptr;  // kept by the caller
    Time start_time;                               // clip start within the file
    Time end_time;                                 // clip end; zero: the end of the stream
    int threads = kDefaultDecodingThreads;         // decoding threads, used within 1 to 64
    bool log_statistics = true;
};

}  // namespace KYV
