/*
 * Checks that a window whose drawing throws still finishes its paint cycle and that the exception
 * is kept for later. Three window classes throw from draw(); each case creates one of them, and
 * the shared test body repaints it, compares device contexts and rethrows the kept error. The
 * error store is reached through free functions and belongs to no single window, so it is emptied
 * before the checks. A final test covers painting without an exception: the scope reports the
 * update area and leaves it validated.
 */
#include "ui/kyv_paint_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kyv_bmp_writer.h"
#include "kyv_scratch_folder.h"
#include "kyv_test_host.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_picture_window.h"
#include "ui/kyv_property_window.h"
#include "ui/kyv_text_window.h"
#include "ui/kyv_window_error.h"

namespace {

using kyvtest::HostWindow;

// A device context held by an unfinished paint cycle stays taken: the window's next common
// device context is another one. Paints the window once and tells whether the context that
// the window gets afterwards is the one it got before.
bool paint_gives_back_its_device_context(HWND window) {
    HDC before = GetDC(window);
    ReleaseDC(window, before);
    // Without an invalid area UpdateWindow sends no WM_PAINT, and the comparison would pass
    // without any painting.
    InvalidateRect(window, nullptr, FALSE);
    // Sends WM_PAINT straight to the window procedure, so the cycle is over, drawing error
    // included, when this returns.
    UpdateWindow(window);
    HDC after = GetDC(window);
    ReleaseDC(window, after);
    return before == after;
}

class ThrowingText : public KYV::TextWindow {
public:
    void draw(HDC) override { throw L"text drawing failed"; }
};

class ThrowingPicture : public KYV::PictureWindow {
public:
    void draw(HDC) override { throw L"picture drawing failed"; }
};

class ThrowingRow : public KYV::PropertyWindow {
public:
    void UpdateData() override {}
    int LabelWidth() const override { return 0; }
    void draw(HDC) override { throw L"row drawing failed"; }
};

// The holder is a shared_ptr<void>, which remembers how to delete the object it was made from, so
// one type can own windows of unrelated classes.
struct PaintCase {
    const char* name;
    // Makes a shown child of host whose drawing throws and keeps it alive in the holder.
    std::function<HWND(HWND host, std::shared_ptr<void>& holder)> make;
    const wchar_t* error;
};

void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

class ThrowingPaint : public testing::TestWithParam<PaintCase> {};

TEST_P(ThrowingPaint, EndsThePaintCycleAndKeepsTheError) {
    KYV::DiscardWindowError();
    HostWindow host(300, 200);
    std::shared_ptr<void> holder;
    HWND window = GetParam().make(host, holder);
    ASSERT_TRUE(IsWindow(window));
    ShowWindow(window, SW_SHOW);
    // Showing the window may already have painted it and kept an error. That one is dropped, so
    // the first repaint has to produce its own.
    KYV::DiscardWindowError();
    // Repeated because a device context lost in one cycle, or an error kept only the first time,
    // would show in a later one.
    for (int repaint = 0; repaint < 3; ++repaint) {
        EXPECT_TRUE(paint_gives_back_its_device_context(window)) << "repaint " << repaint;
        ASSERT_TRUE(KYV::HasWindowError());
        // The catch matches the wide text thrown by draw(); an exception of another type leaves
        // the test body and fails the test.
        try {
            KYV::RethrowWindowError();
        } catch (const wchar_t* text) {
            EXPECT_EQ(std::wstring(text), GetParam().error);
        }
    }
    // The update region was validated: nothing is left to paint.
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ThrowingPaint,
    testing::Values(
        PaintCase{"Text",
                  [](HWND host, std::shared_ptr<void>& holder) {
                      auto window = std::make_shared<ThrowingText>();
                      window->Create(120, 40, KYV::Font(L"Tahoma", false, false, 11, 14), false, host,
                                     L"kyv_test_throwing_text");
                      holder = window;
                      return window->GetHwnd();
                  },
                  L"text drawing failed"},
        PaintCase{"Picture",
                  [](HWND host, std::shared_ptr<void>& holder) {
                      auto folder = std::make_shared<kyvtest::ScratchFolder>();
                      const std::wstring path = folder->file(L"grey.bmp");
                      // The picture has to exist on disk before Create is given its path.
                      kyvtest::WriteBmp24(path, 20, 10, false, [](int, int) { return RGB(90, 90, 90); });
                      auto window = std::make_shared<ThrowingPicture>();
                      window->Create(0, 0, path, false, host, L"kyv_test_throwing_picture");
                      // A pair destroys its second member first, so the window goes before the
                      // folder that holds its picture.
                      holder = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
                          folder, window);
                      return window->GetHwnd();
                  },
                  L"picture drawing failed"},
        PaintCase{"PropertyRow",
                  [](HWND host, std::shared_ptr<void>& holder) {
                      auto property = std::make_shared<KYV::TextProperty>();
                      property->SetName(L"Name");
                      auto window = std::make_shared<ThrowingRow>();
                      window->Create(property.get(), host, false, 0);
                      // The window was given a plain pointer to the property, so the property has
                      // to outlive it; as the first member of the pair it is destroyed last.
                      holder = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
                          property, window);
                      return window->GetHwnd();
                  },
                  L"row drawing failed"}),
    [](const testing::TestParamInfo<PaintCase>& info) { return info.param.name; });

TEST(PaintScope, GivesTheWindowsUpdateAreaAndValidatesIt) {
    HostWindow host(200, 100);
    // Finishes the painting still due from creation, so that the update region then holds the part
    // below and nothing else.
    UpdateWindow(host);
    RECT part{10, 20, 30, 40};
    InvalidateRect(host, &part, FALSE);
    {
        // The inner block ends the paint cycle before the update region is checked again.
        KYV::PaintScope paint(host);
        EXPECT_NE(paint.dc(), nullptr);
        EXPECT_EQ(paint.area().left, 10);
        EXPECT_EQ(paint.area().top, 20);
        EXPECT_EQ(paint.area().right, 30);
        EXPECT_EQ(paint.area().bottom, 40);
    }
    EXPECT_FALSE(GetUpdateRect(host, nullptr, FALSE));
}

}  // namespace
