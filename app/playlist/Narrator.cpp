#include "app/playlist/Narrator.h"

#include "common/kyv_trace.h"

namespace KYV::shell {

Narrator::~Narrator() { Close(); }

void Narrator::Open(const string& path) {
    Close();
    Open(Load(path));
}

std::unique_ptr<SpokenSubtitles> Narrator::Load(const string& path) {
    auto list = std::make_unique<SpokenSubtitles>();
    try {
        list->LoadSRT(path);
    } catch (...) {
        // What a reading stopped or refused half way leaves may be most of a large file.
        list->DisposeItems();
        throw;
    }
    if (list->Count() == 0) throw "Playlist narration file is empty.";
    return list;
}

void Narrator::Open(std::unique_ptr<SpokenSubtitles> list) {
    Close();
    m_list = std::move(list);
    RestartClock();
    m_current = m_list->GetNext();
    if (m_current == nullptr) {
        Close();
        throw "Playlist narration file is empty.";
    }
}

void Narrator::Close() {
    m_current = nullptr;
    m_notice.clear();
    // A long narration's elements are freed elsewhere: a close or a new open does not wait for them.
    if (m_list) m_list->DisposeItems();
    m_list.reset();
}

void Narrator::Reset() { RestartClock(); }

void Narrator::HandleIdleEvent() {
    if (!m_list || !m_enabled || m_current == nullptr) return;
    // Skipping ends at the latest once the narration has started over (its clock then reads about
    // zero); the bound only keeps a clock that races past short elements from holding the UI thread.
    const int maxSkips = 2 * m_list->Count() + 2;
    for (int skips = 0; Elapsed() > m_current->GetEndTime().TotalSeconds() && skips < maxSkips; ++skips) {
        trace(L"Skipping speech element\n");
        GetNextElement();
    }
    if (Elapsed() >= m_current->GetStartTime().TotalSeconds()) {
        if (m_speech != nullptr) m_speech->Speak(m_current->GetText().c_str());
        trace(L"Spoke %s\n", m_current->GetText().c_str());
        GetNextElement();
    }
}

void Narrator::GetNextElement() {
    if (!m_list) return;
    m_current = m_list->GetNext();
    if (m_current != nullptr) return;
    RestartClock();
    m_list->current = nullptr;
    m_list->Seek(Time());
    m_current = m_list->current;
    if (m_current == nullptr) {
        // Elements that all end at time zero were spoken once; playback goes on without them.
        trace(L"%s\n", kCannotStartOverNotice);
        m_notice = kCannotStartOverNotice;
        return;
    }
    trace(L"Got next speech element %s\n", m_current->GetText().c_str());
}

string Narrator::TakeNotice() {
    string notice;
    notice.swap(m_notice);
    return notice;
}

void Narrator::SetTimeSource(TimeSource source) {
    m_timeSource = std::move(source);
    RestartClock();
}

double Narrator::Elapsed() const { return m_timeSource ? m_timeSource() - m_clockStart : m_clock.elapsed(); }

void Narrator::RestartClock() {
    m_clock.reset();
    if (m_timeSource) m_clockStart = m_timeSource();
}

}  // namespace KYV::shell
