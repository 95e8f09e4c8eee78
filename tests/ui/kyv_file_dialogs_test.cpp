#include "ui/kyv_file_dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include "common/kyv_error.h"
#include "kyv_message_box_recorder.h"
#include "kyv_save_dialog_person.h"
#include "kyv_scratch_folder.h"
#include "kyv_test_host.h"
#include "ui/kyv_save_name.h"

namespace {

using kyvtest::CancelIfStillOpen;
using kyvtest::MessageBoxRecorder;
using kyvtest::ShownSaveDialog;

// The pieces of a null-separated, double-null-terminated filter list.
std::vector<std::wstring> pieces(const wchar_t* list) {
    std::vector<std::wstring> out;
    while (list && *list) {
        out.emplace_back(list);
        list += out.back().size() + 1;
    }
    return out;
}

const std::vector<KYV::FileDialogFilter> kVideoFilters = {{L"Video", L"kyv"}, {L"Matroska", L"mkv"}};

TEST(FileDialogFilters, OpenListsEveryFilterThenAllKnownThenAllFiles) {
    const KYV::string text = KYV::FileDialogFilterText(kVideoFilters, true, true);
    EXPECT_EQ(pieces(text.c_str()),
              (std::vector<std::wstring>{L"Video (*.kyv)", L"*.kyv", L"Matroska (*.mkv)", L"*.mkv",
                                         L"All known files", L"*.kyv;*.mkv", L"All files", L"*.*"}));
    // Every piece is closed by a null character, and the list by one more.
    EXPECT_EQ(text.back(), L'\0');
    EXPECT_EQ(text.c_str()[text.size()], L'\0');
}

TEST(FileDialogFilters, OneFilterHasNoAllKnownEntry) {
    EXPECT_EQ(pieces(KYV::FileDialogFilterText({{L"Playlist", L"playlist"}}, true, true).c_str()),
              (std::vector<std::wstring>{L"Playlist (*.playlist)", L"*.playlist", L"All files", L"*.*"}));
    EXPECT_EQ(pieces(KYV::FileDialogFilterText({{L"Playlist", L"playlist"}}, true, false).c_str()),
              (std::vector<std::wstring>{L"Playlist (*.playlist)", L"*.playlist"}));
}

TEST(FileDialogFilters, SaveListsTheFiltersOnly) {
    EXPECT_EQ(pieces(KYV::FileDialogFilterText(kVideoFilters, false, true).c_str()),
              (std::vector<std::wstring>{L"Video (*.kyv)", L"*.kyv", L"Matroska (*.mkv)", L"*.mkv"}));
}

TEST(FileDialogRecord, OpenAndSaveRecords) {
    const KYV::string filters = KYV::FileDialogFilterText(kVideoFilters, true, false);
    const KYV::string title = L"Open Video";
    std::vector<wchar_t> buffer(KYV::kFileDialogPathLength);
    OPENFILENAMEW record;
    HWND owner = reinterpret_cast<HWND>(0x1234);
    KYV::FillFileDialog(record, owner, buffer.data(), buffer.size(), L"C:\\video\\clip.kyv", filters, 1,
                        title, true);
    EXPECT_EQ(record.lStructSize, 152u);
    EXPECT_EQ(record.hwndOwner, owner);
    EXPECT_EQ(record.nFilterIndex, 2u);  // the dialog counts from 1
    EXPECT_STREQ(record.lpstrFile, L"C:\\video\\clip.kyv");
    EXPECT_EQ(record.nMaxFile, DWORD(32768));
    EXPECT_EQ(record.lpstrFilter, filters.c_str());
    EXPECT_STREQ(record.lpstrTitle, L"Open Video");
    EXPECT_EQ(record.lpstrFileTitle, nullptr);
    EXPECT_EQ(record.lpstrInitialDir, nullptr);
    EXPECT_EQ(record.lpstrCustomFilter, nullptr);
    EXPECT_EQ(record.lpstrDefExt, nullptr);
    EXPECT_EQ(record.Flags, DWORD(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
    KYV::FillFileDialog(record, owner, buffer.data(), buffer.size(), L"frame", filters, 0, title, false);
    EXPECT_EQ(record.Flags, DWORD(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT));
    EXPECT_EQ(record.nFilterIndex, 1u);
}

TEST(FileDialogRecord, APathTooLongForTheBufferStartsWithAnEmptyName) {
    const KYV::string filters = KYV::FileDialogFilterText(kVideoFilters, true, false);
    wchar_t buffer[MAX_PATH];
    buffer[0] = L'x';
    OPENFILENAMEW record;
    KYV::FillFileDialog(record, nullptr, buffer, MAX_PATH, KYV::string(259, L'a'), filters, 0, L"", true);
    EXPECT_EQ(std::wstring(record.lpstrFile).size(), 259u);
    EXPECT_EQ(record.nMaxFile, DWORD(MAX_PATH));
    KYV::FillFileDialog(record, nullptr, buffer, MAX_PATH, KYV::string(260, L'a'), filters, 0, L"", true);
    EXPECT_STREQ(record.lpstrFile, L"");
    // The room for the chosen path is larger, but the system's dialog shows no longer name.
    std::vector<wchar_t> large(KYV::kFileDialogPathLength, L'x');
    KYV::FillFileDialog(record, nullptr, large.data(), large.size(), KYV::string(259, L'a'), filters, 0, L"",
                        true);
    EXPECT_EQ(std::wstring(record.lpstrFile).size(), 259u);
    KYV::FillFileDialog(record, nullptr, large.data(), large.size(), KYV::string(260, L'a'), filters, 0, L"",
                        true);
    EXPECT_STREQ(record.lpstrFile, L"");
    EXPECT_EQ(record.nMaxFile, DWORD(KYV::kFileDialogPathLength));
}

// A dialog that answers without a window: it returns the scripted result, name and filter.
struct FakeDialog {
    inline static BOOL result = 1;
    inline static std::wstring chosen;
    inline static DWORD chosenIndex = 1;
    inline static int calls = 0;
    inline static std::wstring startName;
    inline static DWORD startIndex = 0;
    inline static DWORD flags = 0;

    static BOOL WINAPI run(LPOPENFILENAMEW record) {
        ++calls;
        startName = record->lpstrFile;
        startIndex = record->nFilterIndex;
        flags = record->Flags;
        if (result == 1) {
            wcsncpy(record->lpstrFile, chosen.c_str(), record->nMaxFile);
            record->nFilterIndex = chosenIndex;
        }
        return result;
    }
    static void script(BOOL answer, const std::wstring& name, DWORD index) {
        result = answer;
        chosen = name;
        chosenIndex = index;
        calls = 0;
    }
};

TEST(OpenFilespec, OnlyAnAnswerOfOneIsAChoice) {
    KYV::string path = L"C:\\start.kyv";
    int index = 0;
    FakeDialog::script(1, L"C:\\videos\\b.mkv", 2);
    EXPECT_TRUE(KYV::GetOpenFilespec(nullptr, path, kVideoFilters, index, L"Open", true, FakeDialog::run));
    EXPECT_EQ(FakeDialog::startName, L"C:\\start.kyv");
    EXPECT_EQ(FakeDialog::startIndex, 1u);
    EXPECT_EQ(path, L"C:\\videos\\b.mkv");
    EXPECT_EQ(index, 1);
    for (BOOL refusal : {0, 2}) {
        FakeDialog::script(refusal, L"C:\\other.kyv", 1);
        EXPECT_FALSE(
            KYV::GetOpenFilespec(nullptr, path, kVideoFilters, index, L"Open", true, FakeDialog::run));
        EXPECT_EQ(path, L"C:\\videos\\b.mkv");
        EXPECT_EQ(index, 1);
    }
}

// A path far past MAX_PATH (such paths work from the command line) comes back whole when chosen, in
// the open and the save dialog alike; as a start it is left out, since the system's dialog shows
// no name that long.
TEST(FileDialogPaths, ALongChosenPathComesBackWhole) {
    std::wstring longPath = L"C:\\";
    for (int i = 0; longPath.size() < 360; ++i)
        longPath += L"folder_with_a_long_name_" + std::to_wstring(i) + L"\\";
    longPath += L"clip.kyv";
    ASSERT_GT(longPath.size(), 370u);
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "save");
        KYV::string path = longPath;
        int index = 0;
        FakeDialog::script(1, longPath + L".mkv", 2);
        const bool chosen =
            open ? KYV::GetOpenFilespec(nullptr, path, kVideoFilters, index, L"Open", true, FakeDialog::run)
                 : KYV::GetSaveFilespec(nullptr, path, kVideoFilters, index, L"Save", FakeDialog::run);
        EXPECT_TRUE(chosen);
        EXPECT_EQ(FakeDialog::startName, L"");
        EXPECT_EQ(path, longPath + L".mkv");
    }
}

struct ErrorFunction {
    inline static DWORD code = 0;
    static DWORD WINAPI last() { return code; }
};

// A dialog that returns without a choice was cancelled only when the system says so; any other
// cause is an error with its text, never a quiet Cancel.
TEST(FileDialogFailures, AFailureIsReportedAndOnlyCancelIsQuiet) {
    struct Case {
        DWORD code;
        const wchar_t* words;  // empty: a quiet Cancel
    };
    const Case cases[] = {{0, L""},
                          {FNERR_BUFFERTOOSMALL, L"the file name is too long (common dialog error 0x3003)"},
                          {FNERR_INVALIDFILENAME, L"the file name is not valid (common dialog error 0x3002)"},
                          {CDERR_STRUCTSIZE, L"the dialog could not be shown (common dialog error 0x0001)"}};
    for (const Case& c : cases) {
        for (bool open : {true, false}) {
            SCOPED_TRACE(testing::Message() << "error " << c.code << (open ? " open" : " save"));
            ErrorFunction::code = c.code;
            FakeDialog::script(0, L"", 1);
            KYV::string path = L"C:\\start.kyv";
            int index = 0;
            std::wstring thrown;
            bool chosen = true;
            try {
                chosen = open ? KYV::GetOpenFilespec(nullptr, path, kVideoFilters, index, L"Open", true,
                                                     FakeDialog::run, ErrorFunction::last)
                              : KYV::GetSaveFilespec(nullptr, path, kVideoFilters, index, L"Save",
                                                     FakeDialog::run, ErrorFunction::last);
            } catch (const KYV::string& text) {
                thrown = text;
            }
            if (*c.words == 0) {
                EXPECT_FALSE(chosen);
                EXPECT_EQ(thrown, L"");
            } else {
                EXPECT_EQ(thrown, std::wstring(L"The file dialog failed: ") + c.words + L".");
            }
            EXPECT_EQ(path, L"C:\\start.kyv");
        }
    }
}

// The system's dialog itself holds a typed name in MAX_PATH characters (Wine's overran its buffer
// and fell with a 371-character path typed): its file name field takes no more than that.
TEST(FileDialogPaths, TheDialogsFileNameFieldTakesNoMoreThanTheSystemHolds) {
    kyvtest::HostWindow owner(300, 200, L"owner");
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "save");
        std::atomic<LRESULT> limit{0};
        std::atomic<bool> found{false};
        const DWORD thread = GetCurrentThreadId();
        std::thread watcher([&] {
            const ULONGLONG deadline = GetTickCount64() + 60000;
            while (!found && GetTickCount64() < deadline) {
                HWND dialog = FindWindowW(L"#32770", open ? L"Open" : L"Save");
                if (dialog && IsWindowVisible(dialog) &&
                    GetWindowThreadProcessId(dialog, nullptr) == thread) {
                    HWND field = KYV::FileNameField(dialog);
                    limit = field ? SendMessageW(field, EM_GETLIMITTEXT, 0, 0) : -1;
                    found = true;
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                } else {
                    Sleep(10);  // polling for the dialog to show, not timing anything
                }
            }
        });
        KYV::string path;
        int index = 0;
        const bool chosen = open ? KYV::GetOpenFilespec(owner, path, kVideoFilters, index, L"Open", true)
                                 : KYV::GetSaveFilespec(owner, path, kVideoFilters, index, L"Save");
        watcher.join();
        EXPECT_FALSE(chosen);
        ASSERT_TRUE(found);
        EXPECT_EQ(limit.load(), LRESULT(MAX_PATH - 1));
    }
}

// OK on what the name field holds, then OK again once the field holds retry; true when the first OK
// left the dialog open.
bool OkRefusedThenRetried(HWND dialog, const std::wstring& retry) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    const bool open = IsWindow(dialog) != FALSE;
    SetWindowTextW(KYV::FileNameField(dialog), retry.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    CancelIfStillOpen(dialog);
    return open;
}

// What the field holds after each of a person's ways of entering text, in a real dialog: typed keys,
// a paste, a replaced selection. Text that does not fit the field whole is refused whole, and the
// first refusal says why; OK is refused while the field holds the start of a path that did not fit,
// and taken again once the person has changed it: nothing is ever saved under a path cut short.
TEST(FileDialogPaths, AnEntryTheFieldCannotHoldWholeIsRefusedNotCut) {
    kyvtest::HostWindow owner(300, 200, L"owner");
    const std::wstring start(200, L'a');
    struct Case {
        const char* name;
        std::function<void(HWND field)> enter;
        std::wstring after;
        size_t boxes;
    };
    auto typed = [](size_t count) {
        return [count](HWND field) {
            for (size_t i = 0; i < count; ++i) SendMessageW(field, WM_CHAR, L'x', 1);
        };
    };
    auto pasted = [](std::wstring text) {
        return [text](HWND field) {
            ASSERT_TRUE(kyvtest::PutOnClipboard(text));
            SendMessageW(field, WM_PASTE, 0, 0);
        };
    };
    const Case cases[] = {
        {"typed to the limit", typed(59), start + std::wstring(59, L'x'), 0},
        {"typed past the limit", typed(70), start + std::wstring(59, L'x'), 1},
        {"pasted, fits", pasted(std::wstring(59, L'p')), start + std::wstring(59, L'p'), 0},
        {"pasted, too long", pasted(std::wstring(60, L'p')), start, 1},
        {"pasted, the first line fits", pasted(std::wstring(50, L'p') + L"\r\n" + std::wstring(50, L'q')),
         start + std::wstring(50, L'p'), 0},
        {"selection replaced, fits",
         [](HWND field) {
             SendMessageW(field, EM_SETSEL, 100, 200);
             SendMessageW(field, EM_REPLACESEL, TRUE,
                          reinterpret_cast<LPARAM>(std::wstring(159, L'r').c_str()));
         },
         std::wstring(100, L'a') + std::wstring(159, L'r'), 0},
        {"selection replaced, too long",
         [](HWND field) {
             SendMessageW(field, EM_SETSEL, 100, 200);
             SendMessageW(field, EM_REPLACESEL, TRUE,
                          reinterpret_cast<LPARAM>(std::wstring(160, L'r').c_str()));
         },
         start, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        std::wstring held;
        bool found = false;
        bool openAfterOk = false;
        const DWORD thread = GetCurrentThreadId();
        std::thread person([&] {
            HWND dialog = ShownSaveDialog(thread);
            if (!dialog) return;
            found = true;
            HWND field = KYV::FileNameField(dialog);
            SetWindowTextW(field, start.c_str());
            SendMessageW(field, EM_SETSEL, start.size(), start.size());  // typing goes on at the end
            c.enter(field);
            wchar_t text[1024] = L"";
            GetWindowTextW(field, text, 1024);
            held = text;
            if (!c.boxes) {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            openAfterOk = OkRefusedThenRetried(dialog, L"short");
        });
        KYV::string path;
        int index = 0;
        const bool chosen = KYV::GetSaveFilespec(owner, path, kVideoFilters, index, L"Save");
        person.join();
        ASSERT_TRUE(found);
        EXPECT_EQ(held, c.after);
        // A refusal, then OK refused on what was cut; the field changed, OK is taken.
        ASSERT_EQ(boxes.Boxes().size(), c.boxes ? 2u : 0u);
        EXPECT_EQ(chosen, c.boxes != 0);
        if (c.boxes) {
            EXPECT_TRUE(openAfterOk);
            EXPECT_TRUE(std::wstring(path).ends_with(L"\\short.kyv")) << std::wstring(path);
            for (const auto& box : boxes.Boxes()) {
                EXPECT_NE(box.text.find(L"at most 259 characters"), std::wstring::npos) << box.text;
                EXPECT_EQ(box.caption, L"Save");
            }
        }
    }
}

// A name that fits the field but not the dialog's folder with it: OK is refused with a message (the
// system's dialog would refuse it without a word), and a name one shorter is taken, in the open and
// the save dialog alike. The limit at its very boundary: 260 characters with the folder are
// refused, 259 taken; for the save dialog, the extension added counts too (it is handed the file
// written), so its name one shorter is given with its extension.
TEST(FileDialogPaths, ANameTooLongForTheDialogsFolderIsRefusedWithAMessage) {
    kyvtest::HostWindow owner(300, 200, L"owner");
    kyvtest::ScratchFolder scratch;
    const std::wstring deep =
        scratch.path() + L"\\" + std::wstring(150, L'd') + L"\\" + std::wstring(20, L'e');
    std::error_code made;
    std::filesystem::create_directories(deep, made);
    ASSERT_TRUE(std::filesystem::is_directory(deep)) << made.message();
    ASSERT_LT(deep.size() + 3, size_t(MAX_PATH));
    // With the separator, one past the 259 characters; one fewer fits.
    const std::wstring name(MAX_PATH - deep.size() - 1, L'n');
    ASSERT_EQ(deep.size() + 1 + name.size(), size_t(MAX_PATH));
    const std::wstring fits = deep + L"\\" + name.substr(1);
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "save");
        if (open) {
            // The open dialog takes only a file that exists (the save dialog would have asked about
            // replacing it).
            FILE* f = _wfopen(fits.c_str(), L"wb");
            ASSERT_NE(f, nullptr);
            fclose(f);
        }
        MessageBoxRecorder boxes;
        bool found = false, openAfterOk = false;
        const DWORD thread = GetCurrentThreadId();
        std::thread person([&] {
            HWND dialog = ShownSaveDialog(thread, open ? L"Open" : L"Save");
            if (!dialog) return;
            found = true;
            SetWindowTextW(KYV::FileNameField(dialog), name.c_str());
            openAfterOk = OkRefusedThenRetried(dialog, open ? name.substr(1) : name.substr(5) + L".kyv");
        });
        KYV::string path = deep + L"\\x";
        int index = 0;
        const bool chosen = open ? KYV::GetOpenFilespec(owner, path, kVideoFilters, index, L"Open", true)
                                 : KYV::GetSaveFilespec(owner, path, kVideoFilters, index, L"Save");
        person.join();
        ASSERT_TRUE(found);
        EXPECT_TRUE(openAfterOk);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].text.find(L"at most 259 characters, the folder included"), std::wstring::npos)
            << boxes.Boxes()[0].text;
        EXPECT_TRUE(chosen);
        EXPECT_EQ(std::wstring(path), open ? fits : fits.substr(0, fits.size() - 4) + L".kyv");
    }
}

// Counts the processor faults of the process, also those the system catches and passes over.
class FaultCount {
public:
    FaultCount() : m_handler(AddVectoredExceptionHandler(1, &count)) { s_faults = 0; }
    ~FaultCount() { RemoveVectoredExceptionHandler(m_handler); }
    FaultCount(const FaultCount&) = delete;
    FaultCount& operator=(const FaultCount&) = delete;
    int faults() const { return s_faults; }

private:
    static LONG CALLBACK count(EXCEPTION_POINTERS* e) {
        if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++s_faults;
        return EXCEPTION_CONTINUE_SEARCH;
    }
    inline static std::atomic<int> s_faults{0};
    void* m_handler;
};

// A name relative to another drive's current folder ("z:name"), typed and taken with OK: the
// system's dialog read past the end of a buffer on it (a fault it passed over, and the program fell
// at the next Cancel). The dialog is handed the file the name stands for in full instead: no fault,
// and the dialog gives back that file.
TEST(FileDialogPaths, ADriveRelativeNameIsHandedToTheDialogInFull) {
    kyvtest::HostWindow owner(300, 200, L"owner");
    kyvtest::ScratchFolder scratch;
    MessageBoxRecorder boxes;
    wchar_t name[64];
    swprintf(name, 64, L"z:kyv_driverel_%lu.bmp", GetCurrentProcessId());
    const std::wstring typed = name;
    bool found = false;
    const DWORD thread = GetCurrentThreadId();
    FaultCount faults;
    std::thread person([&] {
        HWND dialog = ShownSaveDialog(thread);
        if (!dialog) return;
        found = true;
        HWND field = KYV::FileNameField(dialog);
        SetWindowTextW(field, L"");
        for (wchar_t c : typed) SendMessageW(field, WM_CHAR, c, 1);
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)), SMTO_NORMAL, 20000, &answer);
        CancelIfStillOpen(dialog);
    });
    KYV::string path = scratch.path() + L"\\start";
    int index = 0;
    const bool chosen = KYV::GetSaveFilespec(owner, path, {{L"Windows bitmap", L"bmp"}}, index, L"Save");
    person.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(faults.faults(), 0);
    EXPECT_TRUE(chosen);
    // Where the system itself puts the name: in drive Z's current folder.
    wchar_t full[MAX_PATH] = L"";
    ASSERT_GT(GetFullPathNameW(typed.c_str(), MAX_PATH, full, nullptr), 0u);
    EXPECT_TRUE(KYV::SameFilePath(path, full)) << std::wstring(path) << " / " << std::wstring(full);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The save dialog's file and its confirmation: the tests' own folder holds frame.bmp.
class SaveFilespec : public testing::Test {
protected:
    void SetUp() override {
        FILE* f = _wfopen(folder.file(L"frame.bmp").c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    bool save(KYV::string& path, int& index) {
        return KYV::GetSaveFilespec(nullptr, path, {{L"Windows bitmap", L"bmp"}, {L"Still image", L"zom"}},
                                    index, L"Save Current Frame", FakeDialog::run);
    }
    // The save of "frame" without its extension, the first type chosen, the question about
    // replacing frame.bmp answered with answer.
    bool save_frame_answering(KYV::string& path, int& index, int answer) {
        FakeDialog::script(1, folder.file(L"frame"), 1);
        boxes.Answer(answer);
        return save(path, index);
    }
    kyvtest::ScratchFolder folder;
    MessageBoxRecorder boxes;
};

TEST_F(SaveFilespec, AMissingExtensionIsAddedAfterAskingAboutTheFileReallyWritten) {
    KYV::string path = L"proposed";
    int index = 0;
    EXPECT_TRUE(save_frame_answering(path, index, IDYES));
    EXPECT_EQ(FakeDialog::flags & OFN_OVERWRITEPROMPT, DWORD(OFN_OVERWRITEPROMPT));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The question names the file that is replaced, not the name the dialog gave.
    EXPECT_EQ(boxes.Boxes()[0].text, L"frame.bmp already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Confirm Save");
    EXPECT_EQ(boxes.Boxes()[0].type, UINT(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(path, folder.file(L"frame.bmp"));  // the path that was asked about
    EXPECT_EQ(index, 0);
}

TEST_F(SaveFilespec, DecliningKeepsThePathAndIndex) {
    KYV::string path = L"proposed";
    int index = 1;
    EXPECT_FALSE(save_frame_answering(path, index, IDNO));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(path, L"proposed");
    EXPECT_EQ(index, 1);
}

TEST_F(SaveFilespec, TheChosenExtensionInAnyCaseIsNotAskedAgain) {
    KYV::string path;
    int index = 0;
    FakeDialog::script(1, folder.file(L"frame.BMP"), 1);
    EXPECT_TRUE(save(path, index));
    EXPECT_TRUE(boxes.Boxes().empty());  // the dialog itself asked
    EXPECT_EQ(path, folder.file(L"frame.BMP"));
}

TEST_F(SaveFilespec, ANewFileGetsTheExtensionWithoutAQuestion) {
    KYV::string path;
    int index = 0;
    FakeDialog::script(1, folder.file(L"still"), 2);
    EXPECT_TRUE(save(path, index));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(path, folder.file(L"still.zom"));
    EXPECT_EQ(index, 1);
}

TEST_F(SaveFilespec, CancellingChangesNothing) {
    KYV::string path = L"proposed";
    int index = 1;
    FakeDialog::script(0, folder.file(L"frame"), 1);
    EXPECT_FALSE(save(path, index));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(path, L"proposed");
    EXPECT_EQ(index, 1);
}

// The dialog's answer is taken as the system writes it: trailing dots and spaces of the name go
// before the extension is looked at, and a name no file can have is refused with what was given and
// why, nothing chosen.
TEST_F(SaveFilespec, TheDialogsAnswerIsTheFileTheSystemWouldWrite) {
    struct Case {
        const wchar_t* answer;
        const wchar_t* written;  // empty: refused
        const wchar_t* cause;
    };
    const Case cases[] = {
        {L"trailing.bmp.", L"trailing.bmp", L""},
        {L"trailing.bmp . ", L"trailing.bmp", L""},
        {L"sub\\..\\up", L"up.bmp", L""},
        {L"still.", L"still.bmp", L""},
        {L"CON", L"", L": CON is the name of a device, not of a file."},
        {L"q\"x.bmp", L"", L": a file name cannot hold the character \"."},
        {L"...", L"", L": a file name cannot be only dots and spaces."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.answer, c.answer + wcslen(c.answer)));
        KYV::string path = L"proposed";
        int index = 0;
        FakeDialog::script(1, folder.file(c.answer), 1);
        std::wstring refusal;
        bool chosen = false;
        try {
            chosen = save(path, index);
        } catch (const KYV::string& text) {
            refusal = text;
        }
        if (*c.written) {
            EXPECT_TRUE(chosen);
            EXPECT_EQ(std::wstring(path), folder.file(c.written));
        } else {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(std::wstring(path), L"proposed");
            EXPECT_EQ(refusal, L"Nothing was saved under \"" + folder.file(c.answer) + L"\"" + c.cause);
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

struct OverwriteCase {
    const char* name;
    const wchar_t* path;
    const wchar_t* extension;
    const wchar_t* candidate;
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwriteCandidates : public testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteCandidates, AppendTheExtensionOnlyWhenMissing) {
    EXPECT_EQ(KYV::OverwriteCandidate(GetParam().path, GetParam().extension), GetParam().candidate);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverwriteCandidates,
    testing::Values(OverwriteCase{"Missing", L"C:\\a\\frame", L"bmp", L"C:\\a\\frame.bmp"},
                    OverwriteCase{"Present", L"C:\\a\\frame.bmp", L"bmp", L"C:\\a\\frame.bmp"},
                    OverwriteCase{"OtherCase", L"C:\\a\\frame.BmP", L"bmp", L"C:\\a\\frame.BmP"},
                    OverwriteCase{"OtherExtension", L"C:\\a\\frame.png", L"bmp", L"C:\\a\\frame.png.bmp"},
                    OverwriteCase{"DotInFolder", L"C:\\a.bmp\\frame", L"bmp", L"C:\\a.bmp\\frame.bmp"},
                    OverwriteCase{"NoExtensionAsked", L"C:\\a\\frame", L"", L"C:\\a\\frame"}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return info.param.name; });

TEST(OkayToOverwrite, AsksOnlyAboutAnExistingFileAndTakesTheAnswer) {
    kyvtest::ScratchFolder folder;
    FILE* f = _wfopen(folder.file(L"clip.kyv").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    MessageBoxRecorder boxes;
    EXPECT_TRUE(KYV::okay_to_overwrite_file(nullptr, folder.file(L"other"), L"kyv"));
    EXPECT_TRUE(boxes.Boxes().empty());
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);
    EXPECT_TRUE(KYV::okay_to_overwrite_file(nullptr, folder.file(L"clip"), L"kyv"));
    EXPECT_FALSE(KYV::okay_to_overwrite_file(nullptr, folder.file(L"clip.kyv"), L"kyv"));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"clip already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes.Boxes()[1].text, L"clip.kyv already exists.\nDo you want to replace it?");
}

TEST(OpenFolder, WithoutComTheDialogCannotBeMade) {
    // A thread of its own, which never initialised COM.
    std::wstring error;
    std::thread([&error] {
        KYV::string path = L"C:\\";
        try {
            KYV::GetOpenFolder(path);
        } catch (const KYV::exception& e) {
            error = e.describe_simple();
        }
    }).join();
    EXPECT_EQ(error, L"can't create OpenFolderDialog");
}

}  // namespace
