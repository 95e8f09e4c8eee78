// Target "narration": the two readers of narration side files. The input is the "narration" file
// beside a clip, read by the player's content, and a playlist's narration file, read by the
// narrator; both must hold what the SRT reader reads from the same bytes. The content is then
// positioned, and the narrator is walked on a clock of its own.

#include <cstdlib>
#include <string>

#include "app/playlist/Narrator.h"
#include "common/kyv_speech.h"
#include "common/kyv_trace.h"
#include "fuzz/driver/FuzzTarget.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "fuzz/targets/SrtFuzzSupport.h"
#include "player/DovivozEravere.h"

namespace {

using KYV::fuzzsupport::Finding;

using namespace KYV::fuzzsrt;

// Has an engine; remembers what it was given to speak.
class CountingSpeech : public KYV::ITextToSpeechSystem {
public:
    CountingSpeech() { exists = true; }
    void Output(const wchar_t*) override {}
    void Speak(const wchar_t* text) override {
        ++spoken;
        last = text;
    }
    void Cancel() override {}
    void Mute(bool) override {}
    bool IsMute() const override { return false; }
    double GetDuration(const wchar_t*) const override { return 1.0; }

    size_t spoken = 0;
    std::wstring last;
};

double Seconds(uint64_t nanoseconds) { return KYV::Time(nanoseconds).TotalSeconds(); }

bool Is(const KYV::VideoSubtitle* element, const Item& item) {
    return element != nullptr && element->GetText() == item.text &&
           element->GetStartTime().TotalNanoseconds() == item.start &&
           element->GetEndTime().TotalNanoseconds() == item.end;
}

// The side file beside a clip: read whole or not at all, with the failure's text kept. Then the
// content is positioned at some items' starts and past the end: it has a current item whenever
// an item ends after the position.
void CheckContent(const KYV::string& clip, const Reading& expected) {
    KYV::DovivozEravere content;
    content.file_spec = clip;
    content.LoadAuxiliaryStreams();
    const KYV::SpokenSubtitles& list = content.narration.spoken_subtitles;
    if (content.subtitles.visual_subtitles.Count() != 0) Finding();  // there is no "srt" file
    if (expected.complete) {
        if (Items(list) != expected.items || !content.side_file_errors.empty()) Finding();
        CheckWholeList(list);
    } else if (list.Count() != 0 || content.side_file_errors.size() != 1) {
        Finding();
    }
    const std::vector<Item>& items = expected.complete ? expected.items : std::vector<Item>();
    const size_t step = items.size() / 8 + 1;
    for (size_t i = 0; i <= items.size(); i += step) {
        const uint64_t at = i < items.size() ? items[i].start : items.empty() ? 0 : items.back().end;
        content.SeekAuxiliaryStreams(KYV::Time(at));
        bool endsLater = false;
        bool currentIsAnItem = list.current == nullptr;
        for (int k = 0; k < list.Count(); ++k) {
            endsLater = endsLater || list.GetConst(k).GetEndTime().TotalNanoseconds() > at;
            currentIsAnItem = currentIsAnItem || list.current == &list.GetConst(k);
        }
        if (!currentIsAnItem || (endsLater && list.current == nullptr)) Finding();
    }
}

// The playlist's narrator: each element is spoken once, in order, when its start comes; after the
// last the narration starts over at the first element that ends after time zero, or stops with a
// notice when there is none. A clock far past every end costs one call and speaks at most once.
void CheckNarrator(const KYV::string& path, const Reading& expected) {
    double now = 0;
    CountingSpeech speech;
    KYV::shell::Narrator narrator;
    narrator.SetTimeSource([&] { return now; });
    narrator.Set(&speech);
    bool opened = false;
    bool empty = false;
    try {
        narrator.Open(path);
        opened = true;
    } catch (const KYV::exception&) {
    } catch (const char* text) {
        empty = std::string(text) == "Playlist narration file is empty.";
    }
    if (!opened) {
        const bool refused = expected.complete ? expected.items.empty() && empty : !empty;
        if (!refused || narrator.Exists()) Finding();
        return;
    }
    if (!expected.complete || expected.items.empty()) Finding();
    const std::vector<Item>& items = expected.items;
    for (size_t k = 0; k < items.size(); ++k) {
        now = Seconds(items[k].start);
        narrator.HandleIdleEvent();
        if (speech.spoken != k + 1 || speech.last != items[k].text) Finding();
    }
    size_t first = 0;
    while (first < items.size() && items[first].end == 0) ++first;
    if (first == items.size()) {
        if (narrator.CurrentElement() != nullptr || narrator.TakeNotice().empty()) Finding();
        return;
    }
    if (!Is(narrator.CurrentElement(), items[first])) Finding();
    now += Seconds(items.back().end) + 1e6;
    const size_t before = speech.spoken;
    narrator.HandleIdleEvent();
    if (speech.spoken > before + 1) Finding();
}

void Run(const uint8_t* data, size_t size) {
    KYV::TraceVisibilityChange quiet(false);
    const KYV::fuzzsupport::ScratchFolder& folder = KYV::fuzzsupport::ScratchFolder::Get();
    const KYV::string path = folder.Write(L"clip.narration", data, size);
    const Reading expected = ReadAsStream(data, size, path.c_str(), false);
    CheckContent(folder.Path(L"clip.kyv"), expected);
    CheckNarrator(path, expected);
}

KYV_FUZZ_TARGET(narration, "narration side files: the player's content and the playlist's narrator", Run,
                SrtSeeds, 2000, false);

}  // namespace
