// The magnifier's context menu, its sharpening settings dialog and saving the magnified image.
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "app/dialogs/ParametersDialogItems.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/resources/resource.h"
#include "common/kyv_bitmap.h"
#include "common/kyv_bitmap_cv.h"
#include "common/kyv_filelib.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_file_dialogs.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"

namespace KYV::shell {

namespace {

// The text without the blanks at its ends.
std::wstring Trimmed(const string& text) {
    // last stays one past the final kept character. Text of blanks alone drives first up to last,
    // so the second loop stops at once and the result is empty.
    size_t first = 0, last = text.size();
    while (first < last && iswspace(text[first])) ++first;
    while (last > first && iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// True when the whole text (blanks at the ends aside) is a floating-point number.
bool WholeDouble(const string& text, double& value) {
    const std::wstring t = Trimmed(text);
    if (t.empty()) return false;
    wchar_t* end = nullptr;
    // wcstod sets errno on failure but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    value = wcstod(t.c_str(), &end);
    // end must reach the end of the trimmed text: "1.5x" stops at the x and is refused. value may
    // already be overwritten when this returns false.
    return end == t.c_str() + t.size() && errno != ERANGE;
}

// True when the whole text is a base-10 integer that fits 32 bits.
bool WholeInt32(const string& text, int& value) {
    const std::wstring t = Trimmed(text);
    if (t.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    // Parsed in 64 bits so that a value too large for int is seen instead of cut: 2147483648
    // parses and then fails the INT_MAX test. "3.0" stops at the dot and is refused.
    const long long v = wcstoll(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    // Assigned last, so a refused text leaves the caller's value as it was, unlike in WholeDouble.
    value = static_cast<int>(v);
    return true;
}

// Sets the message and returns false, so a validator can refuse in one return statement.
bool Refuse(string& message, const wchar_t* text) {
    message = text;
    return false;
}

// Read from the kind's table row; a kind without a row takes no settings. The menu, the dialog's
// field list and the reading of its values all ask this, which keeps them in step.
bool UsesLaplacian(CVUpsampler::SHARPENING_METHOD kind) {
    const CVUpsampler::SharpeningKind* row = CVUpsampler::FindSharpeningKind(kind);
    return row != nullptr && row->takesLaplacianSettings;
}

bool UsesBlur(CVUpsampler::SHARPENING_METHOD kind) {
    const CVUpsampler::SharpeningKind* row = CVUpsampler::FindSharpeningKind(kind);
    return row != nullptr && row->takesEdgeWeight;
}

}  // namespace

// Builds the items without any state; UpdateMagnifierMenus sets the checks and greying afterwards
// by command id.
void MagnifierWindow::AppendMagnifierMenus(HMENU menu) const {
    HMENU zoom = CreatePopupMenu();
    AppendMenuW(zoom, MF_STRING, kCmd100, L"&100%");
    AppendMenuW(zoom, MF_STRING, kCmd200, L"&200%");
    AppendMenuW(zoom, MF_STRING, kCmd300, L"&300%");
    AppendMenuW(zoom, MF_STRING, kCmd400, L"&400%");
    AppendMenuW(zoom, MF_STRING, kCmd800, L"&800%");
    AppendMenuW(zoom, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(zoom, MF_STRING, kCmdZoomGPU, L"Use &GPU");
    AppendMenuW(zoom, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(zoom, MF_STRING, kCmdNN, L"&Nearest Neighbor");
    AppendMenuW(zoom, MF_STRING, kCmdLinear, L"&Linear");
    AppendMenuW(zoom, MF_STRING, kCmdCubic, L"&Cubic");
    AppendMenuW(zoom, MF_STRING, kCmdArea, L"&Area");
    AppendMenuW(zoom, MF_STRING, kCmdLanczos4, L"Lanc&zos4");
    // Once attached, the submenu belongs to menu and goes with it in DestroyMenu, so its handle is
    // not kept.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), L"&Zoom");

    HMENU sharpen = CreatePopupMenu();
    for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds())
        AppendMenuW(sharpen, MF_STRING, row.command, row.menuText);
    AppendMenuW(sharpen, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(sharpen, MF_STRING, kCmdFilterSettings, L"&Settings...");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sharpen), L"S&harpen");

    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdSaveMagnifierImage, L"&Save Magnifier Image...");
}

void MagnifierWindow::UpdateMagnifierMenus(HMENU menu) const {
    const bool zoomed = m_scale > 1.0;
    // Exact comparison works because these factors have exact double values. Any other scale, such
    // as 2.5, leaves all five items unchecked.
    MenuHelper::SetCheck(menu, kCmd100, m_scale == 1.0);
    MenuHelper::SetCheck(menu, kCmd200, m_scale == 2.0);
    MenuHelper::SetCheck(menu, kCmd300, m_scale == 3.0);
    MenuHelper::SetCheck(menu, kCmd400, m_scale == 4.0);
    MenuHelper::SetCheck(menu, kCmd800, m_scale == 8.0);
    MenuHelper::SetCheck(menu, kCmdZoomGPU, zoomed && m_useGPU);
    MenuHelper::SetEnable(menu, kCmdZoomGPU, zoomed);
    MenuHelper::SetCheck(menu, kCmdNN, m_method == CVUpsampler::kNearestNeighbor);
    MenuHelper::SetEnable(menu, kCmdNN, zoomed);
    // With the GPU on, the choice shrinks to nearest neighbour or linear, so any other method
    // shows as Linear. m_method is not touched: kCubic checks Linear here, and Cubic again once
    // the GPU is off.
    MenuHelper::SetCheck(
        menu, kCmdLinear,
        m_useGPU ? m_method != CVUpsampler::kNearestNeighbor : m_method == CVUpsampler::kLinear);
    MenuHelper::SetEnable(menu, kCmdLinear, zoomed);
    MenuHelper::SetCheck(menu, kCmdCubic, !m_useGPU && m_method == CVUpsampler::kCubic);
    MenuHelper::SetEnable(menu, kCmdCubic, zoomed && !m_useGPU);
    MenuHelper::SetCheck(menu, kCmdArea, !m_useGPU && m_method == CVUpsampler::kArea);
    MenuHelper::SetEnable(menu, kCmdArea, zoomed && !m_useGPU);
    MenuHelper::SetCheck(menu, kCmdLanczos4, !m_useGPU && m_method == CVUpsampler::kLanczos4);
    MenuHelper::SetEnable(menu, kCmdLanczos4, zoomed && !m_useGPU);
    for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds())
        MenuHelper::SetCheck(menu, row.command, m_sharpening == row.kind);
    // Only a kind that takes settings has any to show.
    MenuHelper::SetEnable(menu, kCmdFilterSettings, UsesLaplacian(m_sharpening) || UsesBlur(m_sharpening));
    // The null test comes first because the window has no player after a file closes.
    MenuHelper::SetEnable(menu, kCmdSaveMagnifierImage, m_player != nullptr && m_player->CanSaveVideoFrame());
}

// Appending must come before updating, since the states are set on items that already exist.
HMENU MagnifierWindow::BuildContextMenu() const {
    HMENU menu = CreatePopupMenu();
    AppendMagnifierMenus(menu);
    UpdateMagnifierMenus(menu);
    return menu;
}

void MagnifierWindow::CreateContextMenu(const Point& clientPoint) {
    if (m_popup != nullptr) DestroyMenu(m_popup);
    m_popup = BuildContextMenu();
    KYV::make_menu_modeless(m_popup);
    POINT p{clientPoint.x, clientPoint.y};
    // TrackPopupMenu takes screen coordinates, while clientPoint is relative to this window.
    ClientToScreen(m_hWnd, &p);
    // The choice arrives as WM_COMMAND. A modeless popup may return before the user chooses, so
    // the menu lives on until the next popup or the window's end.
    TrackPopupMenu(m_popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, m_hWnd, nullptr);
}

bool MagnifierWindow::SharpenBrightnessValidator(int, const string& text, string& message, void*) {
    double v = 0;
    // Written as !(v > 0) so that "nan", which wcstod accepts, is refused too; v <= 0 would let it
    // pass.
    if (!WholeDouble(text, v) || !(v > 0)) return Refuse(message, L"Brightness must be greater than 0");
    return true;
}

bool MagnifierWindow::SharpenContrastValidator(int, const string& text, string& message, void*) {
    double v = 0;
    if (!WholeDouble(text, v) || !(v > 0)) return Refuse(message, L"Contrast must be greater than 0");
    return true;
}

bool MagnifierWindow::SharpenThicknessValidator(int, const string& text, string& message, void*) {
    double v = 0;
    // Compared as a number, so "3" and "3.0" both pass and "2" does not. Allowing just these two
    // whole values keeps the later cast to unsigned exact.
    if (!WholeDouble(text, v) || (v != 1.0 && v != 3.0)) return Refuse(message, L"Thickness must be 1 or 3");
    return true;
}

bool MagnifierWindow::SharpenEdgeWeightValidator(int, const string& text, string& message, void*) {
    int v = 0;
    // Both ends are allowed. The integer parse refuses "3.0" even though its value is in range.
    if (!WholeInt32(text, v) || v < 0 || v > 16)
        return Refuse(message, L"Edge Weight must be in range of 0 and 16");
    return true;
}

// Offers the fields the current kind takes, filled with the present values. DoneSharpeningSettings
// reads them back by position, so a change of order here must be made there too.
bool MagnifierWindow::SetSharpeningSettings() {
    LiberalVariant brightness, contrast, thickness, edgeWeight;
    brightness = m_brightness;
    contrast = m_contrast;
    thickness = static_cast<int>(m_thickness);
    edgeWeight = m_edgeWeight;
    std::vector<UserDialogParameter> fields;
    if (UsesLaplacian(m_sharpening)) {
        fields.emplace_back(L"&Brightness:", brightness, -1, &SharpenBrightnessValidator, nullptr);
        fields.emplace_back(L"&Contrast:", contrast, -1, &SharpenContrastValidator, nullptr);
        fields.emplace_back(L"&Thickness:", thickness, -1, &SharpenThicknessValidator, nullptr);
    }
    if (UsesBlur(m_sharpening))
        fields.emplace_back(L"Edge &Weight:", edgeWeight, -1, &SharpenEdgeWeightValidator, nullptr);
    m_settingsDialog.Run(m_hWnd, IDD_GET_PARAMETERS, ParametersDialogItems(), L"Sharpen Settings", fields,
                         &DoneSharpeningSettings, this);
    return true;
}

// Parses into locals and stores them once all parsing has succeeded, so an early return leaves the
// window's settings untouched. The locals start from the present values, which therefore survive
// for fields the kind does not take.
void MagnifierWindow::DoneSharpeningSettings(void* dialog, void* data) {
    auto& window = *static_cast<MagnifierWindow*>(data);
    const auto& fields = static_cast<UserParametersDialog*>(dialog)->GetData();
    // The values are read as the validators read them, so what passed is what is stored.
    double brightness = window.m_brightness, contrast = window.m_contrast, thickness = window.m_thickness;
    int edgeWeight = window.m_edgeWeight;
    // Position of the edge weight field: 0 when it stands alone, 3 when the brightness, contrast
    // and thickness fields precede it.
    size_t next = 0;
    if (UsesLaplacian(window.m_sharpening)) {
        // The count is tested before any indexing, and || stops at the first failure.
        if (fields.size() < 3 || !WholeDouble(fields[0].value.GetStringVal(), brightness) ||
            !WholeDouble(fields[1].value.GetStringVal(), contrast) ||
            !WholeDouble(fields[2].value.GetStringVal(), thickness))
            return;
        next = 3;
    }
    if (UsesBlur(window.m_sharpening)) {
        if (fields.size() <= next || !WholeInt32(fields[next].value.GetStringVal(), edgeWeight)) return;
    }
    // Redraw runs inside Guarded as well, so an error while drawing with the new values is shown
    // to the user.
    window.Guarded([&] {
        window.m_brightness = brightness;
        window.m_contrast = contrast;
        window.m_thickness = static_cast<unsigned>(thickness);
        window.m_edgeWeight = edgeWeight;
        window.Redraw();
    });
}

// Saves m_dib, the window's own magnified surface; the player supplies just the file name and
// frame number for the suggestion.
void MagnifierWindow::SaveMagnifierImage() {
    if (m_player == nullptr) return;
    const int frame = m_player->CurrentPhysicalVideoFrame();
    const string name = filename_from_filespec(m_player->GetFileSpec());
    string path;
    // The name "clip" at frame 42 suggests "clip_000042_magnified". Frame numbers longer than six
    // digits are not cut.
    path.format(L"%s_%06d_magnified", name.c_str(), frame);
    const std::vector<FileDialogFilter> filters{FileDialogFilter(L"Windows bitmap", L"bmp")};
    int filterIndex = 0;
    try {
        // path goes in as the suggestion and is then used as the file to write. A false result
        // ends the command without a message.
        if (!GetSaveFilespec(m_hWnd, path, filters, filterIndex, L"Save Magnifier Image")) return;
    } catch (...) {
        // A failed dialog, or a name refused, saves nothing; the magnifier goes on.
        ShowCurrentErrorMessage(m_hWnd);
        return;
    }
    // A failure returns from the handler, so the message at the end appears only after SaveFile
    // has come back without throwing.
    try {
        CBitmap bitmap;
        KYV::copy(m_dib, bitmap);
        bitmap.SaveFile(path, 24);
    } catch (...) {
        ShowCurrentErrorMessage(m_hWnd);
        return;
    }
    // An index outside the list falls back to the first filter. Testing for negative first
    // matters, because -1 cast to size_t would be a huge index.
    const string text = SavedFileText(
        filters[filterIndex >= 0 && filterIndex < int(filters.size()) ? size_t(filterIndex) : 0].description,
        path);
    // Starts empty, so the box has a valid caption even if the title cannot be read. A title over
    // 255 characters is cut to fit.
    wchar_t caption[256] = L"";
    GetWindowTextW(m_hWnd, caption, 256);
    ShowMessageBox(m_hWnd, text.c_str(), caption, MB_OK);
}

}  // namespace KYV::shell
