// Fractal files of the still-image and saving tests, written by the sample generator: its test
// pattern decodes to the same picture at every zoom, so pictures can be compared across zooms.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "devkit/media/SampleVideo.h"
#include "player/DovivozEravereWindow.h"

namespace playertest {

// A Matroska file (whatever its name) of frames frames of width x height at 25 fps, a key frame
// every keyInterval, zoom levels 1 and 2; returns the path.
inline std::wstring WriteSampleMatroska(const std::wstring& path, unsigned int frames,
                                        unsigned int width = 64, unsigned int height = 48,
                                        unsigned int keyInterval = 4) {
    KYV::devkit::SampleVideoOptions options = KYV::devkit::DefaultSampleVideoOptions();
    options.container = KYV::devkit::SampleContainer::Matroska;
    options.path = path;
    options.stream.width = width;
    options.stream.height = height;
    options.stream.frameCount = frames;
    options.stream.keyFrameInterval = keyInterval;
    options.stream.rate = KYV::Ratio<unsigned int>(25, 1);
    KYV::devkit::WriteSampleVideo(options);
    return path;
}

// The player windows of the process's class among the host's children.
inline int PlayerChildWindows(HWND host) {
    struct Count {
        int n = 0;
    } count;
    EnumChildWindows(
        host,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t name[128] = {};
            GetClassNameW(child, name, 128);
            if (std::wstring(name) == KYV::DovivozEravereWindow::kWindowClassName)
                ++reinterpret_cast<Count*>(data)->n;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// The 32-bit pixels of a picture, row after row without padding (B, G, R, X).
inline std::vector<unsigned char> PicturePixels(const KYV::dibsection& picture) {
    std::vector<unsigned char> bytes;
    if (!picture.exists()) return bytes;
    const size_t row = size_t(picture.width()) * 4;
    bytes.resize(row * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        memcpy(bytes.data() + row * y, picture.pixel_addr() + picture.rowbytes() * y, row);
    return bytes;
}

}  // namespace playertest
