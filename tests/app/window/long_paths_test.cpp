// Files whose full path is MAX_PATH characters or longer, as a person's deep folders give them:
// dropped on the main window they open with their side subtitles, the subtitle edits are saved
// beside them, and "Open Containing Folder" hands the shell their folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/resources/resource.h"
#include "support/box_watcher.h"
#include "support/command_fixture.h"
#include "support/dropped_files.h"
#include "tests/media/support/SubtitleTestSupport.h"

using namespace KYV::shell;

namespace apptest {
namespace {

// The form that every file function takes whatever the path's length.
std::wstring Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

void WriteText(const std::wstring& path, const std::string& text) {
    std::ofstream out(std::filesystem::path(Extended(path)), std::ios::binary);
    out << text;
}

constexpr char kSideSubtitles[] = "1\r\n00:00:00,000 --> 00:00:00,200\r\nfrom the side file\r\n\r\n";

class LongPathTest : public CommandTest {
protected:
    void TearDown() override {
        CommandTest::TearDown();
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(std::filesystem::path(Extended(root)), ignored);
    }

    // A folder of nested folders whose path is folderLength characters long, created through the
    // extended form; returns its path in the ordinary form.
    std::wstring MakeFolder(size_t folderLength) {
        root = Folder().path(L"deep " + std::to_wstring(++folders));
        std::wstring folder = root;
        EXPECT_TRUE(CreateDirectoryW(Extended(folder).c_str(), nullptr));
        while (folder.size() < folderLength) {
            // Levels of at most 100 characters, the last one made to fit exactly (never a
            // remainder too short for a separator and a name).
            const size_t remaining = folderLength - folder.size() - 1;
            const size_t level = remaining <= 100 ? remaining : remaining - 100 >= 2 ? 100 : 90;
            folder += L"\\" + std::wstring(level, L'd');
            EXPECT_TRUE(CreateDirectoryW(Extended(folder).c_str(), nullptr));
        }
        return folder;
    }

    std::wstring root;
    int folders = 0;
};

// The clip's full path is exactly MAX_PATH characters in a short folder, then longer than MAX_PATH
// in a folder that is itself longer than MAX_PATH.
TEST_F(LongPathTest, ADroppedClipOpensWithItsSideFilesAndItsFolder) {
    const struct {
        size_t folder, total;
    } cases[] = {{140, MAX_PATH}, {MAX_PATH + 10, MAX_PATH + 70}};
    Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        const std::wstring folder = MakeFolder(c.folder);
        ASSERT_EQ(folder.size(), c.folder);
        const size_t stem = c.total - folder.size() - 1 - 4;  // the separator and ".mkv"
        const std::wstring clip = folder + L"\\" + std::wstring(stem, L'c') + L".mkv";
        const std::wstring side = clip.substr(0, clip.size() - 4) + L".srt";
        ASSERT_EQ(clip.size(), c.total);
        ASSERT_TRUE(CopyFileW(Extended(Sample()).c_str(), Extended(clip).c_str(), FALSE));
        WriteText(side, kSideSubtitles);

        BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
        SendMessageW(*window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(clip)), 0);
        KYV::RethrowWindowError();
        ASSERT_TRUE(window->file_is_open());
        ASSERT_NO_FATAL_FAILURE(TakeInSideLists());
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Boxes()[0].text;
        EXPECT_EQ(std::wstring(window->file_path()), clip);
        EXPECT_EQ(kyvtest::entries(Player().GetConstSubtitles()),
                  (std::vector<kyvtest::Entry>{{L"from the side file", 0, 200}}));

        // An edit saved goes to the side file beside the clip.
        Player().GetSubtitles().Add(kyvtest::item(L"added", 300, 400));
        Command(ID_SUBTITLES_SAVE);
        KYV::Subtitles saved;
        saved.LoadSRT(side);
        EXPECT_EQ(kyvtest::entries(saved),
                  (std::vector<kyvtest::Entry>{{L"from the side file", 0, 200}, {L"added", 300, 400}}));

        Command(ID_FILE_OPEN_FOLDER);
        ASSERT_EQ(ShellCalls().size(), 1u);
        EXPECT_EQ(ShellCalls()[0].verb, L"open");
        EXPECT_EQ(ShellCalls()[0].file, folder);
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Boxes()[0].text;

        ShellCalls().clear();
        Command(ID_FILE_CLOSE);
        ASSERT_FALSE(window->file_is_open());
    }
}

}  // namespace
}  // namespace apptest
