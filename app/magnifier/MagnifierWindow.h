#pragma once
// The magnifier: a tool window showing an enlarged, optionally sharpened region
// of the frame the player shows, around an origin in the player's client area.
// The main window owns it, hands it the player and every drawn frame, and
// supplies the magnifying strategy. Closing and "Keep on Top" are the toolkit's
// tool window's. UI thread only.

#include <windows.h>

#include <opencv2/core.hpp>

#include <functional>

#include "app/magnifier/CVUpsampler.h"
#include "app/magnifier/Magnifier.h"
#include "common/dibsection.h"
#include "common/kyv_geometry.h"
#include "common/kyv_notify.h"
#include "common/kyv_string.h"
#include "ui/kyv_user_parameters_dialog.h"
#include "ui/kyv_tool_window.h"

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

class MagnifierWindow : public KYV::ToolWindow, public KYV::Listener {
public:
    // Commands of the system menu and the context menu (WM_COMMAND and WM_SYSCOMMAND); the
    // sharpening kinds' commands are their rows' (CVUpsampler::SharpeningKinds).
    enum Command : unsigned int {
        kCmdKeepOnTop = 100,
        kCmd100 = 101,
        kCmd200 = 102,
        kCmd300 = 103,
        kCmd400 = 104,
        kCmd800 = 105,
        kCmdZoomGPU = 110,
        kCmdNN = 111,
        kCmdLinear = 112,
        kCmdCubic = 113,
        kCmdArea = 114,
        kCmdLanczos4 = 115,
        kCmdFilterSettings = 121,
        kCmdSaveMagnifierImage = 153,
    };
    // Handled by the window's own OnNotify only: data is a MagnificationRequest.
    static constexpr int kNotifyMagnify = 11;

    MagnifierWindow();
    ~MagnifierWindow() override;

    // Not owned; set before Create (the title asks it for its name).
    void SetMagnifier(IMagnifier* strategy) { m_strategy = strategy; }
    // The hidden window, owned by owner (may be null).
    void Create(HWND owner);

    void SetOrigin(const KYV::Point& origin, bool userClicked);
    void SetOrigin(int x, int y, bool userClicked) { SetOrigin(KYV::Point(x, y), userClicked); }
    // The flag stored with the origin; reading clears it.
    bool IsOriginUserClicked();
    // Remembers the player (not owned) and recomputes the region around the origin. Null (the
    // file closes or another one opens) empties the window: the old picture does not stay.
    void CalculateClientRegion(KYV::DovivozEravereWindow* player);

    // Magnify the player's picture, the given section, or the given matrix.
    void DrawFrame(KYV::DovivozEravereWindow* player);
    void DrawFrame(KYV::DovivozEravereWindow* player, KYV::dibsection& frame);
    void DrawFrame(KYV::DovivozEravereWindow* player, cv::Mat& frame);

    double GetScale() const { return m_scale; }
    bool SetScale(double scale);
    bool SetScaleMethod(CVUpsampler::UP_SAMPLING_METHOD method);
    bool SetScaleUsingGPU(bool useGPU);
    bool SetSharpeningMethod(CVUpsampler::SHARPENING_METHOD kind);
    // Opens the modeless settings dialog for the current kind's parameters.
    bool SetSharpeningSettings();
    void SaveMagnifierImage();

    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override {}
    virtual void handle_paint_event();
    virtual bool handle_button_click() { return false; }
    // Draws again at the new size; an error is shown as a command's is.
    void resized(int width, int height) override;

    // The context menu as the window builds it, items checked and greyed for the current
    // settings; the caller destroys it.
    HMENU BuildContextMenu() const;

    // State the shell and the tests read.
    const RECT& Region() const { return m_region; }
    const KYV::Point& Origin() const { return m_origin; }
    KYV::DovivozEravereWindow* Player() const { return m_player; }
    CVUpsampler::UP_SAMPLING_METHOD ScaleMethod() const { return m_method; }
    bool ScaleUsingGPU() const { return m_useGPU; }
    CVUpsampler::SHARPENING_METHOD SharpeningMethod() const { return m_sharpening; }
    double Brightness() const { return m_brightness; }
    double Contrast() const { return m_contrast; }
    unsigned Thickness() const { return m_thickness; }
    int EdgeWeight() const { return m_edgeWeight; }
    bool IsMoving() const { return m_moving; }
    KYV::UserParametersDialog& SettingsDialog() { return m_settingsDialog; }

    // The settings dialog's field checks: the whole text (blanks at the ends aside) must be a
    // number in the field's range, else message gets the field's text.
    static bool SharpenBrightnessValidator(int index, const KYV::string& text, KYV::string& message,
                                           void* data);
    static bool SharpenContrastValidator(int index, const KYV::string& text, KYV::string& message,
                                         void* data);
    static bool SharpenThicknessValidator(int index, const KYV::string& text, KYV::string& message,
                                          void* data);
    static bool SharpenEdgeWeightValidator(int index, const KYV::string& text, KYV::string& message,
                                           void* data);
    // Stores the confirmed values (dialog is the UserParametersDialog, data the window).
    static void DoneSharpeningSettings(void* dialog, void* data);

private:
    void SetTitle();
    // The stored region narrowed to bounds, also as a cv::Rect.
    cv::Rect GetClientRegion(const RECT& bounds);
    void Redraw();
    // The surface in the window's background colour, without the picture of a closed file.
    void ClearPicture();
    void HandleCommand(unsigned int id);
    void CreateContextMenu(const KYV::Point& clientPoint);
    void AppendMagnifierMenus(HMENU menu) const;
    void UpdateMagnifierMenus(HMENU menu) const;
    // Runs an action of the user's (a command, a resize, the dialog's OK): an error is shown in
    // an "Error" box owned by the window and does not escape the message handling.
    void Guarded(const std::function<void()>& action);

    IMagnifier* m_strategy = nullptr;
    KYV::Point m_origin{0, 0};
    bool m_originUserClicked = false;
    RECT m_region{0, 0, 0, 0};
    KYV::DovivozEravereWindow* m_player = nullptr;
    double m_scale = 1.0;
    CVUpsampler::UP_SAMPLING_METHOD m_method = CVUpsampler::kCubic;
    bool m_useGPU = false;
    CVUpsampler::SHARPENING_METHOD m_sharpening = CVUpsampler::kNoSharpening;
    double m_brightness = 0.95;
    double m_contrast = 1.05;
    unsigned m_thickness = 1;
    int m_edgeWeight = 3;
    KYV::UserParametersDialog m_settingsDialog;
    bool m_moving = false;
    POINT m_pressPoint{0, 0};
    RECT m_rectAtPress{0, 0, 0, 0};
    // The player's native-size picture, when it keeps one.
    KYV::dibsection m_nativeFrame;
    // The last popup shown: kept until the next one (or the window's end), since a modeless
    // popup may still be open when TrackPopupMenu returns.
    HMENU m_popup = nullptr;
};

}  // namespace KYV::shell
