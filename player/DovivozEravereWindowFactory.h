// The one place that chooses a concrete player window for a file: the shell asks here and only
// ever sees a DovivozEravereWindow.
#pragma once

#include <atomic>
#include <functional>

#include "player/DovivozEravereWindow.h"
#include "player/DovivozEravereWindowCreationParameters.h"

namespace KYV {

// Where an opening reads its file when the caller's thread must go on answering meanwhile: the
// part that may take long (DovivozEravereWindow::OpenContent: the container's opening, its index,
// the move to the clip's start, a still image's frame and its first decode) is handed to Read,
// which runs it elsewhere (on a thread of its own) and returns once it has ended. The window itself
// is made on the caller's thread, which owns it.
class OpeningReadPlace {
public:
    virtual ~OpeningReadPlace() = default;
    // Set once the opening is no longer wanted (from any thread): the opening's budget then throws
    // reader_work_stopped at its next count, on whichever thread it reads. Lives as long as the place.
    virtual const std::atomic<bool>& StopFlag() const = 0;
    // Runs read to its end, then throws what it threw. read may be handed over more than once in
    // one opening (a one-frame video's frame read for the still image that shows it), one after the
    // other.
    virtual void Read(const std::function<void()>& read) = 0;
};

// A new window created on the parameters' file, owned by the caller: a still-image window for a
// ".zom" name (any letter case), else a video window. A video whose stream holds a single frame
// comes back as a still-image window with becameImage set. Every failure of Create passes on
// after the window made for it is destroyed, with its child window and threads. With a place, the
// file is read there (its stop flag stops the whole opening); without one, on this thread.
DovivozEravereWindow* CreateDovivozEravereWindow(const DovivozEravereWindowCreationParameters& parameters,
                                                 bool& becameImage, OpeningReadPlace* place = nullptr);

}  // namespace KYV
