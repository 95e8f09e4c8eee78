/*
 * Gives player windows their shared behaviour: tearing down an opened file, collecting and
 * throwing recorded errors, and passing calls on to the statistics, the speech system and the
 * clip's content. Audio, temporary messages, scrollbars, key presses and list editing get inert
 * defaults here, which a concrete window overrides where it supports them. The toggles are built
 * on the virtual getters and setters, so they follow such overrides. The speech system is borrowed
 * and may be null, while the decoder and the container reader are deleted here.
 */
#include "player/DovivozEravereWindow.h"

#include <algorithm>

#include "player/WindowStatistics.h"

namespace KYV {

DovivozEravereWindow::DovivozEravereWindow() : statistics(std::make_unique<WindowStatistics>()) {}

// Virtual calls made here run this class's versions, as the derived part is already destroyed.
DovivozEravereWindow::~DovivozEravereWindow() {
    CancelSpeech();
    release_opened_content();
    // The read-ahead stream that reported into the statistics ended with the content.
    statistics.reset();
}

void DovivozEravereWindow::IncludeStatistic(int globalId, StatisticsDisplay::Location location) {
    statistics->Include(globalId, location, dib().dc());
}

void DovivozEravereWindow::ExcludeAllStatistics() { statistics->ExcludeAll(); }

void DovivozEravereWindow::SetStatisticsTextProtection(TextProtectionMode mode) {
    statistics->SetTextProtection(mode);
}

void DovivozEravereWindow::SetStatisticsLineDrawing(bool on) { statistics->SetLineDrawing(on); }

const Statistic* DovivozEravereWindow::FindStatistic(int globalId) const { return statistics->Find(globalId); }

// The engine was made for a stream that the container owns, so it goes first. Each pointer is
// cleared after its delete, so a second call, such as the destructor's after a failed opening,
// does nothing.
void DovivozEravereWindow::release_opened_content() noexcept {
    delete decoder;
    decoder = nullptr;
    // Deleting the reader also ends the read-ahead stream's filler thread.
    delete content.container;
    content.container = nullptr;
    // These three pointed to objects that went with the container.
    content.video.stream = nullptr;
    content.video.reader = nullptr;
    content.video.codec_private_data = nullptr;
}

// Both throws pass a pointer to wide text, but of different types: a handler for const wchar_t*
// catches both, one for wchar_t* only the buffer's.
void DovivozEravereWindow::process_error() {
    if (!ErrorOccurred()) return;
    if (error_buffer != nullptr) {
        const wchar_t* text = ErrorMessage();
        // The capacity leaves out the terminator, so the buffer must hold one character more: with
        // a capacity of 255, a text of 300 is cut to 255 and the null goes to index 255.
        const unsigned long long length = std::min<unsigned long long>(wcslen(text), error_buffer_capacity);
        wmemcpy(error_buffer, text, static_cast<size_t>(length));
        error_buffer[length] = L'\0';
        throw error_buffer;
    }
    throw static_cast<const wchar_t*>(L"error occurred in Zuzidiv Udizev library");
}

// Rebuilds the shared error_text on each call, so a pointer returned earlier must not be kept.
// Empty entries add no line break: "" and "b" give "b".
const wchar_t* DovivozEravereWindow::ErrorMessage() const {
    error_text.clear();
    for (const string& message : error_messages) {
        if (message.empty()) continue;
        if (!error_text.empty()) error_text += L"\n";
        error_text += message;
    }
    return error_text.c_str();
}

void DovivozEravereWindow::Speak(const wchar_t* text) {
    if (speech_system != nullptr) speech_system->Speak(text);
}

void DovivozEravereWindow::CancelSpeech() {
    if (speech_system != nullptr) speech_system->Cancel();
}

void DovivozEravereWindow::draw_scrollbars(HDC) const {}

bool DovivozEravereWindow::handle_keydown_event(int, long long&) { return false; }

void DovivozEravereWindow::ShowTemporaryMessage(TemporaryMessage::Kind, bool, double) {}
void DovivozEravereWindow::ShowTemporaryText(const string&, double) {}

void DovivozEravereWindow::TogglePausePlay() {
    if (IsPaused())
        Play();
    else
        Pause();
}

double DovivozEravereWindow::GetAudioVolume() const { return 0.5; }
void DovivozEravereWindow::SetAudioVolume(double) {}
void DovivozEravereWindow::MuteAudio(bool) {}
bool DovivozEravereWindow::IsAudioMute() const { return true; }
void DovivozEravereWindow::ToggleAudioMuting() { MuteAudio(!IsAudioMute()); }

double DovivozEravereWindow::GetSpeechVolume() const {
    return speech_system != nullptr ? speech_system->GetVolume() : 0.0;
}

void DovivozEravereWindow::SetSpeechVolume(double volume) {
    if (speech_system != nullptr) speech_system->SetVolume(volume);
}

void DovivozEravereWindow::MuteSpeech(bool mute) {
    if (speech_system != nullptr) speech_system->Mute(mute);
}

// Without a speech system this reports mute, in line with the volume of 0.0.
bool DovivozEravereWindow::IsSpeechMute() const {
    return speech_system == nullptr || speech_system->IsMute();
}

void DovivozEravereWindow::ToggleSpeechMuting() { MuteSpeech(!IsSpeechMute()); }

bool DovivozEravereWindow::HasSubtitles() const { return content.subtitles.visual_subtitles.Exists(); }
bool DovivozEravereWindow::HasNarration() const { return content.narration.spoken_subtitles.Exists(); }
bool DovivozEravereWindow::AreSubtitlesEnabled() const { return content.subtitles.IsEnabled(); }
bool DovivozEravereWindow::IsNarrationEnabled() const { return content.narration.IsEnabled(); }
void DovivozEravereWindow::EnableSubtitles(bool on) { content.subtitles.Enable(on); }

void DovivozEravereWindow::EnableNarration(bool on) {
    content.narration.Enable(on);
    // Turning narration off also cuts short the item being spoken.
    if (!on) CancelSpeech();
}

void DovivozEravereWindow::AddSubtitle(const VideoSubtitle&) {}
void DovivozEravereWindow::DeleteSubtitle(const Time&) {}
void DovivozEravereWindow::AddNarrationItem(const VideoSubtitle&) {}

int DovivozEravereWindow::NumberOfVideoFrames() const {
    return static_cast<int>(content.GetNumberOfVideoFrames());
}

double DovivozEravereWindow::NativeVideoFrameRate() const { return content.video.native_frame_rate; }

// Follows the player's current rate, not the native one: at 25 frames per second it gives 0.04.
double DovivozEravereWindow::SecondsPerVideoFrame() const { return 1.0 / PlayerVideoFrameRate(); }

bool DovivozEravereWindow::IsMouseDragging() {
    return mouse.is_tracking_mouse(m_hWnd) && !drawn_controls.control_being_tracked();
}

void DovivozEravereWindow::paint_error(HDC dc) const {
    RECT area{};
    GetClientRect(m_hWnd, &area);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &area, red);
    DeleteObject(red);
}

}  // namespace KYV
