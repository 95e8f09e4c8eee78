// The fixture of the player-size, full-screen and stream-zoom tests: the command tests' main
// window with every message box recorded, monitor layouts of the test's choosing, the full-screen
// rectangle of each window its own, and helpers that fill and confirm the modeless parameter
// dialogs as a person would.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "support/command_fixture.h"
#include "tests/ui/support/kyv_message_box_recorder.h"

namespace apptest {

// Monitor layouts given to the main window instead of the display's.
inline bool TwoSideBySide(KYV::WinRectGroup& monitors) {
    monitors = {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}};
    return true;
}
inline bool TwoStacked(KYV::WinRectGroup& monitors) {
    monitors = {RECT{0, 0, 1920, 1080}, RECT{0, 1080, 1920, 2160}};
    return true;
}

inline RECT DesktopRect() {
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    return r;
}

inline std::wstring RectText(const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
}

class FullScreenTest : public CommandTest {
protected:
    void TearDown() override {
        CommandTest::TearDown();
        MonitorLayout::SetEnumerators(nullptr);
    }
    // A new main window with the full-screen rectangle the desktop's, subtitles of 18 windowed and
    // 40 full screen, and the sample open.
    void OpenSampleWithSubtitleSizes() {
        Create();
        Prefs().fullScreenRect = DesktopRect();
        Prefs().subtitles.fontSize = 18;
        Prefs().subtitles.fontSizeFullScreen = 40;
        window->open_file(Sample(), true, true, true);
        kyvtest::PumpMessages();
    }
    // A new main window that reads the monitors from enumerate, with the preferences stored, as
    // the program's next start.
    void RecreateWindowWith(KYV::MonitorEnumerator enumerate) {
        window.reset();
        MonitorLayout::SetEnumerators(enumerate);
        window = std::make_unique<TestAppWindow>(StoredPreferences());
    }
    static std::wstring Text(HWND control) {
        wchar_t text[256] = L"";
        GetWindowTextW(control, text, 256);
        return text;
    }
    static void SetField(KYV::UserParametersDialog& dialog, int index, const std::wstring& text) {
        ASSERT_NE(dialog.GetField(index), nullptr);
        SetWindowTextW(dialog.GetField(index), text.c_str());
    }
    // The text typed into the dialog's first field and OK pressed.
    void Enter(KYV::UserParametersDialog& dialog, const std::wstring& text) {
        SetField(dialog, 0, text);
        Press(dialog, IDOK);
    }
    // Presses the dialog's button; the dialog's own handling runs before this returns.
    void Press(KYV::UserParametersDialog& dialog, int button) {
        HWND hwnd = dialog.GetHwnd();
        ASSERT_NE(hwnd, nullptr);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, button)));
        kyvtest::PumpMessages();
    }
    // The boxes recorded so far, as "caption: text" for readable failures.
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : boxes.Boxes()) texts.push_back(box.caption + L": " + box.text);
        return texts;
    }
    // Exactly one new "Error" box since the last check, with that text, owned by the main window
    // (or owner).
    void ExpectOneErrorBox(const std::wstring& text, HWND owner = nullptr) {
        const auto& all = boxes.Boxes();
        ASSERT_EQ(all.size(), seen + 1) << testing::PrintToString(BoxTexts());
        EXPECT_EQ(all[seen].caption, L"Error");
        EXPECT_EQ(all[seen].text, text);
        EXPECT_EQ(all[seen].owner, owner ? owner : window->GetHwnd());
        seen = all.size();
    }
    void ExpectNoNewBox() { EXPECT_EQ(boxes.Boxes().size(), seen) << testing::PrintToString(BoxTexts()); }
    HWND Player() const { return window->player() ? window->player()->GetHwnd() : nullptr; }

    kyvtest::MessageBoxRecorder boxes;
    size_t seen = 0;  // boxes already checked
};

}  // namespace apptest
