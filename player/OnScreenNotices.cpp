#include "player/OnScreenNotices.h"

#include <algorithm>
#include <cmath>

#include "common/kyv_drawing.h"
#include "common/kyv_error.h"
#include "common/kyv_geometry.h"

namespace KYV {

namespace {

constexpr int kMessageMargin = 10;
constexpr int kMessageRise = 150;
constexpr double kLineSpacing = 1.25;
const COLORREF kMessageColour = RGB(0, 255, 0);
const COLORREF kMessageOutline = RGB(0, 0, 0);

bool is_zoom_kind(TemporaryMessage::Kind kind) {
    return kind == TemporaryMessage::kZoom50 || kind == TemporaryMessage::kZoom100 ||
           kind == TemporaryMessage::kZoom200;
}

// The index of the first message of that kind, or -1.
int FindMessage(const std::vector<TemporaryMessage>& messages, TemporaryMessage::Kind kind) {
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].kind == kind) return static_cast<int>(i);
    return -1;
}

bool is_showing(const TemporaryMessage& message) {
    return message.duration > 0.0 && message.age.elapsed() <= message.duration;
}

// The free-text message showing that text, or -1.
int FindShowingText(const std::vector<TemporaryMessage>& messages, const string& text) {
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].kind == TemporaryMessage::kText && is_showing(messages[i]) &&
            messages[i].text == text)
            return static_cast<int>(i);
    return -1;
}

// The free-text message to show the text in: the one showing that text, else an expired one, else
// -1 (a new one).
int FindTextSlot(const std::vector<TemporaryMessage>& messages, const string& text) {
    const int showing = FindShowingText(messages, text);
    if (showing >= 0) return showing;
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].kind == TemporaryMessage::kText && !is_showing(messages[i]))
            return static_cast<int>(i);
    return -1;
}

// Erases the messages of that kind, one at a time.
void StripMessage(std::vector<TemporaryMessage>& messages, TemporaryMessage::Kind kind) {
    for (int i = FindMessage(messages, kind); i >= 0; i = FindMessage(messages, kind))
        messages.erase(messages.begin() + i);
}

string on_off_text(const wchar_t* name, bool on) {
    string text;
    text.format(L"%s %s", name, on ? L"ON" : L"OFF");
    return text;
}

}  // namespace

void OnScreenNotices::ShowMessage(TemporaryMessage::Kind kind, bool on, double seconds, double zoomScale) {
    string text;
    switch (kind) {
        case TemporaryMessage::kZerovurZoom:
            text.format(L"%s %d%%", L"Zerovur zoom", KYV::round(zoomScale * 100.0));
            break;
        case TemporaryMessage::kSubtitles:
            text = on_off_text(L"Subtitles", on);
            break;
        case TemporaryMessage::kLocalNarration:
            text = on_off_text(L"Local narration", on);
            break;
        case TemporaryMessage::kZoom50:
            text = L"50% zoom";
            break;
        case TemporaryMessage::kZoom100:
            text = L"100% zoom";
            break;
        case TemporaryMessage::kZoom200:
            text = L"200% zoom";
            break;
        default:
            // Free text comes with its text (ShowText).
            KYV_THROW(exception, L"unknown temporary message type");
    }
    show(kind, on, text, seconds);
}

void OnScreenNotices::ShowText(const string& text, double seconds) {
    show(TemporaryMessage::kText, true, text, seconds);
}

void OnScreenNotices::show(TemporaryMessage::Kind kind, bool on, const string& text, double seconds) {
    const int found =
        kind == TemporaryMessage::kText ? FindTextSlot(m_messages, text) : FindMessage(m_messages, kind);
    TemporaryMessage message = found >= 0 ? m_messages[static_cast<size_t>(found)] : TemporaryMessage();
    message.kind = kind;
    message.on = on;
    message.text = text;
    message.age.SetSource(m_time_source);
    message.duration = seconds;
    if (found >= 0)
        m_messages[static_cast<size_t>(found)] = message;
    else
        m_messages.push_back(message);
    // One window zoom message at a time. Erased by index after the update: a reference into the
    // vector would not survive the erasing.
    if (is_zoom_kind(kind))
        for (TemporaryMessage::Kind other :
             {TemporaryMessage::kZoom50, TemporaryMessage::kZoom100, TemporaryMessage::kZoom200})
            if (other != kind) StripMessage(m_messages, other);
}

void OnScreenNotices::ReplaceText(const string& earlier, const string& text, double seconds) {
    const int line = FindShowingText(m_messages, earlier);
    if (line >= 0 && FindShowingText(m_messages, text) < 0) {
        TemporaryMessage& message = m_messages[static_cast<size_t>(line)];
        message.text = text;
        message.age.SetSource(m_time_source);
        message.duration = seconds;
        return;
    }
    // The text shows already in a line of its own: the earlier line goes rather than tell it twice.
    if (line >= 0) m_messages.erase(m_messages.begin() + line);
    show(TemporaryMessage::kText, true, text, seconds);
}

void OnScreenNotices::Draw(HDC dc, const RECT& visible, int fontSize) const {
    const int x = visible.left + kMessageMargin;
    int y = std::max(kMessageMargin, static_cast<int>(visible.bottom) - kMessageRise);
    const int line = static_cast<int>(std::lround(fontSize * kLineSpacing));
    for (const TemporaryMessage& message : m_messages) {
        if (!(message.duration > 0.0) || message.age.elapsed() > message.duration) continue;
        draw_text_outlined(dc, message.text.c_str(), x, y, kMessageColour, kMessageOutline);
        y += line;
    }
}

}  // namespace KYV
