#include "ui/kyv_static_properties_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "ui/kyv_window_utils.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::HostWindow;

// The values' colours the tests hand the dialogs: two different ones, so that a dialog drawing in
// a colour other than its own shows.
constexpr COLORREF kValuesBlue = RGB(0x00, 0x53, 0xBA);
constexpr COLORREF kValuesRed = RGB(0xB0, 0x18, 0x20);

// The font the dialog gives its texts, to measure them as it does.
struct PropertiesFont {
    PropertiesFont() : font(CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Segoe UI")) {}
    ~PropertiesFont() { DeleteObject(font); }
    SIZE measure(HWND control, const KYV::string& text) const {
        HDC dc = GetDC(control);
        HGDIOBJ previous = SelectObject(dc, font);
        const SIZE size = KYV::string_bounds(dc, text);
        SelectObject(dc, previous);
        ReleaseDC(control, dc);
        return size;
    }
    HFONT font;
};

RECT placed(HWND control) {
    RECT r{};
    KYV::child_decorated_rect(control, r);
    return r;
}

TEST(StringBounds, MeasuresTheLinesAndSkipsEmptyOnes) {
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE one{}, widest{};
    GetTextExtentPoint32W(dc, L"one", 3, &one);
    GetTextExtentPoint32W(dc, L"a longer line", 13, &widest);
    const SIZE two = KYV::string_bounds(dc, L"one\n\na longer line");
    EXPECT_EQ(two.cx, widest.cx);
    EXPECT_EQ(two.cy, one.cy + 1 + widest.cy + 1);
    const SIZE none = KYV::string_bounds(dc, L"");
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 0);
    DeleteDC(dc);
}

TEST(StaticPropertiesDialog, SizesItsTextsAndPlacesOk) {
    HostWindow host(300, 200);
    const KYV::string names = L"File:\nSize:\nFrames:";
    const KYV::string values = L"c:\\clips\\a rather long file name.kyv\n1920 x 1080\n2,400";
    KYV::StaticPropertiesDialog dialog(IDD_UI_TEST_PROPERTIES, IDI_UI_TEST_ICON, L"Video Properties",
                                       IDC_UI_TEST_NAMES, IDC_UI_TEST_VALUES, IDC_UI_TEST_EXTRA, names,
                                       values, kValuesBlue);
    dialog.Run(host);
    HWND d = dialog.GetHwnd();
    ASSERT_TRUE(IsWindow(d));
    wchar_t caption[64] = {};
    GetWindowTextW(d, caption, 64);
    EXPECT_STREQ(caption, L"Video Properties");
    EXPECT_NE(SendMessageW(d, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_UI_TEST_EXTRA)));

    HWND namesControl = GetDlgItem(d, IDC_UI_TEST_NAMES);
    HWND valuesControl = GetDlgItem(d, IDC_UI_TEST_VALUES);
    PropertiesFont font;
    const SIZE namesSize = font.measure(namesControl, names);
    const SIZE valuesSize = font.measure(namesControl, values);
    const RECT n = placed(namesControl), v = placed(valuesControl);
    EXPECT_EQ(KYV::width(n), namesSize.cx);
    EXPECT_EQ(KYV::height(n), namesSize.cy);
    EXPECT_EQ(v.left, n.left + namesSize.cx + 10);
    EXPECT_EQ(v.top, n.top);
    EXPECT_EQ(KYV::width(v), valuesSize.cx);
    RECT outer{}, client{};
    GetWindowRect(d, &outer);
    GetClientRect(d, &client);
    EXPECT_EQ(KYV::width(outer), n.left + namesSize.cx + valuesSize.cx + 30);
    EXPECT_EQ(KYV::height(outer), namesSize.cy + 120);
    const RECT ok = placed(GetDlgItem(d, IDOK));
    EXPECT_EQ(ok.left, client.right - 85);
    EXPECT_EQ(ok.top, client.bottom - 32);

    // The values in the given colour on the button face; the names in the normal text colour.
    CapturedImage image;
    kyvtest::CaptureClientArea(d, image);
    const COLORREF blue = kValuesBlue;
    EXPECT_GT(image.count_of(v, blue), 0);
    EXPECT_EQ(image.count_of(n, blue), 0);
    EXPECT_GT(image.count_of(v, GetSysColor(COLOR_BTNFACE)), 0);
    EXPECT_TRUE(kyvtest::SaveScreenshot(d, L"properties_dialog"));

    SendMessageW(d, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST(StaticPropertiesDialog, WithoutTheExtraControlAndTwoAtOnce) {
    HostWindow host(300, 200);
    const KYV::string names = L"A:", values = L"1";
    auto first = std::make_unique<KYV::StaticPropertiesDialog>(
        IDD_UI_TEST_PROPERTIES, IDI_UI_TEST_ICON, L"First", IDC_UI_TEST_NAMES, IDC_UI_TEST_VALUES, 0, names,
        values, kValuesBlue);
    KYV::StaticPropertiesDialog second(IDD_UI_TEST_PROPERTIES, IDI_UI_TEST_ICON, L"Second", IDC_UI_TEST_NAMES,
                                       IDC_UI_TEST_VALUES, 999, names, values, kValuesRed);
    first->Run(host);
    second.Run(host);
    HWND a = first->GetHwnd(), b = second.GetHwnd();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(a, IDC_UI_TEST_EXTRA)));
    const HICON secondIcon = reinterpret_cast<HICON>(SendMessageW(b, WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(secondIcon, nullptr);
    // Deleting the first closes its dialog; the second keeps its own icon and answers its colours.
    first.reset();
    EXPECT_FALSE(IsWindow(a));
    ICONINFO info = {};
    EXPECT_TRUE(GetIconInfo(secondIcon, &info));
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    CapturedImage image;
    kyvtest::CaptureClientArea(b, image);
    // Each dialog draws its values in its own colour.
    const RECT secondValues = placed(GetDlgItem(b, IDC_UI_TEST_VALUES));
    EXPECT_GT(image.count_of(secondValues, kValuesRed), 0);
    EXPECT_EQ(image.count_of(secondValues, kValuesBlue), 0);
    SendMessageW(b, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(b));
}

// Blank lines between groups are drawn as lines by the static controls: the controls and the
// dialog are that much taller, so the last line is not cut off.
TEST(StaticPropertiesDialog, BlankLinesBetweenGroupsKeepTheLastLineShown) {
    HostWindow host(300, 200);
    const KYV::string names = L"File:\nSize:\n\nFrames:\n\n\nAudio:";
    const KYV::string values = L"a.kyv\n1 KB\n\n12\n\n\nNo";
    KYV::StaticPropertiesDialog dialog(IDD_UI_TEST_PROPERTIES, IDI_UI_TEST_ICON, L"Video Properties",
                                       IDC_UI_TEST_NAMES, IDC_UI_TEST_VALUES, 0, names, values, kValuesBlue);
    dialog.Run(host);
    HWND d = dialog.GetHwnd();
    ASSERT_TRUE(IsWindow(d));
    HWND namesControl = GetDlgItem(d, IDC_UI_TEST_NAMES);
    PropertiesFont font;
    const SIZE one = font.measure(namesControl, L"File:");  // a line and its 1-pixel gap
    const SIZE drawn = font.measure(namesControl, names);   // without the three blank lines
    EXPECT_EQ(KYV::height(placed(namesControl)), drawn.cy + 3 * one.cy);
    EXPECT_EQ(KYV::height(placed(GetDlgItem(d, IDC_UI_TEST_VALUES))), drawn.cy + 3 * one.cy);
    RECT outer{};
    GetWindowRect(d, &outer);
    EXPECT_EQ(KYV::height(outer), drawn.cy + 3 * one.cy + 120);
}

}  // namespace
