/*
 * Checks a DNG's version tags, moves to its main raw image and works out the channel count and the
 * rendered size. The helpers read whichever directory libtiff has selected, so ReadInfo must take
 * the versions and the orientation before FindMainImage changes it, and the raw image's tags
 * after. Failed checks throw NotDng through Refuse; TryReadDngInfo turns that into false and a
 * reason, and ReadDngInfo turns the reason into a data_exception.
 */
#include "media/DngInfo.h"

#include <cmath>
#include <set>
#include <vector>

#include "media/MediaThrow.h"
#include "media/TiffFile.h"

namespace KYV {

namespace {

constexpr uint16_t kPhotometricCFA = 32803;
constexpr uint16_t kPhotometricLinearRaw = 34892;

// Why the file is not a valid DNG; thrown inside this file only, so that the test can answer
// false without tracing an exception.
struct NotDng {
    string why;
};

// It never returns, so the code after a failed check can rely on what was checked.
[[noreturn]] void Refuse(const string& why) { throw NotDng{why}; }

// A missing tag counts as 0, so a file with a single untagged image has its main image in the
// first directory.
uint32_t NewSubFileType(TIFF* tiff) {
    uint32_t type = 0;
    return TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &type) ? type : 0;
}

// Leaves libtiff in the directory of the main raw image, or returns false.
bool FindMainImage(TiffFile& file) {
    TIFF* tiff = file.get();
    if (NewSubFileType(tiff) == 0) return true;
    uint16_t count = 0;
    uint64_t* offsets = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_SUBIFD, &count, &offsets) || offsets == nullptr) return false;
    // The array belongs to the directory that is about to be left. Each directory is read once,
    // however many offsets name it: the library reads and registers all of it at every visit.
    std::vector<uint64_t> subIfds;
    subIfds.reserve(count);
    std::set<uint64_t> named;
    // The set drops repeats while the vector keeps the file's order, which decides the image
    // taken: offsets 800, 200, 800 are tried as 800, 200.
    for (uint16_t i = 0; i < count; ++i)
        if (named.insert(offsets[i]).second) subIfds.push_back(offsets[i]);
    // A directory that cannot be selected is passed over and the search goes on.
    for (uint64_t offset : subIfds) {
        if (file.SetSubDirectory(offset) && NewSubFileType(tiff) == 0) return true;
    }
    return false;
}

// Needs the main raw image's directory to be selected.
unsigned int ColorChannels(TIFF* tiff) {
    uint16_t photometric = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) Refuse(L"the raw image has no photometric");
    if (photometric == kPhotometricLinearRaw) {
        uint16_t samples = 0;
        if (!TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) || samples == 0)
            Refuse(L"the LinearRaw image has no SamplesPerPixel");
        return samples;
    }
    if (photometric != kPhotometricCFA) {
        string why;
        why.format(L"photometric %u is neither CFA nor LinearRaw", static_cast<unsigned int>(photometric));
        Refuse(why);
    }
    uint16_t* dimensions = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, &dimensions) || dimensions == nullptr ||
        dimensions[0] == 0 || dimensions[1] == 0)
        Refuse(L"the CFA image has no CFARepeatPatternDim");
    uint16_t count = 0;
    uint8_t* pattern = nullptr;
    // The count must equal rows times columns, 4 for a 2 x 2 pattern. The cast makes the product
    // unsigned: 65535 x 65535 would overflow an int.
    if (!TIFFGetField(tiff, TIFFTAG_CFAPATTERN, &count, &pattern) || pattern == nullptr ||
        count != static_cast<unsigned int>(dimensions[0]) * dimensions[1])
        Refuse(L"the CFA image has no CFAPattern of CFARepeatPatternDim's size");
    // The set keeps each colour once, so the pattern 0, 1, 1, 2 gives 3 channels.
    return static_cast<unsigned int>(std::set<uint8_t>(pattern, pattern + count).size());
}

// A size in whole pixels: crop times scale, rounded half up; at most 2^31 - 1.
unsigned int RenderedLength(double crop, double scale) {
    // For example, 3001 x 0.5 is 1500.5 and gives 1501.
    const double length = std::floor(crop * scale + 0.5);
    // Written as a negation so that NaN, which fails every comparison, is refused too. The range
    // must be tested before the cast, because converting a double that does not fit is undefined.
    if (!(length >= 1.0 && length <= 2147483647.0)) Refuse(L"the default crop or scale gives no size");
    return static_cast<unsigned int>(length);
}

DngInfo ReadInfo(const string& path) {
    TiffFile file(path);
    if (!file.IsOpen()) Refuse(L"libtiff cannot read it (" + file.FirstError() + L")");
    TIFF* tiff = file.get();

    uint8_t* version = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_DNGVERSION, &version) || version == nullptr)
        Refuse(L"it has no DNGVersion");
    if (version[0] == 0 && version[1] == 0 && version[2] == 0 && version[3] == 0)
        Refuse(L"its DNGVersion is 0");
    uint8_t* backward = nullptr;
    const uint8_t backwardMajor =
        TIFFGetField(tiff, TIFFTAG_DNGBACKWARDVERSION, &backward) && backward != nullptr ? backward[0]
                                                                                         : version[0];
    if (backwardMajor != 1) {
        string why;
        why.format(L"it needs a reader of DNG version %u", static_cast<unsigned int>(backwardMajor));
        Refuse(why);
    }
    // Stays 1, which means no turn, when the tag is absent.
    uint16_t orientation = 1;
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);

    if (!FindMainImage(file)) Refuse(L"it has no main raw image (NewSubFileType 0)");
    uint32_t rawWidth = 0;
    uint32_t rawHeight = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &rawWidth) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &rawHeight) || rawWidth == 0 || rawHeight == 0)
        Refuse(L"the raw image has no size");

    DngInfo info;
    info.colorChannels = ColorChannels(tiff);
    // The raw size and a scale of 1 hold unless the tags below replace them.
    double crop[2] = {static_cast<double>(rawWidth), static_cast<double>(rawHeight)};
    double scale[2] = {1.0, 1.0};
    float* values = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_DEFAULTCROPSIZE, &values) && values != nullptr) {
        crop[0] = values[0];
        crop[1] = values[1];
    }
    values = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_DEFAULTSCALE, &values) && values != nullptr) {
        scale[0] = values[0];
        scale[1] = values[1];
    }
    // Scaling comes before the turn, as crop and scale are in the raw image's axes: 6000 x 4000
    // with scale 1, 2 becomes 6000 x 8000, and orientation 6 makes it 8000 x 6000.
    info.width = RenderedLength(crop[0], scale[0]);
    info.height = RenderedLength(crop[1], scale[1]);
    if (orientation >= 5 && orientation <= 8) std::swap(info.width, info.height);
    return info;
}

}  // namespace

// On a refusal info keeps its old value, and on success why does. Only NotDng is caught; other
// exceptions pass through.
bool TryReadDngInfo(const string& path, DngInfo& info, string& why) {
    try {
        info = ReadInfo(path);
        return true;
    } catch (const NotDng& refusal) {
        why = refusal.why;
        return false;
    }
}

DngInfo ReadDngInfo(const string& path) {
    DngInfo info;
    string why;
    if (!TryReadDngInfo(path, info, why)) {
        const string message = L"Not a valid DNG file '" + path + L"': " + why;
        media_throw<data_exception>(message.c_str(), "ReadDngInfo", __LINE__);
    }
    return info;
}

}  // namespace KYV
