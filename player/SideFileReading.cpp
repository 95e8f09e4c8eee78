#include "player/SideFileReading.h"

#include <utility>

#include "common/kyv_filelib.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_trace.h"
#include "player/DovivozEravere.h"

namespace KYV {

namespace {

std::atomic<SideFileReadSeam> read_seam{nullptr};

void read_side_file(const string& path, Subtitles& list, SideFile& file, const std::atomic<bool>* stop) {
    ReaderWorkBudget budget(path);
    if (stop != nullptr) budget.StopWhen(*stop);
    file.Load(path, list);
}

}  // namespace

SideFileReadSeam SetSideFileReadSeam(SideFileReadSeam seam) { return read_seam.exchange(seam); }

void ReadSideFiles(const string& videoPath, SideLists& lists, const std::atomic<bool>* stop) {
    read_side_file(SideFilePath(videoPath, L"srt"), lists.subtitles, lists.subtitle_file, stop);
    // Stopped during the subtitles, the narration is not begun (its whole-file read makes room for
    // the file before its first count).
    if (stop != nullptr && stop->load(std::memory_order_acquire)) return;
    read_side_file(SideFilePath(videoPath, L"narration"), lists.narration, lists.narration_file, stop);
}

SideFileReading::SideFileReading(const string& videoPath, std::function<void()> told) {
    // Without side files there is nothing to wait for: no thread (under Wine a thread's start is
    // fresh memory the first picture would pay for), the records only, and the word at once.
    if (!file_exists(SideFilePath(videoPath, L"srt")) && !file_exists(SideFilePath(videoPath, L"narration"))) {
        ReadSideFiles(videoPath, lists);
        done.store(true, std::memory_order_release);
        if (told) told();
        return;
    }
    thread = std::thread([this, videoPath, told = std::move(told)] {
        if (const SideFileReadSeam seam = read_seam.load(std::memory_order_acquire)) seam(stop);
        if (!stop.load(std::memory_order_acquire)) ReadSideFiles(videoPath, lists, &stop);
        done.store(true, std::memory_order_release);
        if (stop.load(std::memory_order_acquire)) {
            trace(L"Side files of '%s' no longer wanted\n", videoPath.c_str());
            return;
        }
        if (told) told();
    });
}

SideFileReading::~SideFileReading() {
    stop.store(true, std::memory_order_release);
    if (thread.joinable()) thread.join();
    // Lists nobody took (a close once the subtitles were read whole) are freed elsewhere: the
    // window that drops the reading answers a close or an exit at once.
    lists.subtitles.DisposeItems();
    lists.narration.DisposeItems();
}

SideLists& SideFileReading::Take() {
    if (thread.joinable()) thread.join();
    return lists;
}

}  // namespace KYV
