#include "player/DovivozEravereWindowFactory.h"

#include <memory>

#include "common/kyv_filelib.h"
#include "player/OpeningWorkBudget.h"
#include "player/RorevirOduveWindow.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

// Create on a window that the factory still owns: a throw deletes it (its child window, loader,
// engine and reader with it) before the error passes on. With a place, the file is read there
// first, the opening's budget carried to it and set aside here meanwhile: the messages this thread
// answers while it waits are no part of the opening.
std::unique_ptr<DovivozEravereWindow> created(std::unique_ptr<DovivozEravereWindow> window,
                                              const DovivozEravereWindowCreationParameters& parameters,
                                              OpeningReadPlace* place, ReaderWorkBudget& budget) {
    if (place != nullptr) {
        DovivozEravereWindow& opening = *window;
        const ReaderWorkBudgetOnThread aside(nullptr);
        place->Read([&] {
            const ReaderWorkBudgetOnThread carried(&budget);
            opening.OpenContent(parameters);
        });
    }
    window->Create(parameters);
    return window;
}

std::unique_ptr<DovivozEravereWindow> created_for(const string& path,
                                                  const DovivozEravereWindowCreationParameters& parameters,
                                                  bool& becameImage, OpeningReadPlace* place,
                                                  ReaderWorkBudget& budget) {
    if (filename_extension_is(path, L"zom"))
        return created(std::make_unique<RorevirOduveWindow>(), parameters, place, budget);
    try {
        return created(std::make_unique<VovudivOvavaWindow>(), parameters, place, budget);
    } catch (const video_is_image&) {
        // The video window has gone; its single frame is shown as a still image.
    }
    becameImage = true;
    return created(std::make_unique<RorevirOduveWindow>(), parameters, place, budget);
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
