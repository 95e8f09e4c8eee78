// The still-image window: opening its one frame, decoding it at each new size or zoom, painting it,
// saving it and its fixed answers.
#include "player/RorevirOduveWindow.h"

#include <utility>

#include "common/kyv_reader_budget.h"
#include "player/FrameFiles.h"
#include "player/OpeningStepSeam.h"
#include "player/VideoFramesCache.h"

namespace KYV {

RorevirOduveWindow::RorevirOduveWindow() = default;

RorevirOduveWindow::~RorevirOduveWindow() {
    encoded_frame.reset();
    prepared_frame.frame.destroy();
    prepared_frame.unscaled_frame.destroy();
    unscaled_frame.destroy();
}

void RorevirOduveWindow::Create(const DovivozEravereWindowCreationParameters& parameters) {
    DovivozEravereWindow::Create(parameters);
    start_side_file_reading();
}

void RorevirOduveWindow::read_opened_clip(const DovivozEravereWindowCreationParameters&) {
    OpeningStepBegins(OpeningStep::kStillPicture);
    content.Init(Time(), Time(), false);
    std::unique_ptr<IMediaSample> first(content.GetNextVideoFrame());
    auto* sample = dynamic_cast<BaseMediaSample*>(first.get());
    if (sample == nullptr) KYV_THROW(data_exception, L"no content found");
    // The reader may lend its own buffer; the frame is decoded again long after the next read.
    encoded_frame.reset(new BaseMediaSample(*sample, kCopyModeCopied));
    // The first layout is at the output size: the frame is decoded for it here, beside the
    // answering window, and the layout only copies it into the back buffer. A large picture's
    // decode takes the window's thread most of a second.
    OpeningStepBegins(OpeningStep::kStillFirstDecode);
    prepared_frame.frame.create32(VideoFrameWidth(), VideoFrameHeight());
    if (!prepared_frame.frame.exists()) return;
    try {
        // The decode is the opening's work: a close, an exit or another open meanwhile ends it
        // within a row of blocks, and the budget counts it.
        decode_frame(ReaderWorkBudget::Current());
        decoded_ahead = true;
    } catch (const reader_work_stopped&) {
        throw;
    } catch (const reader_work_exceeded&) {
        throw;
    } catch (...) {
        // A frame that fails to decode opens all the same, as it did when only the layout decoded
        // it: the layout decodes it again and meets the failure there. The engine tells a decode
        // the opening's stop or refusal ended as a failed frame: the opening's next count says
        // which, and ends it (the half-made picture is never handed out).
        ChargeReaderWork(0);
    }
}

bool RorevirOduveWindow::handle_window_event(unsigned int message, unsigned long long wParam,
                                             long long lParam, long long& result) {
    return DovivozEravereWindow::handle_window_event(message, wParam, lParam, result);
}

void RorevirOduveWindow::resized(int width, int height) {
    resize_pixel_surface(m_dib, width, height);
    const bool ahead = std::exchange(decoded_ahead, false) && prepared_frame.frame.width() == width &&
                       prepared_frame.frame.height() == height;
    if (!ahead) prepared_frame.frame.create32(width, height);
    RelationshipToParentHasChanged();
    if (ahead) {
        if (m_dib.exists()) m_dib << prepared_frame.frame;
    } else if (encoded_frame && prepared_frame.frame.exists()) {
        decode_frame();
    }
    // The new picture is shown also when the size came from a move that asked for no repaint.
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void RorevirOduveWindow::decode_frame(ReaderWorkBudget* reading) {
    if (decoder == nullptr) KYV_THROW(exception, L"no decoding engine for the still image");
    std::unique_ptr<IMediaSample> submitted(new BaseMediaSample(*encoded_frame, kCopyModeCopied));
    const bool taken = reading != nullptr ? decoder->SetNextSampleOfReading(*submitted, *reading)
                                          : decoder->SetNextSample(*submitted);
    if (!taken) KYV_THROW(exception, L"decoding engine refused the still image");
    submitted.release();  // the engine's from here on
    std::unique_ptr<BaseMediaSample> done(
        decoder->GetNextSample(this, &prepared_frame, &RorevirOduveWindow::copy));
}

void RorevirOduveWindow::copy(void* window, void* decoded, void* target) {
    static_cast<RorevirOduveWindow*>(window)->copy_decoded(*static_cast<BaseMediaSample*>(decoded),
                                                           *static_cast<PreparedVideoSample*>(target));
}

void RorevirOduveWindow::copy_decoded(IMediaSample& decoded, PreparedVideoSample& target) {
    DovivozEravereWindow::copy(decoded, target.frame);
    target.frame_number = static_cast<int32_t>(decoded.GetNumber()) - 1;
    if (m_dib.exists()) m_dib << target.frame;
    if (keep_unscaled_frames && target.frame.width() < NativeVideoFrameWidth() &&
        target.frame.height() < NativeVideoFrameHeight()) {
        unscaled_frame.create32(NativeVideoFrameWidth(), NativeVideoFrameHeight());
        DovivozEravereWindow::copy(decoded, unscaled_frame);
    }
}

void RorevirOduveWindow::handle_paint_event(HDC dc) {
    if (ErrorOccurred()) {
        paint_error(dc);
        return;
    }
    if (m_dib.exists()) BitBlt(dc, 0, 0, m_dib.width(), m_dib.height(), m_dib.dc(), 0, 0, SRCCOPY);
    draw_scrollbars(dc);
}

void RorevirOduveWindow::SetCurrentZoomScale(double scale) {
    if (scale == CurrentZoomScale()) return;
    // One picture: no group of pictures to hold. On failure the old engine still decodes at the old
    // zoom: the picture stays as it is.
    KYVDecoderEx* engine = new_engine_at_zoom(scale);
    delete decoder;
    decoder = engine;
    // The frame is decoded at the new zoom by the layout that follows.
    fit_window_to_frame();
}

void RorevirOduveWindow::SaveCurrentVideoFrame(const string& path, FrameFormat format) {
    // Written at the path given, as it stands (the save dialog decided it); never over the open
    // image, whatever the type.
    refuse_open_file(path, content.file_spec);
    if (format == kFrameFormatBMP) {
        save_picture_as_bmp(m_dib, path);
        return;
    }
    copy_file_unless_same(content.file_spec, path);
}

void RorevirOduveWindow::Properties(string& labels, string& values) { content_properties(labels, values); }

bool RorevirOduveWindow::GetLastDrawnFrame(dibsection& to) { return copy_shown(m_dib, to); }

bool RorevirOduveWindow::GetLastDrawnUnscaledFrame(dibsection& to) { return copy_shown(unscaled_frame, to); }

}  // namespace KYV
