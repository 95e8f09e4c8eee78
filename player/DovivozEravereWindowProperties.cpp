// The properties texts that both player windows share: the file, its container, the stream's zoom
// and block sizes, and the sizes at which it is shown.
#include <cmath>

#include "common/kyv_filelib.h"
#include "player/DovivozEravereWindow.h"

namespace KYV {

void DovivozEravereWindow::content_properties(string& labels, string& values) const {
    labels =
        L"Filename:\nLocation:\nFile size:\nContainer format:\nNo. of media streams:\nCan zoom:\n"
        L"Min/max block size:\nNative size:\n\nZoomed/cropped size:\nShowing at:";
    string zoom = L"No";
    if (CanZoom())
        zoom.format(L"Yes, default zoom level is %d%%",
                    static_cast<int>(std::lround(DefaultZoomScale() * 100)));
    int minimum = 0, maximum = 0, unused1 = 0, unused2 = 0;
    VideoBlockSizes(minimum, maximum, unused1, unused2);
    const int streams =
        content.container != nullptr ? static_cast<int>(content.container->GetNumberOfMediaStreams()) : 0;
    // Image sequences are counted with Matroska: the line tells only the legacy stream apart.
    const wchar_t* container = content.byte_stream_type == kByteStreamLegacyHWO ? L"HWO video" : L"Matroska";
    values.format(L"%s\n%s\n%s bytes\n%s\n%d\n%s\n%d to %d px\n%d x %d px\n\n%d x %d px\n%d x %d px",
                  filename_from_filespec(content.file_spec).c_str(),
                  parent_of_filespec(content.file_spec).c_str(),
                  format_large_number(static_cast<int64_t>(content.file_size)).c_str(), container, streams,
                  zoom.c_str(), minimum, maximum, NativeVideoFrameWidth(), NativeVideoFrameHeight(),
                  VideoFrameWidth(), VideoFrameHeight(), width(), height());
}

}  // namespace KYV
