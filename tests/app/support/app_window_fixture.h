// The main window's test fixture: the sample clip, the program's resources, a window per case with
// preferences of its own (the defaults, which the case changes through the window) and the product
// key deleted before and after.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/prefs/AppPreferences.h"
#include "app/prefs/PreferencesStore.h"
#include "app/program/ResourceModule.h"
#include "app/window/AppWindow.h"
#include "devkit/media/SampleVideo.h"
#include "support/product_key.h"
#include "support/tool_window_of.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"
#include "ui/support/kyv_message_pump.h"

namespace apptest {

using namespace KYV::shell;

inline constexpr int kSampleWidth = 320, kSampleHeight = 240;

// The sample as the sample generator writes it (Matroska, the moving test pattern), in a folder
// of its own for the whole program.
inline kyvtest::TempFolder& Folder() {
    static kyvtest::TempFolder* folder = new kyvtest::TempFolder();
    return *folder;
}

inline const std::wstring& Sample() {
    static std::wstring path;
    if (path.empty()) {
        KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
        o.path = Folder().path(L"sample.mkv");
        o.stream.width = kSampleWidth;
        o.stream.height = kSampleHeight;
        o.stream.frameCount = 12;
        o.stream.keyFrameInterval = 6;
        KYV::devkit::WriteSampleVideo(o);
        path = o.path;
    }
    return path;
}

// A sample of width x height and frames frames (a key frame every sixth), written once per size and
// length in the program's folder.
inline std::wstring SampleOfSize(int width, int height, int frames) {
    KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
    o.path = Folder().path(L"sample_" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L"_" +
                           std::to_wstring(frames) + L".mkv");
    if (GetFileAttributesW(o.path.c_str()) != INVALID_FILE_ATTRIBUTES) return o.path;
    o.stream.width = width;
    o.stream.height = height;
    o.stream.frameCount = frames;
    o.stream.keyFrameInterval = std::min(frames, 6);
    KYV::devkit::WriteSampleVideo(o);
    return o.path;
}

// Preferences as the program's start makes them: what the registry holds, else the defaults.
inline std::unique_ptr<AppPreferences> StoredPreferences() {
    auto preferences = std::make_unique<AppPreferences>();
    LoadPreferences(preferences->values);
    return preferences;
}

// The window with the loop's parts reachable, made with the default preferences or the given ones.
class TestAppWindow : public AppWindow {
public:
    explicit TestAppWindow(std::unique_ptr<AppPreferences> preferences = std::make_unique<AppPreferences>())
        : AppWindow(std::move(preferences)) {}
    using AppWindow::open_pending_item;
    using AppWindow::process_message;
    // Run at each opening before the file opens (a playlist's next item among them).
    std::function<void()> before_opening;
    void open_media_file(const KYV::string& path, const KYV::Time& start, const KYV::Time& end, bool fit,
                         bool loop, bool show) override {
        if (before_opening) before_opening();
        AppWindow::open_media_file(path, start, end, fit, loop, show);
    }
    // Records every command that reaches the window.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
        return AppWindow::handle_window_event(message, wParam, lParam, result);
    }
    std::vector<unsigned int> commands;
};

// The window takes the program's resources from the resource module built beside the tests.
inline void LoadResourcesOnce() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    HMODULE resources = LoadLibraryW((folder + L"\\velomaplayer_resources.dll").c_str());
    ASSERT_NE(resources, nullptr);
    SetResourceModule(resources);
}

inline RECT ChildRect(HWND child) {
    RECT r{};
    return KYV::child_rect(child, r);
}

inline std::wstring Caption(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadResourcesOnce();
        key = std::make_unique<kyvtest::ProductKeyGuard>();
        window = std::make_unique<TestAppWindow>();
    }
    void TearDown() override {
        window.reset();
        KYV::DiscardWindowError();
        key.reset();
    }
    void Create(const std::wstring& commandLine = L"") {
        window->Create(commandLine, 640, 480);
        kyvtest::PumpMessages();
    }
    KYV::DovivozEravereWindow& Player() { return *window->player(); }
    // The window's own preferences, which its commands change and the case sets.
    VelomaPlayerPrefs& Prefs() { return window->prefs(); }
    // The file opened as the open dialog opens it, in the window made first when it has none yet,
    // and the messages that caused handled; with the pause-on-open preference set, it shows paused.
    void OpenPaused(const std::wstring& path) {
        if (!window->GetHwnd()) Create();
        window->open_file(path, true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
        ASSERT_TRUE(Player().IsPaused());
        ASSERT_NO_FATAL_FAILURE(TakeInSideLists());
    }
    // Until the player took in the lists of its side files (read on a thread of their own) and
    // the shell told what they held, as the main loop's messages do.
    void TakeInSideLists() {
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return !window->file_is_open() || Player().SideListsTakenIn(); },
                                       60000));
        kyvtest::PumpMessages();
    }
    // Plays until the player drew a few frames, answering its notifications as the loop does.
    void PlaySomeFrames() {
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (Player().CurrentLogicalVideoFrame() <= 3) {
            ASSERT_LT(GetTickCount64(), deadline);
            kyvtest::PumpMessages();
            if (window->needs_idle_events()) window->handle_idle_event();
        }
    }

    std::unique_ptr<kyvtest::ProductKeyGuard> key;  // the product key is the case's alone
    std::unique_ptr<TestAppWindow> window;
};

}  // namespace apptest
