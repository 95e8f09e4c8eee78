// The side files of an opened video, its subtitles ("srt") and its narration ("narration") beside
// it, read on a thread of their own: with many thousands of entries they would otherwise stand
// between the open command and the first picture, though subtitles are off by default.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "common/kyv_string.h"
#include "media/VideoSubtitle.h"
#include "player/SideFile.h"

namespace KYV {

// What the reading found: each list with the record of its side file (a file that failed to load
// has an empty list and its loader's message in the record).
struct SideLists {
    Subtitles subtitles;
    SideFile subtitle_file;
    Subtitles narration;
    SideFile narration_file;
};

// Reads the side files beside the video into lists (empty) on this thread, each under a reader work
// budget of its own named by the side file, as an opening's budget allows and charges a file it
// reads. With stop given, a reading still under way when it is set ends at its next count (its file
// then counts as failed, its entries freed on the disposal thread, and a file after it is not begun).
void ReadSideFiles(const string& videoPath, SideLists& lists, const std::atomic<bool>* stop = nullptr);

// Test seam: called on the reading thread before it reads anything, with the reading's stop flag.
// A test holds the reading there (until the flag is set, as the reading itself would end); the
// player never sets it. Returns the previous seam.
using SideFileReadSeam = void (*)(const std::atomic<bool>& stop);
SideFileReadSeam SetSideFileReadSeam(SideFileReadSeam seam);

class SideFileReading {
public:
    // Starts the thread that reads the side files beside the video; once they are read (and the
    // reading was not stopped) it calls told on the thread: the owner learns it can Take. With
    // neither file there, no thread: the reading is done at once and told is called here.
    SideFileReading(const string& videoPath, std::function<void()> told);
    // Stops the reading and waits for its thread, which ends at the reading's next count; lists
    // read and not taken are freed on the disposal thread (common/kyv_disposal.h).
    ~SideFileReading();
    SideFileReading(const SideFileReading&) = delete;
    SideFileReading& operator=(const SideFileReading&) = delete;

    // The reading has ended: Take would not wait.
    bool Done() const { return done.load(std::memory_order_acquire); }
    // Waits for the thread; the lists read, whose items the caller takes (Subtitles::TakeItems).
    SideLists& Take();

private:
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    SideLists lists;
    std::thread thread;
};

}  // namespace KYV
