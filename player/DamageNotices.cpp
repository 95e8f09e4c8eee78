// The notices of damage as the picture meets it and as the account learns of it.
#include "player/DamageNotices.h"

#include <algorithm>

namespace KYV {

namespace {

bool beside(const FrameAccount::Run& span, int frame) {
    return frame == span.first - 1 || frame == span.last + 1;
}

// The runs of damage grouped into spans of runs that touch (frames lost, then the frames after
// them in their group, which cannot be decoded without them): what the picture meets at once.
std::vector<std::vector<FrameAccount::Run>> spans_of(const std::vector<FrameAccount::Run>& runs) {
    std::vector<std::vector<FrameAccount::Run>> spans;
    for (const FrameAccount::Run& run : runs) {
        if (spans.empty() || spans.back().back().last + 1 != run.first) spans.emplace_back();
        spans.back().push_back(run);
    }
    return spans;
}

FrameAccount::Run extent(const std::vector<FrameAccount::Run>& span) {
    return FrameAccount::Run{span.front().first, span.back().last, span.front().state};
}

}  // namespace

string DamageNotices::Text(const FrameAccount::Run& run) {
    string text;
    if (run.state == FrameAccount::State::Undecodable) {
        if (run.first == run.last)
            text.format(L"Frame %d cannot be decoded", run.first);
        else
            text.format(L"Frames %d to %d cannot be decoded", run.first, run.last);
    } else if (run.first == run.last) {
        text.format(L"The file is damaged at frame %d", run.first);
    } else {
        text.format(L"The file is damaged at frames %d to %d", run.first, run.last);
    }
    return text;
}

void DamageNotices::PictureAt(Window& window, int drawn) {
    // Told when the picture comes to a frame next to the damage (the last before it, the first
    // after it) or jumps across it, so the notice shows as the picture meets it, whichever way,
    // and not again while the same frame is drawn again.
    const int from = m_watch_frame;
    // The frame the picture shows, not the current frame: a jump while playing moves the current
    // frame while the redraws before the clock's draw still show the frame on screen.
    const int to = drawn;
    m_watch_frame = to;
    if (from == to) return;
    for (const std::vector<FrameAccount::Run>& span : spans_of(window.Account().Damage())) {
        const FrameAccount::Run whole = extent(span);
        const bool across = std::min(from, to) <= whole.first - 1 && std::max(from, to) >= whole.last + 1;
        if (!beside(whole, to) && !across) continue;
        for (const FrameAccount::Run& run : span) tell(window, run);
    }
}

void DamageNotices::tell(Window& window, const FrameAccount::Run& run) {
    // A run learned a piece at a time (a frame that cannot be decoded, then the frames of its group
    // after it, which the loader reaches later) is one account of the damage: its notice corrects
    // the one told of its first piece in that one's line instead of adding a second.
    for (auto told = m_runs_told.begin(); told != m_runs_told.end(); ++told) {
        if (*told == run || told->state != run.state || told->first < run.first || told->last > run.last)
            continue;
        const FrameAccount::Run piece = *told;
        m_runs_told.erase(told);
        m_runs_told.push_back(run);
        window.Replace(Text(piece), Text(run));
        return;
    }
    if (std::find(m_runs_told.begin(), m_runs_told.end(), run) == m_runs_told.end())
        m_runs_told.push_back(run);
    window.Show(Text(run));
}

void DamageNotices::Learned(Window& window) {
    const unsigned long long version = window.Account().DamageVersion();
    if (version == m_version_seen) return;
    m_version_seen = version;
    const std::vector<FrameAccount::Run> runs = window.Account().Damage();
    // With no frame of the clip on screen and none that can be shown, the picture never comes next
    // to any damage: all of it is told as it is learned.
    const bool nothingToShow = m_watch_frame < 1 && window.Account().NearestShowable(1, 1) == 0;
    bool told = false;
    for (const std::vector<FrameAccount::Run>& span : spans_of(runs)) {
        // Learned while the picture stands next to it: the picture will not come to it again.
        const bool learned = std::any_of(span.begin(), span.end(), [&](const FrameAccount::Run& run) {
            return std::find(m_runs_seen.begin(), m_runs_seen.end(), run) == m_runs_seen.end();
        });
        const bool besidePicture = m_watch_frame >= 1 && beside(extent(span), m_watch_frame);
        if (!learned || !(besidePicture || nothingToShow)) continue;
        for (const FrameAccount::Run& run : span) tell(window, run);
        told = true;
    }
    m_runs_seen = runs;
    // Paused, or at the end, nothing else draws the picture with its notice.
    if (told && window.PictureStill()) window.Redraw();
}

}  // namespace KYV
