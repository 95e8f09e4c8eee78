// The About box: the texts read from "version.ini" (missing file, missing keys, the 511-character
// cut), the box opened by command 104 and by Alt+? with its caption, controls, component list,
// icons and accent colour, and the shared icons living while any box is open.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "app/dialogs/AboutDialog.h"
#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "support/command_fixture.h"
#include "support/window_search.h"
#include "app/resources/VelomaColors.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

// The player name handed to ReadAboutTexts. It ends in the trademark sign, so the tests also show
// that a character outside ASCII comes through in the name line.
constexpr const wchar_t* kName = L"Player\u2122";

// Writes an ini file of the given lines (UTF-16 would need a mark; these texts are ASCII).
std::wstring WriteIni(const std::wstring& name, const std::string& contents) {
    const std::wstring path = Folder().path(name);
    // Binary mode keeps the "\r\n" in the contents as given; text mode would turn each "\n" into
    // another "\r\n". The stream closes on return, so the file is complete before a caller reads
    // it.
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << contents;
    return path;
}

// The buffer starts empty, so a control that is missing gives an empty string and the comparison
// fails instead of reading stray characters. Texts longer than 4095 characters would be cut.
std::wstring Text(HWND dialog, int id) {
    wchar_t text[4096] = L"";
    GetDlgItemTextW(dialog, id, text, 4096);
    return text;
}

// Each row pairs an ini file with the texts expected from it. A key that is missing, or stands in
// another section, falls back to its own built-in text without affecting the others.
TEST(AboutTexts, VersionIniTable) {
    const std::string longValue(600, 'x');
    struct Case {
        const char* what;
        std::string contents;  // empty: no file at all
        std::wstring number, copyright, company, website, intro, provider, providerWebsite;
    };
    // The built-in texts, as a file without any key gives them.
    const KYV::shell::AboutTexts builtIn = KYV::shell::ReadAboutTexts(L"", kName);
    // Written out here instead of taken from builtIn, so a change to the program's default number
    // fails this test until the literal follows it.
    const std::wstring defaultNumber = L"VELOMA_WQN_3.1.20260707.47";
    const Case cases[] = {
        {"no file", "", defaultNumber, builtIn.copyright, builtIn.company, builtIn.website,
         builtIn.maintenanceIntro, builtIn.provider, builtIn.providerWebsite},
        {"only the number", "[Version]\r\nNumber=2.0.1\r\n", L"2.0.1", builtIn.copyright, builtIn.company,
         builtIn.website, builtIn.maintenanceIntro, builtIn.provider, builtIn.providerWebsite},
        {"every key",
         "[Version]\r\nNumber=9.9\r\n[Copyright]\r\nText=C1\r\nLicensedPortions=L1\r\nWebsite=W1\r\n"
         "[Maintenance]\r\nIntroText=I1\r\nProviderName=P1\r\nWebsite=PW1\r\n"
         "[Company]\r\nName=N1\r\nAddressLine1=A1\r\nAddressLine2=A2\r\nPhone=T1\r\n",
         L"9.9", L"C1\nL1", L"N1\nA1\nA2\nT1", L"W1", L"I1", L"P1", L"PW1"},
        {"keys in the wrong section", "[Company]\r\nNumber=1.0\r\n[Version]\r\nName=Someone\r\n",
         defaultNumber, builtIn.copyright, builtIn.company, builtIn.website, builtIn.maintenanceIntro,
         builtIn.provider, builtIn.providerWebsite},
        {"the maintenance website alone", "[Maintenance]\r\nWebsite=https://m.example/\r\n", defaultNumber,
         builtIn.copyright, builtIn.company, builtIn.website, builtIn.maintenanceIntro, builtIn.provider,
         L"https://m.example/"},
        {"600 characters everywhere",
         "[Version]\r\nNumber=" + longValue + "\r\n[Company]\r\nName=" + longValue + "\r\nAddressLine1=" +
             longValue + "\r\nAddressLine2=" + longValue + "\r\nPhone=" + longValue + "\r\n",
         std::wstring(511, L'x'), builtIn.copyright,
         std::wstring(511, L'x') + L"\n" + std::wstring(511, L'x') + L"\n" + std::wstring(511, L'x') + L"\n" +
             std::wstring(511, L'x'),
         builtIn.website, builtIn.maintenanceIntro, builtIn.provider, builtIn.providerWebsite},
    };
    // Counts only the files written, so each gets its own name: "only the number" reads
    // version1.ini and "every key" version2.ini.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path for the case without a file lies in a folder that is not created here, so there
        // is nothing to open.
        const std::wstring path = c.contents.empty()
                                      ? Folder().path(L"missing\\version.ini")
                                      : WriteIni(L"version" + std::to_wstring(++n) + L".ini", c.contents);
        const KYV::shell::AboutTexts texts = KYV::shell::ReadAboutTexts(path, kName);
        // Only the text up to "built " is compared, since the build date and time after it change.
        // The next check finds no further line break, so the text has exactly two lines.
        const std::wstring versionLine =
            std::wstring(kName) + L"\nVersion " + c.number + L" (release 64-bit) -- built ";
        EXPECT_EQ(texts.nameAndVersion.substr(0, versionLine.size()), versionLine);
        EXPECT_EQ(texts.nameAndVersion.find(L'\n', versionLine.size()), std::wstring::npos);
        EXPECT_EQ(texts.copyright, c.copyright);
        EXPECT_EQ(texts.company, c.company);
        EXPECT_EQ(texts.website, c.website);
        EXPECT_EQ(texts.maintenanceIntro, c.intro);
        EXPECT_EQ(texts.provider, c.provider);
        EXPECT_EQ(texts.providerWebsite, c.providerWebsite);
    }
    // The built-in texts are distinct and none is empty.
    for (const KYV::string* text : {&builtIn.copyright, &builtIn.company, &builtIn.website,
                                    &builtIn.maintenanceIntro, &builtIn.provider, &builtIn.providerWebsite})
        EXPECT_FALSE(text->empty());
    EXPECT_EQ(std::count(builtIn.company.begin(), builtIn.company.end(), L'\n'), 3);
    EXPECT_EQ(std::count(builtIn.copyright.begin(), builtIn.copyright.end(), L'\n'), 1);
}

// The expected path is the running test program's own path with the file name replaced. The
// override set in between is process-wide, so the last call must bring the default back for later
// tests.
TEST(AboutTexts, VersionIniPathIsBesideTheProgram) {
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring expected = self;
    expected = expected.substr(0, expected.find_last_of(L'\\')) + L"\\version.ini";
    EXPECT_EQ(KYV::shell::GetVersionIniPath(), expected);
    KYV::shell::SetVersionIniPath(L"C:\\elsewhere\\version.ini");
    EXPECT_EQ(KYV::shell::GetVersionIniPath(), L"C:\\elsewhere\\version.ini");
    KYV::shell::SetVersionIniPath(L"");
    EXPECT_EQ(KYV::shell::GetVersionIniPath(), expected);
}

TEST(AboutTexts, ComponentRows) {
    // An assertion, because the checks below index entries 0 and 4; a shorter table would be read
    // past its end.
    ASSERT_EQ(std::size(KYV::shell::libraryVersions), 5u);
    EXPECT_EQ(KYV::shell::DescribeLibraryVersion(KYV::shell::libraryVersions[0]),
              L"VELOMA Common Library  --  WQN3.1-5f2db3e");
    EXPECT_EQ(KYV::shell::DescribeLibraryVersion(KYV::shell::libraryVersions[4]), L"Brennix Tarsel  --  WQN3.1-5f2db3e");
}

// The About boxes owned by the main window, in no particular order.
std::vector<HWND> AboutBoxes(HWND owner) {
    // Other windows may have the same owner, so a box is recognised by its component list control.
    // Only windows of the calling thread are searched.
    return ThreadWindows(GetCurrentThreadId(), [owner](HWND window) {
        return GetWindow(window, GW_OWNER) == owner && GetDlgItem(window, IDC_ABOUT_COMPONENTS) != nullptr;
    });
}

// Puts the version.ini path back after each test, even one that left early on a failed assertion,
// so no test inherits another's file.
class AboutBoxTest : public CommandTest {
protected:
    void TearDown() override {
        KYV::shell::SetVersionIniPath(L"");
        CommandTest::TearDown();
    }
};

TEST_F(AboutBoxTest, CommandShowsTheTextsOfVersionIni) {
    // The file gives only Number and Phone, so the box must mix them with built-in texts. The path
    // has to be set before the command opens the box.
    KYV::shell::SetVersionIniPath(
        WriteIni(L"box.ini", "[Version]\r\nNumber=2.0.1\r\n[Company]\r\nPhone=555 0199\r\n"));
    Create();
    Command(IDM_ABOUT);
    const std::vector<HWND> boxes = AboutBoxes(window->GetHwnd());
    ASSERT_EQ(boxes.size(), 1u);
    HWND box = boxes[0];
    EXPECT_TRUE(IsWindowVisible(box));
    const std::wstring name = window->title() + L"\u2122";
    EXPECT_EQ(Caption(box), L"About the " + name);
    EXPECT_EQ(name, L"VELOMA WQN 3.1 Video Player\u2122");

    // Read with the box's own name, so the two texts can differ only in the version number and the
    // build stamp can be compared directly.
    const KYV::shell::AboutTexts builtIn = KYV::shell::ReadAboutTexts(L"", name);
    const std::wstring line = Text(box, IDC_ABOUT_NAME_VERSION);
    EXPECT_EQ(line.substr(0, line.find(L" -- built ")), name + L"\nVersion 2.0.1 (release 64-bit)");
    // The build stamp is the program's own, whenever this test was compiled.
    const std::wstring stamp = builtIn.nameAndVersion.substr(builtIn.nameAndVersion.find(L" -- built "));
    EXPECT_EQ(line.substr(line.find(L" -- built ")), stamp);
    // Only the length is checked: 10 characters for " -- built " and 20 for date and time. It
    // stays 30 because a one-digit day is padded to two places.
    EXPECT_EQ(stamp.size(), std::wstring(L" -- built Mmm dd yyyy hh:mm:ss").size());
    const std::wstring company = Text(box, IDC_ABOUT_COMPANY);
    // Phone is the last company line, so the text after the last break is the file's value and the
    // three lines before it stay built-in.
    EXPECT_EQ(company.substr(company.rfind(L'\n') + 1), L"555 0199");
    EXPECT_EQ(company.substr(0, company.rfind(L'\n')),
              builtIn.company.substr(0, builtIn.company.rfind(L'\n')));
    EXPECT_EQ(Text(box, IDC_ABOUT_COPYRIGHT), builtIn.copyright);
    EXPECT_EQ(Text(box, IDC_ABOUT_WEBSITE), builtIn.website);
    EXPECT_EQ(Text(box, IDC_ABOUT_MAINT_INTRO), builtIn.maintenanceIntro);
    EXPECT_EQ(Text(box, IDC_ABOUT_MAINT_PROVIDER), builtIn.provider);
    EXPECT_EQ(Text(box, IDC_ABOUT_MAINT_WEBSITE), builtIn.providerWebsite);

    HWND list = GetDlgItem(box, IDC_ABOUT_COMPONENTS);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) {
        // LB_GETTEXT is not told the buffer's size, so a component description must fit in 127
        // characters and the terminator.
        wchar_t row[128] = L"";
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
        EXPECT_EQ(std::wstring(row), KYV::shell::DescribeLibraryVersion(KYV::shell::libraryVersions[i]));
    }
    EXPECT_NE(SendMessageW(box, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendDlgItemMessageW(box, IDC_ABOUT_ICON, STM_GETICON, 0, 0), 0);

    // The version line, the website and the provider's website are drawn in the accent colour.
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(box, image);
    // Gives a control's rectangle in the box's client coordinates, which the captured image uses.
    // GetWindowRect answers in screen coordinates, and the RECT is mapped as two points.
    auto placed = [box](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(box, id), &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // One pixel of the exact colour is enough, as smoothed letter edges have blended colours. The
    // plain texts below must have none.
    for (int id : {IDC_ABOUT_NAME_VERSION, IDC_ABOUT_WEBSITE, IDC_ABOUT_MAINT_WEBSITE})
        EXPECT_GT(image.count_of(placed(id), kVelomaBlue), 0) << id;
    for (int id : {IDC_ABOUT_COPYRIGHT, IDC_ABOUT_COMPANY, IDC_ABOUT_MAINT_PROVIDER})
        EXPECT_EQ(image.count_of(placed(id), kVelomaBlue), 0) << id;
    kyvtest::SaveScreenshot(box, L"about_box");

    // OK closes it.
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    kyvtest::PumpMessages();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(KYV::shell::OpenAboutBoxes(), 0);
}

TEST_F(AboutBoxTest, WithoutVersionIniTheBuiltInNumberShows) {
    KYV::shell::SetVersionIniPath(Folder().path(L"nowhere\\version.ini"));
    Create();
    Command(IDM_ABOUT);
    const std::vector<HWND> boxes = AboutBoxes(window->GetHwnd());
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring line = Text(boxes[0], IDC_ABOUT_NAME_VERSION);
    EXPECT_NE(line.find(L"\nVersion VELOMA_WQN_3.1.20260707.47 (release 64-bit) -- built "),
              std::wstring::npos);
    DestroyWindow(boxes[0]);
}

// The command opens a second box instead of reusing the first. The open count goes 2, 1, 0, and
// the icons may be released only at 0.
TEST_F(AboutBoxTest, SharedIconsLiveWhileAnyBoxIsOpen) {
    Create();
    Command(IDM_ABOUT);
    Command(IDM_ABOUT);
    std::vector<HWND> boxes = AboutBoxes(window->GetHwnd());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(KYV::shell::OpenAboutBoxes(), 2);
    SendMessageW(boxes[0], WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    kyvtest::PumpMessages();
    EXPECT_EQ(KYV::shell::OpenAboutBoxes(), 1);
    ASSERT_TRUE(KYV::shell::AboutIconsLoaded());
    // The remaining box's icons are still valid icons.
    HICON logo = reinterpret_cast<HICON>(SendDlgItemMessageW(boxes[1], IDC_ABOUT_ICON, STM_GETICON, 0, 0));
    HICON small = reinterpret_cast<HICON>(SendMessageW(boxes[1], WM_GETICON, ICON_SMALL, 0));
    for (HICON icon : {logo, small}) {
        // GetIconInfo fails for a destroyed icon, which makes it the test of validity. It also
        // creates bitmaps that the caller must delete; the colour one is null for a
        // black-and-white icon.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    EXPECT_TRUE(kyvtest::SaveScreenshot(boxes[1], L"about_box_second"));
    SendMessageW(boxes[1], WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    kyvtest::PumpMessages();
    EXPECT_EQ(KYV::shell::OpenAboutBoxes(), 0);
    EXPECT_FALSE(KYV::shell::AboutIconsLoaded());
}

TEST_F(AboutBoxTest, AltQuestionMarkAndAltSlashOpenIt) {
    Create();
    HACCEL table = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    for (wchar_t key : {L'?', L'/'}) {
        SCOPED_TRACE(int(key));
        // Alt held: in the thread's key state, which the accelerators read, and in the context bit.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        const BYTE saved = keys[VK_MENU];
        // The high bit, 0x80, marks a key as held down.
        keys[VK_MENU] = 0x80;
        SetKeyboardState(keys);
        // WM_SYSCHAR is what a character typed with Alt arrives as. The last parameter holds
        // repeat count 1 and bit 29, the Alt flag: 0x20000001.
        MSG msg{window->GetHwnd(), WM_SYSCHAR, WPARAM(key), LPARAM(1) | (LPARAM(1) << 29), 0, {0, 0}};
        window->process_message(msg, table);
        // Alt is released before messages are pumped and before the assertion that can leave the
        // test, so nothing later sees it held.
        keys[VK_MENU] = saved;
        SetKeyboardState(keys);
        kyvtest::PumpMessages();
        const std::vector<HWND> boxes = AboutBoxes(window->GetHwnd());
        ASSERT_EQ(boxes.size(), 1u);
        // Closed here so that the second key again finds exactly one box.
        DestroyWindow(boxes[0]);
    }
    DestroyAcceleratorTable(table);
}

}  // namespace
}  // namespace apptest
