// Test seam for the steps of an opening's reading that follow the container's opening: called on
// the thread that reads them, as each begins. A test holds the reading there to see what answers
// meanwhile; the program never sets it.
#pragma once

namespace KYV {

enum class OpeningStep {
    kClipStart,         // the video's reader moved to the clip's first frame
    kStillPicture,      // a still image's one frame read
    kStillFirstDecode,  // that frame decoded for the first layout
};

using OpeningStepSeam = void (*)(OpeningStep step);
// Returns the previous seam; null stops it.
OpeningStepSeam SetOpeningStepSeam(OpeningStepSeam seam);
// Tells the seam, if one is set, that step begins.
void OpeningStepBegins(OpeningStep step);

}  // namespace KYV
