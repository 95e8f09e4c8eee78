// Copying decoded frames into pictures of the output size, straight or scaled through GDI+, and the
// checkerboard that fills a fresh picture. Runs on the frame loader (video window) or the UI thread
// (still image): one copy at a time per window, since scaled copies share scaling_surface.
#include <objidl.h>

#include <algorithm>
#include <cstring>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "common/kyv_drawing.h"
#include "common/kyv_reader_work.h"
#include "player/DovivozEravereWindow.h"
#include "player/VideoFramesCache.h"

namespace KYV {

namespace {

constexpr int kCheckerSquare = 64;
constexpr uint64_t kBytesPerPixel = 4;
constexpr uint64_t kCopyBandBytes = uint64_t{1} << 20;

bool is_32_bit(const dibsection& surface) { return surface.exists() && surface.header()->biBitCount == 32; }

}  // namespace

int DovivozEravereWindow::decoded_zoom_factor() const {
    // The decoder works at whole zoom factors; both copies read rows of this many times the coded width.
    const double zoom = CurrentZoomScale();
    return zoom >= 1.0 ? static_cast<int>(std::min(zoom, 1024.0)) : 1;
}

bool DovivozEravereWindow::decoded_is_picture(const dibsection& picture) const {
    if (content.video.stream == nullptr || !is_32_bit(picture)) return false;
    const VELOMAVideoMediaStream& stream = *content.video.stream;
    const uint64_t z = static_cast<uint64_t>(decoded_zoom_factor());
    const uint64_t width = uint64_t{stream.GetPixelWidth()} * z, height = uint64_t{stream.GetPixelHeight()} * z;
    return stream.GetDisplayWidth() == stream.GetPixelWidth() && stream.GetDisplayHeight() == stream.GetPixelHeight() &&
           picture.width() == VideoFrameWidth() && picture.height() == VideoFrameHeight() &&
           uint64_t(picture.width()) == width && uint64_t(picture.height()) == height &&
           uint64_t(picture.rowbytes()) == width * kBytesPerPixel;
}

void DovivozEravereWindow::copy(IMediaSample& decoded, PreparedVideoSample& target) {
    copy(decoded, target.frame);
}

void DovivozEravereWindow::copy(IMediaSample& decoded, dibsection& surface) {
    if (content.video.stream == nullptr) KYV_THROW(exception, L"no video stream to copy a frame of");
    const VELOMAVideoMediaStream& stream = *content.video.stream;
    if (stream.GetDisplayWidth() != stream.GetPixelWidth() ||
        stream.GetDisplayHeight() != stream.GetPixelHeight()) {
        copy_subrect(decoded, surface);
        return;
    }
    copy_window(decoded, surface, 0, 0);
}

void DovivozEravereWindow::copy_subrect(IMediaSample& decoded, dibsection& surface) {
    if (content.video.stream == nullptr) KYV_THROW(exception, L"no video stream to copy a frame of");
    const VELOMAVideoMediaStream& stream = *content.video.stream;
    const int z = decoded_zoom_factor();
    copy_window(decoded, surface, static_cast<int>(stream.GetPixelCropLeft()) * z,
                static_cast<int>(stream.GetPixelCropTop()) * z);
}

void DovivozEravereWindow::copy_window(IMediaSample& decoded, dibsection& surface, int left, int top) {
    const int outWidth = VideoFrameWidth();
    const int outHeight = VideoFrameHeight();
    if (outWidth < 1 || outHeight < 1) KYV_THROW(exception, L"the video frame has no pixels to show");

    // The decoded frame: rows of the coded width times the zoom factor, one after the other.
    const uint64_t sourceWidth = uint64_t{content.video.stream->GetPixelWidth()} * decoded_zoom_factor();
    const uint64_t sourceRow = sourceWidth * kBytesPerPixel;
    const uint64_t needed = (uint64_t(top) + uint64_t(outHeight)) * sourceRow;
    if (uint64_t(left) + uint64_t(outWidth) > sourceWidth || decoded.GetData() == nullptr ||
        needed > decoded.GetDataSize()) {
        string text;
        text.format(
            L"decoded video frame too small: %llu bytes of %llu-pixel rows hold no %dx%d picture at (%d, %d)",
            static_cast<unsigned long long>(decoded.GetDataSize()),
            static_cast<unsigned long long>(sourceWidth), outWidth, outHeight, left, top);
        KYV_THROW(data_exception, text);
    }

    if (!is_32_bit(surface) || surface.width() != outWidth || surface.height() != outHeight) {
        scaling_surface.create32(outWidth, outHeight);
        if (!scaling_surface.exists()) KYV_THROW(exception, L"can't create the video frame scaling surface");
        copy_window(decoded, scaling_surface, left, top);
        scale_into(surface);
        return;
    }

    const unsigned char* source =
        decoded.GetData() + uint64_t(top) * sourceRow + uint64_t(left) * kBytesPerPixel;
    uint8_t* destination = surface.pixel_addr();
    const uint64_t stride = static_cast<uint64_t>(surface.rowbytes());
    const uint64_t rowBytes = uint64_t(outWidth) * kBytesPerPixel;
    // Rows of about a mebibyte at a time: a reading that no longer wants the picture (a still's
    // first decode, copied on its opening's thread) ends between two bands, at a count of nothing
    // (the copy is the picture's cost, charged as its memory was made).
    const uint64_t bandRows = std::max<uint64_t>(1, kCopyBandBytes / std::max<uint64_t>(rowBytes, 1));
    if (left == 0 && sourceRow == stride) {
        for (uint64_t row = 0; row < uint64_t(outHeight); row += bandRows) {
            if (row > 0) CountReaderWork(0);
            const uint64_t rows = std::min(bandRows, uint64_t(outHeight) - row);
            std::memcpy(destination + row * stride, source + row * sourceRow,
                        static_cast<size_t>(rows * sourceRow));
        }
        return;
    }
    for (int row = 0; row < outHeight; ++row) {
        if (row > 0 && uint64_t(row) % bandRows == 0) CountReaderWork(0);
        std::memcpy(destination, source, static_cast<size_t>(rowBytes));
        source += sourceRow;
        destination += stride;
    }
}

void DovivozEravereWindow::scale_into(dibsection& surface) {
    if (!surface.exists()) KYV_THROW(exception, L"no picture to copy the video frame into");
    Gdiplus::Graphics graphics(surface.dc());
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::Bitmap bitmap(static_cast<BITMAPINFO*>(scaling_surface), scaling_surface.pixel_addr());
    // One pixel more in a direction the picture grows in, so the last source pixel is not cut in half.
    const int w = surface.width() + (scaling_surface.width() < surface.width() ? 1 : 0);
    const int h = surface.height() + (scaling_surface.height() < surface.height() ? 1 : 0);
    Gdiplus::Status status = graphics.GetLastStatus();
    if (status == Gdiplus::Ok) status = bitmap.GetLastStatus();
    if (status == Gdiplus::Ok) status = graphics.DrawImage(&bitmap, 0, 0, w, h);
    if (status != Gdiplus::Ok) {
        string text;
        text.format(L"can't scale the video frame (GDI+ status %d)", static_cast<int>(status));
        KYV_THROW(exception, text);
    }
}

void DovivozEravereWindow::resize_pixel_surface(dibsection& surface, int width, int height) {
    if (auto* textual = dynamic_cast<textual_dibsection*>(&surface))
        textual->create32(width, height, kDefaultFontName, 16, false);
    else
        surface.create32(width, height);
    if (!surface.exists()) return;
    clear(surface.dc(), RGB(0, 0, 0));
    const int rows = (height + kCheckerSquare - 1) / kCheckerSquare;
    const int columns = (width + kCheckerSquare - 1) / kCheckerSquare;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if ((i + j) % 2 == 0)
                PatBlt(surface.dc(), kCheckerSquare * j, kCheckerSquare * i, kCheckerSquare, kCheckerSquare,
                       WHITENESS);
}

bool DovivozEravereWindow::copy_shown(const dibsection& picture, dibsection& to) {
    if (!picture.exists()) return false;
    to.create32(picture.width(), picture.height());
    to << picture;
    return true;
}

}  // namespace KYV
