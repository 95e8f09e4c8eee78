// The one place that chooses a concrete player window for a file: the shell asks here and only
// ever sees a DovivozEravereWindow.
#pragma once

#include "player/DovivozEravereWindow.h"
#include "player/DovivozEravereWindowCreationParameters.h"

namespace KYV {

// A new window created on the parameters' file, owned by the caller: a still-image window for a
// ".zom" name (any letter case), else a video window. A video whose stream holds a single frame
// comes back as a still-image window with becameImage set. Every failure of Create passes on
// after the window made for it is destroyed, with its child window and threads.
DovivozEravereWindow* CreateDovivozEravereWindow(const DovivozEravereWindowCreationParameters& parameters,
                                                 bool& becameImage);

}  // namespace KYV
