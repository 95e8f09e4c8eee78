#include "player/DovivozEravereWindow.h"

#include <algorithm>

namespace KYV {

namespace {
// The brushes that the statistics bars of every player window take from their brush maps.
BrushMapLibrary g_playerBrushMapLibrary;
}  // namespace

DovivozEravereWindow::DovivozEravereWindow() {
    for (int location = 0; location < 4; ++location)
        statistics_displays[location].SetLocation(static_cast<StatisticsDisplay::Location>(location));
    temperate_brush_map.SetLibrary(&g_playerBrushMapLibrary);
    reverse_temperate_brush_map.SetLibrary(&g_playerBrushMapLibrary);
    rainbow_brush_map.SetLibrary(&g_playerBrushMapLibrary);
}

DovivozEravereWindow::~DovivozEravereWindow() {
    CancelSpeech();
    release_opened_content();
    delete content_recorder;
    content_recorder = nullptr;
    // The corners and recorders only point at the statistics: they let go before the statistics go.
    ExcludeAllStatistics();
    for (Statistic* statistic : statistics) {
        file_read_recorder.Unsubscribe(statistic);
        buffered_read_recorder.Unsubscribe(statistic);
    }
    dispose_object_pointer_collection(statistics);
    statistics.clear();
}

void DovivozEravereWindow::release_opened_content() noexcept {
    delete decoder;
    decoder = nullptr;
    // Deleting the reader also ends the read-ahead stream's filler thread.
    delete content.container;
    content.container = nullptr;
    content.video.stream = nullptr;
    content.video.reader = nullptr;
    content.video.codec_private_data = nullptr;
}

void DovivozEravereWindow::process_error() {
    if (!ErrorOccurred()) return;
    if (error_buffer != nullptr) {
        const wchar_t* text = ErrorMessage();
        const unsigned long long length = std::min<unsigned long long>(wcslen(text), error_buffer_capacity);
        wmemcpy(error_buffer, text, static_cast<size_t>(length));
        error_buffer[length] = L'\0';
        throw error_buffer;
    }
    throw static_cast<const wchar_t*>(L"error occurred in Zuzidiv Udizev library");
}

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
    if (!on) CancelSpeech();
}

void DovivozEravereWindow::AddSubtitle(const VideoSubtitle&) {}
void DovivozEravereWindow::DeleteSubtitle(const Time&) {}
void DovivozEravereWindow::AddNarrationItem(const VideoSubtitle&) {}

int DovivozEravereWindow::NumberOfVideoFrames() const {
    return static_cast<int>(content.GetNumberOfVideoFrames());
}

double DovivozEravereWindow::NativeVideoFrameRate() const { return content.video.native_frame_rate; }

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
