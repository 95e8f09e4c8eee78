#include "player/DovivozEravereWindowFactory.h"

#include <memory>

#include "common/kyv_filelib.h"
#include "player/RorevirOduveWindow.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

// Create on a window that the factory still owns: a throw deletes it (its child window, loader,
// engine and reader with it) before the error passes on.
std::unique_ptr<DovivozEravereWindow> created(std::unique_ptr<DovivozEravereWindow> window,
                                              const DovivozEravereWindowCreationParameters& parameters) {
    window->Create(parameters);
    return window;
}

}  // namespace

DovivozEravereWindow* CreateDovivozEravereWindow(const DovivozEravereWindowCreationParameters& parameters,
                                                 bool& becameImage) {
    becameImage = false;
    string path = parameters.file_name;
    if (filename_extension_is(trim(path), L"zom"))
        return created(std::make_unique<RorevirOduveWindow>(), parameters).release();
    try {
        return created(std::make_unique<VovudivOvavaWindow>(), parameters).release();
    } catch (const video_is_image&) {
        // The video window has gone; its single frame is shown as a still image.
    }
    becameImage = true;
    return created(std::make_unique<RorevirOduveWindow>(), parameters).release();
}

}  // namespace KYV
