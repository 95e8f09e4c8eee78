// Target "srt": the SRT reader. The input is read as a stream, whole and in pieces, and as a file;
// the three readings must agree. A list read whole must keep the reader's rules, and what our
// writer makes of it must read back into the same items.

#include "common/kyv_trace.h"
#include "fuzz/driver/FuzzTarget.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "fuzz/targets/SrtFuzzSupport.h"

namespace {

using namespace KYV::fuzzsrt;
using KYV::fuzzsupport::Finding;

void Run(const uint8_t* data, size_t size) {
    KYV::TraceVisibilityChange quiet(false);
    const KYV::fuzzsupport::ScratchFolder& folder = KYV::fuzzsupport::ScratchFolder::Get();
    const KYV::string path = folder.Write(L"case.srt", data, size);
    // The stream is named like the file, so the messages must match too.
    const Reading whole = ReadAsStream(data, size, path.c_str(), false);
    if (ReadAsStream(data, size, path.c_str(), true) != whole) Finding();
    if (ReadFile(path) != whole) Finding();
    // Our writer deletes the file of an empty list.
    if (!whole.complete || whole.items.empty()) return;

    KYV::Subtitles list;
    list.LoadSRT(path);
    CheckWholeList(list);
    // A text too long for one formatted line cannot be saved; that refusal is the writer's answer.
    const KYV::string saved = folder.Path(L"saved.srt");
    bool written = false;
    KYV::fuzzsupport::SwallowFailures([&] {
        list.SaveSRT(saved);
        written = true;
    });
    if (!written) return;
    const Reading back = ReadFile(saved);
    if (!back.complete || back.items != whole.items) Finding();
}

KYV_FUZZ_TARGET(srt, "SRT reader: stream whole and in pieces, file, rules of a list read whole, written back",
                Run, SrtSeeds, 3000, false);

}  // namespace
