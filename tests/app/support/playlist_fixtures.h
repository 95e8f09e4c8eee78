// Helpers of the active-playlist and narrator tests: a recording speech system, a clock the test
// drives, playlist and narration files written into scratch folders, and what a playlist holds
// as plain values.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/playlist/ActivePlaylist.h"
#include "app/playlist/Narrator.h"
#include "common/kyv_error.h"
#include "common/kyv_notify.h"
#include "common/kyv_speech.h"
#include "common/kyv_trace.h"
#include "playlist/PlaylistDocument.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace apptest {

using namespace KYV::shell;

using kyvtest::Bytes;
using kyvtest::TempFolder;

// A speech system with an engine: everything it is asked to say is recorded.
class RecordingSpeech : public KYV::ITextToSpeechSystem {
public:
    RecordingSpeech() { exists = true; }
    void Output(const wchar_t* text) override { spoken.emplace_back(text); }
    void Mute(bool mute) override { muted = mute; }
    bool IsMute() const override { return muted; }
    double GetDuration(const wchar_t*) const override { return 1.0; }

    std::vector<std::wstring> spoken;
    bool muted = false;
};

// A clock that moves only when the test sets it.
struct DrivenClock {
    double now = 100.0;
    KYV::shell::Narrator::TimeSource source() {
        return [this] { return now; };
    }
};

// Every trace line written while it lives.
class TraceRecorder {
public:
    TraceRecorder() {
        m_previous = KYV::set_trace_sink(&capture);
        lines().clear();
    }
    ~TraceRecorder() { KYV::set_trace_sink(m_previous); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    static std::vector<std::wstring>& lines() {
        static std::vector<std::wstring> recorded;
        return recorded;
    }
    // The recorded lines that start with one of the prefixes, in order.
    static std::vector<std::wstring> starting_with(const std::vector<std::wstring>& prefixes) {
        std::vector<std::wstring> out;
        for (const std::wstring& line : lines()) {
            for (const std::wstring& prefix : prefixes) {
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    out.push_back(line);
                    break;
                }
            }
        }
        return out;
    }

private:
    static void capture(const wchar_t* line) { lines().emplace_back(line); }
    KYV::TraceSink m_previous = nullptr;
};

// Makes a folder the process's current one while it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& path) {
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        m_previous = previous;
        SetCurrentDirectoryW(path.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(m_previous.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::wstring m_previous;
};

inline std::wstring upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// One row of a playlist file.
struct Row {
    std::wstring reference;
    bool enabled = true;
    std::wstring name = L"";
    double startSeconds = 0.0;
    double endSeconds = 0.0;
};

// Writes a playlist file with the product's own writer.
inline void write_playlist(const std::wstring& path, const std::vector<Row>& rows,
                           const std::wstring& basedOn = L"") {
    KYV::PlaylistDocument document;
    document.SetFilespec(path);
    document.SetBasedOnFilespec(basedOn);
    for (const Row& row : rows) {
        KYV::PlaylistItem item;
        item.SetName(row.name);
        item.SetReference(row.reference);
        item.Enable(row.enabled);
        KYV::Time start, end;
        start.SetTotalSeconds(row.startSeconds);
        end.SetTotalSeconds(row.endSeconds);
        item.SetStartTime(start);
        item.SetEndTime(end);
        document.Add(item, false);
    }
    document.Archive(KYV::PlaylistDocument::kWrite);
}

// An empty file: only its existence matters to the flattening.
inline std::wstring touch(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return path;
}

inline std::wstring make_folder(const std::wstring& path) {
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

inline void write_text(const std::wstring& path, const std::string& text) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// An SRT file of (text, start ms, end ms) items, numbered from 1.
struct Cue {
    std::string text;
    int startMs;
    int endMs;
};

inline std::string srt_time(int ms) {
    char out[32];
    snprintf(out, sizeof out, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
             ms % 1000);
    return out;
}

inline void write_srt(const std::wstring& path, const std::vector<Cue>& cues) {
    std::string text;
    int index = 0;
    for (const Cue& cue : cues) {
        text += std::to_string(++index) + "\r\n" + srt_time(cue.startMs) + " --> " + srt_time(cue.endMs) +
                "\r\n" + cue.text + "\r\n\r\n";
    }
    write_text(path, text);
}

inline std::vector<std::wstring> references(const KYV::Playlist& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetConstAt(i).GetReference());
    return out;
}

inline std::vector<std::wstring> names(const KYV::Playlist& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetConstAt(i).GetName());
    return out;
}

// What a failing call threw: a bare narrow or wide text as it is, the exception family by its
// describe text; empty when nothing was thrown.
inline std::wstring error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const char* text) {
        return KYV::string(text);
    } catch (const wchar_t* text) {
        return text;
    } catch (const KYV::exception& e) {
        return e.describe();
    }
    return L"";
}

// Listens like the shell: copies every entry handed over (ActivePlaylist::kNextItemCode) and
// counts other codes.
class HandOverRecorder : public KYV::Listener {
public:
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override {
        if (code != KYV::shell::ActivePlaylist::kNextItemCode) {
            otherCodes.push_back(code);
            return;
        }
        const auto* item = static_cast<const KYV::PlaylistItem*>(data);
        handed.push_back(item->GetName());
        selectedWhenHanded.push_back(item->IsSelected());
        if (onHandOver) onHandOver(broadcaster);
    }

    std::vector<std::wstring> handed;
    std::vector<bool> selectedWhenHanded;
    std::vector<int> otherCodes;
    std::function<void(KYV::Broadcaster&)> onHandOver;
};

}  // namespace apptest
