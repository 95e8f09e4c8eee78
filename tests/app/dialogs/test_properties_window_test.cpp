// The developer's test properties window: opened anew by Ctrl+Shift+F2 in the main window, its
// three groups, the resource-based row's file rows added and removed by its "+" and "-" buttons
// (ids, positions, the row and its group box growing and shrinking, the list laid out again), the
// layout of the list and "Apply", its painting, and its notifications, on which the shell does
// nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/dialogs/TestPropertiesRow.h"
#include "app/dialogs/TestPropertiesWindow.h"
#include "support/app_window_fixture.h"
#include "ui/kyv_property_list.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

using Row = OurRezBasedPropertyWindow;

RECT Outer(HWND control) {
    RECT r{};
    return KYV::child_decorated_rect(control, r);
}

std::wstring Text(HWND control) {
    wchar_t text[256] = L"";
    GetWindowTextW(control, text, 256);
    return text;
}

class Codes : public KYV::Listener {
public:
    void OnNotify(KYV::Broadcaster&, int code, void*) override { codes.push_back(code); }
    std::vector<int> codes;
};

class TestWindowTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        Create();
    }
    void TearDown() override {
        keys.ReleaseAll();
        AppWindowTest::TearDown();
    }
    // Releases F2 in the main window with the keys held that the case holds.
    void ReleaseF2() {
        SendMessageW(*window, WM_KEYUP, VK_F2, 0);
        KYV::RethrowWindowError();
        kyvtest::PumpMessages();
    }
    TestPropertiesWindow& OpenTestWindow() {
        keys.Hold(VK_SHIFT);
        keys.Hold(VK_CONTROL);
        ReleaseF2();
        keys.ReleaseAll();
        return *window->developer_tools().test_window();
    }
    // The rows of the list's groups, in the list's order.
    static std::vector<KYV::PropertyListWindow*> Groups(TestPropertiesWindow& test) {
        std::vector<KYV::PropertyListWindow*> groups;
        for (KYV::PropertyWindow* item : test.GetPropertyList()->Items())
            groups.push_back(dynamic_cast<KYV::PropertyListWindow*>(item));
        return groups;
    }
    static Row& ResourceRow(TestPropertiesWindow& test) {
        return *dynamic_cast<Row*>(Groups(test)[1]->Items().at(0));
    }
    static void Click(HWND button) {
        SendMessageW(button, BM_CLICK, 0, 0);
        KYV::RethrowWindowError();
        kyvtest::PumpMessages();
    }

    kyvtest::KeyStateOverride keys;
};

TEST_F(TestWindowTest, CtrlShiftF2OpensANewWindowEachTime) {
    // F2 alone, or with only one of the two keys, opens nothing.
    ReleaseF2();
    keys.Hold(VK_SHIFT);
    ReleaseF2();
    keys.ReleaseAll();
    keys.Hold(VK_CONTROL);
    ReleaseF2();
    keys.ReleaseAll();
    EXPECT_EQ(window->developer_tools().test_window(), nullptr);

    TestPropertiesWindow& first = OpenTestWindow();
    HWND hwnd = first.GetHwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(Caption(hwnd), L"Test Properties");
    wchar_t className[128] = L"";
    GetClassNameW(hwnd, className, 128);
    EXPECT_STREQ(className, L"zunk_veloma_zuzidiv_udizev_properties_window");
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), window->GetHwnd()) << "always kept above the main window";
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 400);
    HMENU system = GetSystemMenu(hwnd, FALSE);
    wchar_t item[64] = L"";
    ASSERT_GT(GetMenuStringW(system, TestPropertiesWindow::kKeepOnTopCommand, item, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(item, L"Keep on Top");
    LOGBRUSH background{};
    ASSERT_NE(GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND)),
                         sizeof(background), &background),
              0);
    EXPECT_EQ(background.lbColor, RGB(220, 220, 220));

    // A row added in the first window does not survive the next Ctrl+Shift+F2.
    Click(GetDlgItem(ResourceRow(first), Row::kAddFileBtnBaseCtlID));
    ASSERT_EQ(ResourceRow(first).file_count(), 2);
    const KYV::DataProperty* shown = ResourceRow(first).GetConstData();
    TestPropertiesWindow& second = OpenTestWindow();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(second.GetHwnd()));
    EXPECT_EQ(ResourceRow(second).file_count(), 1);
    EXPECT_EQ(ResourceRow(second).GetConstData(), shown) << "the properties are made once per process";
    EXPECT_EQ(window->commands.size(), 0u);
}

TEST_F(TestWindowTest, TheListShowsThreeGroups) {
    TestPropertiesWindow& test = OpenTestWindow();
    const std::vector<KYV::PropertyListWindow*> groups = Groups(test);
    ASSERT_EQ(groups.size(), 3u);
    const wchar_t* names[] = {L"Group A", L"Resource-based", L"Group B"};
    const wchar_t* members[] = {L"An integer", nullptr, L"Another integer"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(groups[i], nullptr);
        EXPECT_EQ(std::wstring(groups[i]->GetConstData()->GetName()), names[i]);
        ASSERT_EQ(groups[i]->Items().size(), 1u);
        const KYV::DataProperty* member = groups[i]->Items()[0]->GetConstData();
        if (members[i]) {
            EXPECT_NE(dynamic_cast<const KYV::IntegerProperty*>(member), nullptr);
            EXPECT_EQ(std::wstring(member->GetName()), members[i]);
        } else {
            EXPECT_NE(dynamic_cast<const OurRezBasedProperty*>(member), nullptr);
        }
        RECT r = Outer(*groups[i]);
        if (i > 0) {
            EXPECT_GE(r.top, Outer(*groups[i - 1]).bottom) << "groups one below the other";
        }
    }
    // The property has no text form.
    KYV::string text = L"kept";
    EXPECT_EQ(std::wstring(ResourceRow(test).GetConstData()->GetValueAsText(text)), L"kept");

    // The row holds the template's controls, the file row renumbered as row 0.
    Row& row = ResourceRow(test);
    EXPECT_EQ(row.file_count(), 1);
    for (unsigned int id : {Row::kFileBaseCtlID, Row::kRemoveFileBtnBaseCtlID, Row::kAddFileBtnBaseCtlID,
                            1006u, 1007u, 1009u, Row::kGroupBox})
        EXPECT_NE(GetDlgItem(row, int(id)), nullptr) << id;
    for (unsigned int id : {Row::kTemplateFileBox, Row::kTemplateRemoveButton, Row::kTemplateAddButton})
        EXPECT_EQ(GetDlgItem(row, int(id)), nullptr) << id;
    EXPECT_EQ(Text(GetDlgItem(row, 1006)), L"Check1");
    EXPECT_EQ(Text(GetDlgItem(row, Row::kGroupBox)), L"Test of ResourceBasedPropertyWindow (IDD_DIALOG1)");
    EXPECT_EQ(row.row_height(), Outer(row.file_control(0)).bottom - Outer(row.file_control(0)).top + 3);
}

// The layout of the row with n file rows, measured against the fresh row.
struct Layout {
    RECT file0, remove0, add, check1, check2, combo, group, row, groupB;
};

TEST_F(TestWindowTest, FileRowsAreAddedAndRemovedWithTheirButtons) {
    TestPropertiesWindow& test = OpenTestWindow();
    Row& row = ResourceRow(test);
    const int h = row.row_height();
    ASSERT_GT(h, 3);
    auto take = [&] {
        return Layout{Outer(row.file_control(0)),
                      Outer(GetDlgItem(row, Row::kRemoveFileBtnBaseCtlID)),
                      Outer(GetDlgItem(row, Row::kAddFileBtnBaseCtlID)),
                      Outer(GetDlgItem(row, 1006)),
                      Outer(GetDlgItem(row, 1007)),
                      Outer(GetDlgItem(row, 1009)),
                      Outer(GetDlgItem(row, Row::kGroupBox)),
                      Outer(row),
                      Outer(*Groups(test)[2])};
    };
    const Layout fresh = take();
    // Each file row i and its "-" sit i rows below row 0; "+" beside the last; everything below the
    // file rows, the group box, the row and the next group follow the number of rows.
    auto expect_rows = [&](int n, const std::vector<std::wstring>& texts) {
        SCOPED_TRACE(n);
        ASSERT_EQ(row.file_count(), n);
        for (int i = 0; i < n; ++i) {
            HWND file = GetDlgItem(row, int(Row::kFileBaseCtlID) + i);
            HWND remove = GetDlgItem(row, int(Row::kRemoveFileBtnBaseCtlID) + i);
            ASSERT_NE(file, nullptr) << i;
            ASSERT_NE(remove, nullptr) << i;
            EXPECT_EQ(Outer(file).top, fresh.file0.top + i * h) << i;
            EXPECT_EQ(Outer(file).left, fresh.file0.left) << i;
            EXPECT_EQ(Outer(file).right, fresh.file0.right) << i;
            EXPECT_EQ(Outer(remove).top, fresh.remove0.top + i * h) << i;
            EXPECT_EQ(Outer(remove).left, fresh.remove0.left) << i;
            EXPECT_EQ(Text(remove), L"-");
            if (!texts.empty()) {
                EXPECT_EQ(Text(file), texts[size_t(i)]) << i;
            }
        }
        EXPECT_EQ(GetDlgItem(row, int(Row::kFileBaseCtlID) + n), nullptr);
        EXPECT_EQ(GetDlgItem(row, int(Row::kRemoveFileBtnBaseCtlID) + n), nullptr);
        const Layout now = take();
        const int grown = (n - 1) * h;
        EXPECT_EQ(now.add.top, fresh.add.top + grown);
        EXPECT_EQ(now.add.left, fresh.add.left);
        EXPECT_EQ(now.check1.top, fresh.check1.top + grown);
        EXPECT_EQ(now.check2.top, fresh.check2.top + grown);
        EXPECT_EQ(now.combo.top, fresh.combo.top + grown);
        EXPECT_EQ(now.group.top, fresh.group.top);
        EXPECT_EQ(now.group.bottom, fresh.group.bottom + grown);
        EXPECT_EQ(now.row.bottom - now.row.top, fresh.row.bottom - fresh.row.top + grown);
        EXPECT_EQ(now.groupB.top, fresh.groupB.top + grown) << "the list was laid out again";
        // "+" comes right after the last "-" in the z-order.
        EXPECT_EQ(GetWindow(GetDlgItem(row, int(Row::kRemoveFileBtnBaseCtlID) + n - 1), GW_HWNDNEXT),
                  GetDlgItem(row, Row::kAddFileBtnBaseCtlID));
    };
    auto add = [&] { Click(GetDlgItem(row, Row::kAddFileBtnBaseCtlID)); };
    auto remove = [&](int i) { Click(GetDlgItem(row, int(Row::kRemoveFileBtnBaseCtlID) + i)); };
    auto type = [&](const std::vector<std::wstring>& texts) {
        for (size_t i = 0; i < texts.size(); ++i)
            SetWindowTextW(GetDlgItem(row, int(Row::kFileBaseCtlID + i)), texts[i].c_str());
    };

    // The only row's "-" does nothing.
    remove(0);
    expect_rows(1, {});
    add();
    add();
    expect_rows(3, {});
    type({L"first", L"second", L"third"});
    // Removing the first renumbers the rows below it and moves them up.
    remove(0);
    expect_rows(2, {L"second", L"third"});
    // Removing the last moves "+" up beside the new last row.
    remove(1);
    expect_rows(1, {L"second"});
    add();
    type({L"one", L"two"});
    add();
    type({L"one", L"two", L"three"});
    remove(1);
    expect_rows(2, {L"one", L"three"});
    remove(0);
    remove(0);  // the only row again: nothing
    expect_rows(1, {L"three"});
}

TEST_F(TestWindowTest, ResizingKeepsApplyInTheCornerBelowTheList) {
    TestPropertiesWindow& test = OpenTestWindow();
    for (SIZE size : {SIZE{500, 400}, SIZE{320, 240}, SIZE{700, 500}, SIZE{200, 120}}) {
        SetWindowPos(test, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        kyvtest::PumpMessages();
        RECT client{};
        GetClientRect(test, &client);
        const int w = client.right, h = client.bottom;
        const RECT apply = Outer(test.GetApplyButton());
        EXPECT_EQ(apply.left, w - 75) << size.cx;
        EXPECT_EQ(apply.top, h - 21) << size.cx;
        EXPECT_EQ(apply.right - apply.left, 75);
        EXPECT_EQ(apply.bottom - apply.top, 21);
        const RECT list = Outer(test.GetScroller());
        EXPECT_EQ(list.left, 0);
        EXPECT_EQ(list.top, 0);
        EXPECT_EQ(list.right, w) << size.cx;
        EXPECT_EQ(list.bottom, h - 23) << size.cx;
        EXPECT_EQ(test.computed_content_height(), h - 23);
    }
    // Minimising lays nothing out.
    const RECT before = Outer(test.GetApplyButton());
    ShowWindow(test, SW_MINIMIZE);
    kyvtest::PumpMessages();
    const RECT after = Outer(test.GetApplyButton());
    EXPECT_TRUE(EqualRect(&before, &after) != FALSE);
    ShowWindow(test, SW_RESTORE);
    kyvtest::PumpMessages();
}

TEST_F(TestWindowTest, TheStripBelowTheListIsSeparatedByABlackAndAWhiteLine) {
    TestPropertiesWindow& test = OpenTestWindow();
    // Wide enough for the whole resource-based row, with a second file row.
    SetWindowPos(test, HWND_TOP, 40, 40, 720, 400, SWP_SHOWWINDOW);
    Click(GetDlgItem(ResourceRow(test), Row::kAddFileBtnBaseCtlID));
    kyvtest::PumpMessages();
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(test, image);
    const int y = test.computed_content_height();
    const int w = image.width();
    ASSERT_GT(w, 100);
    // Left of "Apply", across the strip.
    const int right = w - 80;
    EXPECT_TRUE(image.uniform(RECT{0, y, right, y + 1}, RGB(0, 0, 0)));
    EXPECT_TRUE(image.uniform(RECT{0, y + 1, right, y + 2}, RGB(255, 255, 255)));
    EXPECT_TRUE(image.uniform(RECT{0, y + 3, right, image.height()}, RGB(220, 220, 220)));
    kyvtest::SaveScreenshot(test, L"test_properties_window");
}

TEST_F(TestWindowTest, ItsNotificationsChangeNothingInTheProgram) {
    TestPropertiesWindow& test = OpenTestWindow();
    Codes codes;
    test.Subscribe(&codes);
    window->commands.clear();
    const HWND owner = GetWindow(test, GW_OWNER);

    Click(test.GetApplyButton());
    SendMessageW(test, WM_SYSCOMMAND, TestPropertiesWindow::kKeepOnTopCommand, 0);
    kyvtest::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(test));
    SendMessageW(test, WM_CLOSE, 0, 0);
    kyvtest::PumpMessages();
    EXPECT_EQ(codes.codes, (std::vector<int>{0, 1006, 1005}));
    // Closing only hides it; no command reached the main window and the owner stays.
    EXPECT_FALSE(IsWindowVisible(test));
    EXPECT_TRUE(IsWindow(test.GetHwnd()));
    EXPECT_EQ(window->developer_tools().test_window(), &test);
    EXPECT_EQ(GetWindow(test, GW_OWNER), owner);
    EXPECT_TRUE(window->commands.empty());
    test.Unsubscribe(&codes);
}

}  // namespace
}  // namespace apptest
