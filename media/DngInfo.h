// What the still-image probe needs to know of a DNG file, read with libtiff: whether it is a valid
// DNG, the colour-channel count of its raw image, and the size of the picture as rendered (the
// default crop scaled by the default scale) and turned by its orientation. No pixel is read.
#pragma once

#include "common/kyv_string.h"

namespace KYV {

struct DngInfo {
    unsigned int colorChannels = 0;
    unsigned int width = 0;
    unsigned int height = 0;
};

// A valid DNG: IFD0 has a DNGVersion other than 0 and a DNGBackwardVersion of 1.x (by default
// the DNGVersion's first two bytes); the main raw image is IFD0 or the first SubIFD whose
// NewSubFileType is 0, with positive sizes and a photometric of CFA (with CFARepeatPatternDim and
// a CFAPattern of rows x columns colours) or LinearRaw. Channels: SamplesPerPixel for LinearRaw,
// the distinct colours of the CFA pattern for CFA. Size: DefaultCropSize (by default the raw size)
// times DefaultScale (by default 1/1), rounded, width and height exchanged for orientations 5-8.
// Anything else throws data_exception saying what is wrong.
DngInfo ReadDngInfo(const string& path);
// As ReadDngInfo, with false and the reason instead of the exception.
bool TryReadDngInfo(const string& path, DngInfo& info, string& why);

}  // namespace KYV
