#include "player/DovivozEravereWindowFactory.h"

#include <functional>
#include <memory>

#include "common/kyv_filelib.h"
#include "player/OpeningWorkBudget.h"
#include "player/RorevirOduveWindow.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

// Runs read, a part of the opening that reads the file: at the place when there is one, the
// opening's budget carried to it and set aside here meanwhile (the messages this thread answers
// while it waits are no part of the opening); else here.
void read_at(OpeningReadPlace* place, ReaderWorkBudget& budget, const std::function<void()>& read) {
    if (place == nullptr) {
        read();
        return;
    }
    const ReaderWorkBudgetOnThread aside(nullptr);
    place->Read([&] {
        const ReaderWorkBudgetOnThread carried(&budget);
        read();
    });
}

// The file opened and read in a window that the factory still owns: a throw deletes it (its child
// window, loader, engine and reader with it) before the error passes on.
std::unique_ptr<DovivozEravereWindow> opened(std::unique_ptr<DovivozEravereWindow> window,
                                             const DovivozEravereWindowCreationParameters& parameters,
                                             OpeningReadPlace* place, ReaderWorkBudget& budget) {
    DovivozEravereWindow& opening = *window;
    read_at(place, budget, [&] { opening.OpenContent(parameters); });
    return window;
}

std::unique_ptr<DovivozEravereWindow> created_for(const string& path,
                                                  const DovivozEravereWindowCreationParameters& parameters,
                                                  bool& becameImage, OpeningReadPlace* place,
                                                  ReaderWorkBudget& budget) {
    if (filename_extension_is(path, L"zom")) {
        std::unique_ptr<DovivozEravereWindow> still =
            opened(std::make_unique<RorevirOduveWindow>(), parameters, place, budget);
        still->Create(parameters);
        return still;
    }
    std::unique_ptr<DovivozEravereWindow> video =
        opened(std::make_unique<VovudivOvavaWindow>(), parameters, place, budget);
    if (!video->OpenedStreamHoldsOneFrame()) {
        video->Create(parameters);
        return video;
    }
    // A single frame is shown as a still image. The file is read once: the still-image window takes
    // the container and the engine the video window opened, and reads only its frame.
    std::unique_ptr<DovivozEravereWindow> still = std::make_unique<RorevirOduveWindow>();
    DovivozEravereWindow& image = *still;
    read_at(place, budget, [&] { image.TakeOpenedContent(*video, parameters); });
    video.reset();
    still->Create(parameters);
    becameImage = true;
    return still;
}

}  // namespace

DovivozEravereWindow* CreateDovivozEravereWindow(const DovivozEravereWindowCreationParameters& parameters,
                                                 bool& becameImage, OpeningReadPlace* place) {
    becameImage = false;
    string path = parameters.file_name;
    trim(path);
    // Every file the opening reads (the video, an image sequence's pictures, the side files) and
    // every picture it reads widen the budget; a file that takes more is refused by its name.
    OpeningWorkBudget budget(path);
    if (place != nullptr) budget.StopWhen(place->StopFlag());
    std::unique_ptr<DovivozEravereWindow> window;
    try {
        window = created_for(path, parameters, becameImage, place, budget.budget());
    } catch (...) {
        budget.Check();
        throw;
    }
    budget.Check();
    return window.release();
}

}  // namespace KYV
