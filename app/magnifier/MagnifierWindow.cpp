// The magnifier window: creation, title, region, drawing, painting, mouse and commands.
#include "app/magnifier/MagnifierWindow.h"

#include "app/dialogs/ToolWindowClass.h"
#include "app/magnifier/LimitRect.h"
#include "common/kyv_bitmap_cv.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_paint_scope.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

const wchar_t kClassName[] = L"zunk_veloma_magnifier_window";

}  // namespace

MagnifierWindow::MagnifierWindow() = default;

MagnifierWindow::~MagnifierWindow() {
    // The system frees a menu with a window only when it is attached to it, so the popup kept in
    // this member has to be destroyed here.
    if (m_popup != nullptr) DestroyMenu(m_popup);
}

void MagnifierWindow::Create(HWND owner) {
    RegisterToolWindowClass(kClassName, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CreateWin32Window(0, kClassName, L"Magnifier", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                      0, 400, 400, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    AddKeepOnTopItem(kCmdKeepOnTop, L"&Keep on Top of Main");
    // FALSE asks for this window's own copy of the system menu, so changing it leaves the menus of
    // other windows alone.
    if (HMENU system = GetSystemMenu(m_hWnd, FALSE)) KYV::make_menu_modeless(system);
    SetTitle();
}

void MagnifierWindow::SetTitle() {
    string title;
    // At 100% nothing is enlarged, so no strategy is named. A scale of 3 with BasicMagnifier gives
    // "Magnifier 300% (cubic)"; without a strategy the parentheses stay empty.
    if (m_scale == 1.0) {
        title = L"Magnifier 100%";
    } else {
        const string name = m_strategy != nullptr ? m_strategy->Describe() : string();
        title.format(L"Magnifier %d%% (%s)", KYV::round(m_scale * 100.0), name.c_str());
    }
    if (m_hWnd != nullptr) SetWindowTextW(m_hWnd, title.c_str());
}

void MagnifierWindow::SetOrigin(const Point& origin, bool userClicked) {
    m_origin = origin;
    m_originUserClicked = userClicked;
}

// Reading the flag also clears it, so one user click is reported once, until SetOrigin sets it
// again.
bool MagnifierWindow::IsOriginUserClicked() {
    const bool clicked = m_originUserClicked;
    m_originUserClicked = false;
    return clicked;
}

// Finds the part of the frame that fills the client area when enlarged, centred on the origin. The
// origin is in the player's scaled coordinates, so it is divided by the mean of the two player
// scales. For a 400 by 400 client at scale 2, the region is 200 by 200; with origin (300, 200) and
// player scale 1.5 the centre is (200, 133), giving left 100, top 33, right 300, bottom 233. The
// result may stick out of the frame; GetClientRegion corrects that at drawing time.
void MagnifierWindow::CalculateClientRegion(DovivozEravereWindow* player) {
    m_player = player;
    if (m_player == nullptr) {
        ClearPicture();
        return;
    }
    const double s = (m_player->CurrentScaleX() + m_player->CurrentScaleY()) / 2.0;
    RECT client{0, 0, 0, 0};
    if (m_hWnd != nullptr) GetClientRect(m_hWnd, &client);
    const double w = (client.right - client.left) / m_scale;
    const double h = (client.bottom - client.top) / m_scale;
    const int cx = KYV::round(m_origin.x / s);
    const int cy = KYV::round(m_origin.y / s);
    RECT region{0, 0, KYV::round(w), KYV::round(h)};
    OffsetRect(&region, cx - region.right / 2, cy - region.bottom / 2);
    m_region = region;
}

void MagnifierWindow::DrawFrame(DovivozEravereWindow* player) {
    m_player = player;
    if (m_player == nullptr) return;
    // The player draws its picture scaled to its window; the native-size picture, when it keeps
    // one, is what the origin's frame coordinates refer to.
    if (m_player->UnscaledFramesAvailable()) {
        // When the player keeps native-size frames but has none to give, nothing is drawn; the
        // pending frame below is not used as a substitute.
        if (m_player->GetLastDrawnUnscaledFrame(m_nativeFrame)) DrawFrame(m_player, m_nativeFrame);
        return;
    }
    dibsection* picture = nullptr;
    if (m_player->GetCurrentPendingFrame(&picture) != nullptr && picture != nullptr)
        DrawFrame(m_player, *picture);
}

void MagnifierWindow::DrawFrame(DovivozEravereWindow* player, dibsection& frame) {
    m_player = player;
    if (m_player == nullptr || !frame.exists()) return;
    const int channels = frame.colbytes() == 4 ? 4 : 3;
    // The matrix wraps the picture's own pixels without copying, so the picture has to outlive the
    // draw. The row length is passed explicitly because DIB rows are padded to four bytes: five
    // three-byte pixels take 16 bytes, not 15.
    cv::Mat view(frame.height(), frame.width(), CV_8UC(channels), frame.pixel_addr(),
                 static_cast<size_t>(frame.rowbytes()));
    DrawFrame(m_player, view);
}

cv::Rect MagnifierWindow::GetClientRegion(const RECT& bounds) {
    // The corrected rectangle is stored back, so m_region then holds what is really shown. In a
    // frame 640 wide, a region from -50 to 150 slides to 0 to 200. If nothing is left, the result
    // is all zeros, which makes a valid empty cv::Rect.
    m_region = LimitRect(m_region, bounds);
    return cv::Rect(m_region.left, m_region.top, m_region.right - m_region.left,
                    m_region.bottom - m_region.top);
}

void MagnifierWindow::DrawFrame(DovivozEravereWindow* player, cv::Mat& frame) {
    m_player = player;
    if (m_player == nullptr) return;
    const cv::Rect region = GetClientRegion(RECT{0, 0, frame.cols, frame.rows});
    MagnificationRequest request;
    // OpenCV throws for a rectangle outside the matrix, so the region has to be limited first. The
    // result is a view of the frame's pixels.
    request.region = frame(region);
    // The window calls its own handler directly. The request lives on the stack and is valid only
    // during this call.
    OnNotify(*this, kNotifyMagnify, &request);
}

void MagnifierWindow::OnNotify(Broadcaster& /*broadcaster*/, int code, void* data) {
    if (code != kNotifyMagnify || m_strategy == nullptr || data == nullptr) return;
    auto& request = *static_cast<MagnificationRequest*>(data);
    // An empty region (a client area smaller than one source pixel) has nothing to show: the
    // surface keeps the last image.
    if (request.region.empty()) return;
    cv::Mat destination;
    m_strategy->Perform(request.region, destination, m_scale, m_method, m_useGPU, m_sharpening, m_brightness,
                        m_contrast, m_thickness, m_edgeWeight);
    if (destination.empty()) return;
    // The destination can share pixels with the frame or with the upsampler's working matrix,
    // which the next call overwrites, so it is copied into the window's surface at once.
    KYV::copy(destination, m_dib);
    invalidate(false);
}

// The region depends on the scale and the client size, so it is worked out again before drawing.
// Without a player the first call clears the picture and the second does nothing.
void MagnifierWindow::Redraw() {
    CalculateClientRegion(m_player);
    DrawFrame(m_player);
}

void MagnifierWindow::ClearPicture() {
    m_nativeFrame.destroy();
    if (!m_dib.exists()) return;
    // The surface is whitened rather than destroyed, so the next paint covers the old picture with
    // a blank one.
    PatBlt(m_dib.dc(), 0, 0, m_dib.width(), m_dib.height(), WHITENESS);
    if (m_hWnd != nullptr) invalidate(false);
}

// Painting only copies the finished surface. The magnifying was done earlier in OnNotify, so a
// repaint needs no frame from the player.
void MagnifierWindow::handle_paint_event() {
    KYV::PaintScope paint(m_hWnd);
    if (paint.dc() != nullptr && m_dib.exists())
        BitBlt(paint.dc(), 0, 0, m_dib.width(), m_dib.height(), m_dib.dc(), 0, 0, SRCCOPY);
}

void MagnifierWindow::resized(int width, int height) {
    Guarded([&] {
        // The surface follows the client size and is created before Redraw, which fills it.
        m_dib.create(width, height, L"Arial", 12, false);
        Redraw();
    });
}

// The new value is stored before drawing, so an exception from Redraw leaves it in place unless
// the caller runs inside Guarded. The scale must not be zero, because CalculateClientRegion
// divides by it.
bool MagnifierWindow::SetScale(double scale) {
    m_scale = scale;
    SetTitle();
    Redraw();
    return true;
}

bool MagnifierWindow::SetScaleMethod(CVUpsampler::UP_SAMPLING_METHOD method) {
    m_method = method;
    SetTitle();
    Redraw();
    return true;
}

bool MagnifierWindow::SetScaleUsingGPU(bool useGPU) {
    m_useGPU = useGPU;
    SetTitle();
    Redraw();
    return true;
}

bool MagnifierWindow::SetSharpeningMethod(CVUpsampler::SHARPENING_METHOD kind) {
    m_sharpening = kind;
    SetTitle();
    Redraw();
    return true;
}

// Runs an action that may change settings and draw, and stops any exception from leaving through
// the window procedure. The settings are copied beforehand and put back on failure; the region and
// the surface are not restored, and nothing is redrawn here.
void MagnifierWindow::Guarded(const std::function<void()>& action) {
    const double scale = m_scale, brightness = m_brightness, contrast = m_contrast;
    const CVUpsampler::UP_SAMPLING_METHOD method = m_method;
    const CVUpsampler::SHARPENING_METHOD sharpening = m_sharpening;
    const bool useGPU = m_useGPU;
    const unsigned thickness = m_thickness;
    const int edgeWeight = m_edgeWeight;
    try {
        action();
    } catch (...) {
        // The settings that failed to draw are not kept.
        m_scale = scale;
        m_method = method;
        m_useGPU = useGPU;
        m_sharpening = sharpening;
        m_brightness = brightness;
        m_contrast = contrast;
        m_thickness = thickness;
        m_edgeWeight = edgeWeight;
        SetTitle();
        // Shown last, since the window can receive messages while a message box is open and should
        // then already have its old settings.
        ShowCurrentErrorMessage(m_hWnd);
    }
}

void MagnifierWindow::HandleCommand(unsigned int id) {
    switch (id) {
        case kCmdKeepOnTop:
            // The window does not change its own stacking here; that is left to the listeners.
            NotifyListeners(kNotifyKeepOnTop, nullptr);
            break;
        case kCmd100:
            SetScale(1.0);
            break;
        case kCmd200:
            SetScale(2.0);
            break;
        case kCmd300:
            SetScale(3.0);
            break;
        case kCmd400:
            SetScale(4.0);
            break;
        case kCmd800:
            SetScale(8.0);
            break;
        case kCmdZoomGPU:
            SetScaleUsingGPU(!m_useGPU);
            break;
        case kCmdNN:
            SetScaleMethod(CVUpsampler::kNearestNeighbor);
            break;
        case kCmdLinear:
            SetScaleMethod(CVUpsampler::kLinear);
            break;
        case kCmdCubic:
            SetScaleMethod(CVUpsampler::kCubic);
            break;
        case kCmdArea:
            SetScaleMethod(CVUpsampler::kArea);
            break;
        case kCmdLanczos4:
            SetScaleMethod(CVUpsampler::kLanczos4);
            break;
        case kCmdFilterSettings:
            SetSharpeningSettings();
            break;
        case kCmdSaveMagnifierImage:
            SaveMagnifierImage();
            break;
        default:
            // Sharpening commands come from the table: id 117 selects the Gaussian kind. A new row
            // works here and in IsCommand without another case.
            for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds())
                if (row.command == id) SetSharpeningMethod(row.kind);
            break;
    }
}

namespace {

// Has to accept the same ids as HandleCommand, since an id missing here never gets there. The full
// parameter is compared, so one with anything in its high word fails: 117 with high word 1 is
// 65653 and matches nothing.
bool IsCommand(unsigned long long id) {
    switch (id) {
        case MagnifierWindow::kCmdKeepOnTop:
        case MagnifierWindow::kCmd100:
        case MagnifierWindow::kCmd200:
        case MagnifierWindow::kCmd300:
        case MagnifierWindow::kCmd400:
        case MagnifierWindow::kCmd800:
        case MagnifierWindow::kCmdZoomGPU:
        case MagnifierWindow::kCmdNN:
        case MagnifierWindow::kCmdLinear:
        case MagnifierWindow::kCmdCubic:
        case MagnifierWindow::kCmdArea:
        case MagnifierWindow::kCmdLanczos4:
        case MagnifierWindow::kCmdFilterSettings:
        case MagnifierWindow::kCmdSaveMagnifierImage:
            return true;
        default:
            for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds())
                if (row.command == id) return true;
            return false;
    }
}

}  // namespace

bool MagnifierWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                          long long& result) {
    if (ToolWindow::handle_window_event(message, wParam, lParam, result)) return true;
    result = 0;
    switch (message) {
        case WM_PAINT:
            handle_paint_event();
            return true;
        case WM_KEYDOWN:
            // Escape closes the tool window as its close box does.
            if (wParam != VK_ESCAPE) return false;
            // The close is handled before this call returns, so the window is not touched
            // afterwards.
            SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
            return true;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            // The whole parameter is the id: the system menu's own commands go on to the default.
            if (!IsCommand(wParam)) return false;
            Guarded([&] { HandleCommand(static_cast<unsigned int>(wParam)); });
            return true;
        case WM_LBUTTONDOWN:
            m_moving = true;
            // Dragging anywhere in the client area moves the window. Screen positions are recorded
            // because client coordinates would shift with the window, and the capture keeps the
            // moves coming when the pointer leaves it.
            GetCursorPos(&m_pressPoint);
            GetWindowRect(m_hWnd, &m_rectAtPress);
            SetCapture(m_hWnd);
            return true;
        case WM_MOUSEMOVE: {
            if (!m_moving) return false;
            POINT cursor;
            GetCursorPos(&cursor);
            // The position is counted from the press, not from the last move, so errors do not add
            // up. Pressed at (500, 300) with the window at (100, 50), a pointer at (530, 290) puts
            // it at (130, 40).
            SetWindowPos(m_hWnd, nullptr, m_rectAtPress.left + cursor.x - m_pressPoint.x,
                         m_rectAtPress.top + cursor.y - m_pressPoint.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return true;
        }
        case WM_LBUTTONUP:
            if (!m_moving) return false;
            // Cleared before the release, which itself sends WM_CAPTURECHANGED to this window.
            m_moving = false;
            ReleaseCapture();
            return true;
        case WM_RBUTTONUP: {
            const POINT p = PointFromLPARAM(lParam);
            Guarded([&] { CreateContextMenu(Point(p.x, p.y)); });
            return true;
        }
        case WM_CAPTURECHANGED:
            // Another window can take the capture with no button release arriving here; the drag
            // has to end then too, or later moves would still drag the window.
            m_moving = false;
            return false;
        default:
            return false;
    }
}

}  // namespace KYV::shell
