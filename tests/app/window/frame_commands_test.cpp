// The commands on the open file's frames under Xvfb: go to frame (numbers in and out of range,
// the refusal when the file changed under the open dialog, Ctrl+G), save frame through the save
// dialog's seam (proposed name, offered types, BMP and ZOM written, confirmation, cancel, failure,
// F8), save frame through the system's own dialog with typed names (quotes, types, the question
// about replacing a file, names refused), the properties dialog, and the play range answered by a
// watcher thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "app/program/ResourceModule.h"
#include "app/window/FrameSaving.h"
#include "common/kyv_filelib.h"
#include "app/resources/VelomaColors.h"
#include "app/resources/resource.h"
#include "support/command_fixture.h"
#include "ui/kyv_save_name.h"
#include "ui/kyv_static_properties_dialog.h"
#include "ui/support/kyv_message_box_recorder.h"
#include "ui/support/kyv_save_dialog_person.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

constexpr int kSampleFrames = 12;

TEST(FrameSaving, ProposedNamesAndTypes) {
    EXPECT_EQ(ProposedFrameFileName(L"C:\\media\\clip.kyv", L"", 42), L"clip.kyv_000042");
    EXPECT_EQ(ProposedFrameFileName(L"C:\\media\\clip.kyv", L"50s200fz", 42), L"clip.kyv_50s200fz_000042");
    EXPECT_EQ(ProposedFrameFileName(L"clip", L"", 1234567), L"clip_1234567");
    EXPECT_EQ(ProposedFrameFileName(L"D:/a b/c.mkv", L"", 1), L"c.mkv_000001");

    const auto native = FrameFileTypes(true);
    ASSERT_EQ(native.size(), 2u);
    EXPECT_EQ(native[0].description, L"Veloma image");
    EXPECT_EQ(native[0].extension, L"zom");
    EXPECT_EQ(native[1].description, L"Windows bitmap");
    EXPECT_EQ(native[1].extension, L"bmp");
    const auto scaled = FrameFileTypes(false);
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(scaled[0].extension, L"bmp");

    EXPECT_EQ(ChosenFrameFormat(native, 0), KYV::kFrameFormatZOM);
    EXPECT_EQ(ChosenFrameFormat(native, 1), KYV::kFrameFormatBMP);
    EXPECT_EQ(ChosenFrameFormat(native, -1), KYV::kFrameFormatZOM);  // outside: the preselected type
    EXPECT_EQ(ChosenFrameFormat(scaled, 0), KYV::kFrameFormatBMP);
}

// The program's own module carries the dialogs and pictures (the tests run them from their own).
TEST(FrameResources, TheProgramCarriesTheDialogsAndPictures) {
    LoadResourcesOnce();
    HINSTANCE module = ResourceModule();
    struct Dialog {
        unsigned int id;
        const wchar_t* caption;
        std::vector<int> controls;
    };
    const Dialog dialogs[] = {
        {IDD_PLAY_SUBRANGE, L"Play Subrange", {IDC_SUBRANGE_START, IDC_SUBRANGE_END, IDOK, IDCANCEL}},
        {IDD_PROPERTIES,
         L"Properties",
         {IDC_PROPS_LABELS, IDC_PROPS_VALUES, IDC_PROPS_IMAGE_PICTURE, IDC_PROPS_VIDEO_PICTURE, IDOK}},
        {IDD_ABOUTBOX,
         L"About the Application",
         {IDC_ABOUT_NAME_VERSION, IDC_ABOUT_ICON, IDC_ABOUT_COPYRIGHT, IDC_ABOUT_MAINT_INTRO,
          IDC_ABOUT_WEBSITE, IDC_ABOUT_COMPONENTS, IDC_ABOUT_SEPARATOR, IDC_ABOUT_PROVIDER_PICTURE,
          IDC_ABOUT_MAINT_PROVIDER, IDC_ABOUT_MAINT_WEBSITE, IDC_ABOUT_COMPANY, IDOK}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.id);
        HWND dialog = CreateDialogParamW(
            module, MAKEINTRESOURCEW(d.id), nullptr,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Caption(dialog), d.caption);
        for (int id : d.controls) EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
        DestroyWindow(dialog);
    }
    for (unsigned int id : {IDB_PROPS_IMAGE, IDB_PROPS_VIDEO, IDB_ABOUT_PROVIDER}) {
        HANDLE picture = LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
        EXPECT_NE(picture, nullptr) << id;
        if (picture) DeleteObject(picture);
    }
}

// The save dialog as a person answers it: records what the command offered, then "types" a path
// and chooses a type, or cancels.
struct SaveDialogScript {
    std::wstring proposed, title, filters;
    DWORD offeredIndex = 0;
    HWND owner = nullptr;
    int calls = 0;
    std::wstring answerPath;  // empty: cancel
    DWORD answerIndex = 1;    // 1-based, as the dialog reports it
};
SaveDialogScript g_script;

BOOL WINAPI AnswerSaveDialog(LPOPENFILENAMEW record) {
    ++g_script.calls;
    g_script.proposed = record->lpstrFile;
    g_script.title = record->lpstrTitle ? record->lpstrTitle : L"";
    g_script.offeredIndex = record->nFilterIndex;
    g_script.owner = record->hwndOwner;
    g_script.filters.clear();
    for (const wchar_t* p = record->lpstrFilter; p && *p; p += wcslen(p) + 1)
        g_script.filters += p + std::wstring(L"|");
    if (g_script.answerPath.empty()) return FALSE;
    wcscpy(record->lpstrFile, g_script.answerPath.c_str());
    record->nFilterIndex = g_script.answerIndex;
    return TRUE;
}

struct BmpHeader {
    bool valid = false;
    int width = 0, height = 0, bits = 0;
};
BmpHeader ReadBmpHeader(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    unsigned char bytes[54] = {};
    BmpHeader header;
    if (!in.read(reinterpret_cast<char*>(bytes), 54)) return header;
    auto i32 = [&bytes](int at) {
        return int(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    header.valid = bytes[0] == 'B' && bytes[1] == 'M';
    header.width = i32(18);
    header.height = std::abs(i32(22));
    header.bits = bytes[28] | bytes[29] << 8;
    return header;
}

class FrameCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        g_script = SaveDialogScript();
        previousDialog = SetSaveFileDialog(&AnswerSaveDialog);
    }
    void TearDown() override {
        SetSaveFileDialog(previousDialog == &::GetSaveFileNameW ? nullptr : previousDialog);
        CommandTest::TearDown();
    }
    void OpenSample() {
        Create(L"\"" + Sample() + L"\"");
        ASSERT_TRUE(window->file_is_open());
    }
    // The go-to dialog's field and OK, as a person types and presses it.
    void GoTo(const std::wstring& text) {
        HWND dialog = window->frame_commands().go_to_frame_dialog().GetHwnd();
        ASSERT_NE(dialog, nullptr);
        SetWindowTextW(window->frame_commands().go_to_frame_dialog().GetField(0), text.c_str());
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        kyvtest::PumpMessages();
    }
    std::wstring FieldText() {
        wchar_t text[64] = L"";
        GetWindowTextW(window->frame_commands().go_to_frame_dialog().GetField(0), text, 64);
        return text;
    }

    KYV::FileDialogFunction previousDialog = nullptr;
};

TEST_F(FrameCommandTest, GoToFrameRefusesNumbersOutOfRangeAndShowsTheAcceptedOne) {
    OpenSample();
    PlaySomeFrames();
    ASSERT_FALSE(Player().IsPaused());
    Command(ID_VIEW_GO_TO_FRAME);
    HWND dialog = window->frame_commands().go_to_frame_dialog().GetHwnd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Caption(dialog), L"Go to Specific Frame");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window->GetHwnd());
    EXPECT_EQ(Caption(window->frame_commands().go_to_frame_dialog().GetLabel(0)), L"Frame number:");
    EXPECT_EQ(FieldText(), L"1");

    const std::wstring outOfRange = L"Frame number must be from 1 to 12 inclusive.";
    struct Case {
        const wchar_t* text;
        std::wstring message;
    };
    const Case refused[] = {{L"0", outOfRange},
                            {L"13", outOfRange},
                            {L"-1", outOfRange},
                            {L"abc", L"Please enter a number."},
                            {L"", L"Please enter a number."},
                            {L"2.5", L"Please enter a whole number."},
                            {L"00", L"'00' is not an integer"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        kyvtest::MessageBoxRecorder boxes;
        GoTo(c.text);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
        EXPECT_TRUE(IsWindow(dialog));  // stays open
        EXPECT_EQ(window->frame_commands().last_go_to_frame(), 1);
    }
    EXPECT_FALSE(Player().IsPaused());  // nothing was accepted

    kyvtest::MessageBoxRecorder boxes;
    GoTo(L"12");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(Player().IsPaused());
    EXPECT_EQ(Player().CurrentPhysicalVideoFrame(), 12);
    EXPECT_EQ(window->frame_commands().last_go_to_frame(), 12);
    EXPECT_FALSE(Greyed(ID_FILE_SAVE_FRAME));  // paused: the frame can be saved

    // The next opening proposes the last accepted number; 1 passes.
    Command(ID_VIEW_GO_TO_FRAME);
    EXPECT_EQ(FieldText(), L"12");
    GoTo(L"1");
    EXPECT_EQ(Player().CurrentPhysicalVideoFrame(), 1);
    EXPECT_TRUE(Player().IsPaused());
    kyvtest::SaveScreenshot(window->GetHwnd(), L"go_to_frame");
}

TEST_F(FrameCommandTest, GoToFrameRefusesWhenTheFileWasClosedOrReplaced) {
    OpenSample();
    const std::wstring other = Folder().path(L"other copy.mkv");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), other.c_str(), FALSE));
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        if (!window->file_is_open()) window->open_file(Sample(), true, true, true);
        Command(ID_VIEW_GO_TO_FRAME);
        HWND dialog = window->frame_commands().go_to_frame_dialog().GetHwnd();
        Command(ID_FILE_CLOSE);
        if (replace) window->open_file(other, true, true, true);
        kyvtest::MessageBoxRecorder boxes;
        GoTo(L"3");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"The file this dialog was opened for is no longer open.");
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(window->frame_commands().last_go_to_frame(), 1);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        kyvtest::PumpMessages();
        EXPECT_FALSE(IsWindow(dialog));
    }
    // Without a file the command opens nothing.
    Command(ID_FILE_CLOSE);
    Command(ID_VIEW_GO_TO_FRAME);
    EXPECT_EQ(window->frame_commands().go_to_frame_dialog().GetHwnd(), nullptr);
}

TEST_F(FrameCommandTest, CtrlGOpensTheGoToDialog) {
    OpenSample();
    HACCEL table = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    // TranslateAcceleratorW reads Ctrl from the keyboard state of the thread.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG msg{window->GetHwnd(), WM_KEYDOWN, WPARAM('G'), 1, 0, {0, 0}};
    window->process_message(msg, table);
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    kyvtest::PumpMessages();
    DestroyAcceleratorTable(table);
    HWND dialog = window->frame_commands().go_to_frame_dialog().GetHwnd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Caption(dialog), L"Go to Specific Frame");
}

TEST_F(FrameCommandTest, SaveFrameProposesTheFrameNumberAndWritesBmpAndZom) {
    OpenSample();
    // Frame 7 is a key frame (one every sixth frame): a ZOM holds the encoded key frame.
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"7");
    ASSERT_EQ(Player().CurrentPhysicalVideoFrame(), 7);
    ASSERT_TRUE(Player().CanSaveVideoFrame());

    struct Case {
        DWORD type;  // 1-based, as the dialog reports it
        const wchar_t* typed;
        const wchar_t* written;
        KYV::string confirmation;
    };
    const Case cases[] = {{2, L"frame seven", L"frame seven.bmp", L"Windows bitmap file saved."},
                          {1, L"frame seven", L"frame seven.zom", L"Veloma image file saved."},
                          {1, L"upper.ZOM", L"upper.ZOM", L"Veloma image file saved."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        g_script.answerPath = Folder().path(c.typed);
        g_script.answerIndex = c.type;
        kyvtest::MessageBoxRecorder boxes;
        Command(ID_FILE_SAVE_FRAME);
        EXPECT_EQ(g_script.proposed, L"sample.mkv_000007");
        EXPECT_EQ(g_script.title, L"Save Current Veloma Player Video Frame");
        EXPECT_EQ(g_script.offeredIndex, 1u);
        EXPECT_EQ(g_script.owner, window->GetHwnd());
        EXPECT_EQ(g_script.filters, L"Veloma image (*.zom)|*.zom|Windows bitmap (*.bmp)|*.bmp|");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // The confirmation names the file saved, on a line of its own.
        EXPECT_EQ(boxes.Boxes()[0].text, c.confirmation + L"\n" + Folder().path(c.written));
        EXPECT_EQ(boxes.Boxes()[0].caption, window->title());
        EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK));
        EXPECT_EQ(boxes.Boxes()[0].owner, window->GetHwnd());
        EXPECT_TRUE(KYV::file_exists(Folder().path(c.written)));
    }
    const BmpHeader bmp = ReadBmpHeader(Folder().path(L"frame seven.bmp"));
    EXPECT_TRUE(bmp.valid);
    EXPECT_EQ(bmp.bits, 24);
    EXPECT_EQ(bmp.width, kSampleWidth);
    EXPECT_EQ(bmp.height, kSampleHeight);

    // The ZOM reads back as a one-frame picture of the frame's size.
    window->open_file(Folder().path(L"frame seven.zom"), true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    EXPECT_EQ(Player().NumberOfVideoFrames(), 1);
    EXPECT_EQ(Player().VideoFrameWidth(), kSampleWidth);
    EXPECT_EQ(Player().VideoFrameHeight(), kSampleHeight);
    kyvtest::SaveScreenshot(window->GetHwnd(), L"saved_frame_zom_reopened");
}

TEST_F(FrameCommandTest, SaveFrameScaledOffersTheBitmapAlone) {
    OpenSample();
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"3");
    // Shown at half size: the scaling joins the name and a ZOM can't hold it.
    MoveWindow(Player().GetHwnd(), 0, 0, kSampleWidth / 2, kSampleHeight / 2, TRUE);
    ASSERT_EQ(window->describe_player_scaling(), L"50s");
    g_script.answerPath = Folder().path(L"half");
    g_script.answerIndex = 1;
    kyvtest::MessageBoxRecorder boxes;
    Command(ID_FILE_SAVE_FRAME);
    EXPECT_EQ(g_script.proposed, L"sample.mkv_50s_000003");
    EXPECT_EQ(g_script.filters, L"Windows bitmap (*.bmp)|*.bmp|");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Windows bitmap file saved.\n" + Folder().path(L"half.bmp"));
    EXPECT_TRUE(ReadBmpHeader(Folder().path(L"half.bmp")).valid);
    EXPECT_FALSE(KYV::file_exists(Folder().path(L"half.zom")));
}

TEST_F(FrameCommandTest, SaveFrameCancelledOrFailingShowsNoConfirmation) {
    OpenSample();
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"2");
    {
        kyvtest::MessageBoxRecorder boxes;
        g_script.answerPath.clear();  // cancel
        Command(ID_FILE_SAVE_FRAME);
        EXPECT_EQ(g_script.calls, 1);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    // The frame saved as name (in the folder) of the type at index: the one box shown must be an
    // "Error" box; its text.
    auto failedSave = [&](const wchar_t* name, int index) {
        kyvtest::MessageBoxRecorder boxes;
        g_script.answerPath = Folder().path(name);
        g_script.answerIndex = index;
        Command(ID_FILE_SAVE_FRAME);
        const auto shown = boxes.Boxes();
        EXPECT_EQ(shown.size(), 1u) << "boxes shown saving " << testing::PrintToString(std::wstring(name));
        if (shown.size() != 1) return std::wstring(L"(no single box)");
        EXPECT_EQ(shown[0].caption, L"Error");
        return shown[0].text;
    };
    // Frame 2 is no key frame: the player refuses a ZOM of it.
    EXPECT_NE(failedSave(L"second", 1).find(L"not a key frame"), std::wstring::npos);
    EXPECT_FALSE(KYV::file_exists(Folder().path(L"second.zom")));
    EXPECT_EQ(failedSave(L"no such folder\\frame", 2).find(L"file saved"), std::wstring::npos);
    // Without a file nothing is asked.
    Command(ID_FILE_CLOSE);
    g_script.calls = 0;
    Command(ID_FILE_SAVE_FRAME);
    EXPECT_EQ(g_script.calls, 0);
}

// The system's own save dialog, a person at it (typing the name, quotes and all, choosing the type
// in its list, answering its question about replacing a file): the one file the name stands for is
// the file asked about, the file written and the file the confirmation names; the file the other
// reading of the name would write is a person's own and stays as it was.
class FrameSaveDialogTest : public FrameCommandTest {
protected:
    static constexpr int kZom = 0, kBmp = 1;  // the types offered at native size, in order
    void SetUp() override {
        FrameCommandTest::SetUp();
        SetSaveFileDialog(nullptr);
        // A folder of the case's own (the dialog leaves the process in the last folder it showed).
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = Folder().path(L"typed names " + std::wstring(name.begin(), name.end()));
        std::filesystem::create_directories(folder);
    }
    std::wstring In(const std::wstring& name) const { return folder + L"\\" + name; }
    static std::string Bytes(const std::wstring& path) {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::wstring& path, const std::string& bytes) {
        std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
    }
    struct Saved {
        kyvtest::SaveDialogVisit visit;
        std::vector<kyvtest::MessageBoxRecorder::Box> boxes;
    };
    Saved SaveAs(const std::wstring& typed, int type, int answer = IDYES) {
        kyvtest::MessageBoxRecorder boxes;
        Saved saved;
        const DWORD thread = GetCurrentThreadId();
        std::thread person([&] {
            kyvtest::SaveDialogEntry entry;
            entry.text = typed;
            entry.type = type;
            entry.answer = answer;
            entry.title = L"Save Current Veloma Player Video Frame";
            entry.folder = folder + L"\\";  // the person goes there first; the name is typed in it
            saved.visit = kyvtest::GiveSaveDialog(thread, entry);
        });
        Command(ID_FILE_SAVE_FRAME);
        person.join();
        saved.boxes = boxes.Boxes();
        return saved;
    }
    std::wstring folder;
};

TEST_F(FrameSaveDialogTest, TheFileNamedIsTheFileAskedAboutWrittenAndConfirmed) {
    OpenSample();
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"7");  // a key frame, which a ZOM holds
    ASSERT_EQ(Player().CurrentPhysicalVideoFrame(), 7);
    const std::string mine = "a person's own file";
    Put(In(L"noext.bmp"), mine);
    Put(In(L"victim.zom.bmp"), mine);
    struct Case {
        const wchar_t* typed;
        int type;
        int answer;
        const wchar_t* written;  // empty: nothing written
        const wchar_t* asked;    // the file the dialog asked about; empty: none
        const wchar_t* kept;     // a file that stays as it was
        const wchar_t* confirmation;
    };
    const Case cases[] = {
        // In quotes: exactly that name, no extension added, whatever the type.
        {L"\"noext\"", kBmp, IDYES, L"noext", L"", L"noext.bmp", L"Windows bitmap file saved."},
        {L"\"victim.zom\"", kBmp, IDYES, L"victim.zom", L"", L"victim.zom.bmp",
         L"Windows bitmap file saved."},
        {L"\"shot.bmp\"", kZom, IDYES, L"shot.bmp", L"", L"noext.bmp", L"Veloma image file saved."},
        // Now there, the quoted name is asked about; No leaves it.
        {L"\"noext\"", kBmp, IDNO, L"", L"noext", L"noext", L""},
        // Without quotes the type's extension is added, and the file asked about is that one.
        {L"noext", kBmp, IDNO, L"", L"noext.bmp", L"noext.bmp", L""},
        {L"noext", kBmp, IDYES, L"noext.bmp", L"noext.bmp", L"noext", L"Windows bitmap file saved."},
        {L"\\\\?\\", kBmp, IDYES, L"prefixed.bmp", L"", L"noext", L"Windows bitmap file saved."},
    };
    for (const Case& c : cases) {
        std::wstring typed = c.typed;
        if (typed == L"\\\\?\\") typed += In(L"prefixed");  // a long-path prefix before the whole path
        SCOPED_TRACE(testing::Message() << testing::PrintToString(typed) << " as type " << c.type);
        const auto before = std::map<std::wstring, std::string>{
            {c.kept, Bytes(In(c.kept))}, {c.asked, *c.asked ? Bytes(In(c.asked)) : std::string()}};
        const Saved saved = SaveAs(typed, c.type, c.answer);
        ASSERT_TRUE(saved.visit.found);
        EXPECT_EQ(saved.visit.entered, typed);
        // One question, about the very file, when it is there; none otherwise.
        if (*c.asked) {
            ASSERT_EQ(saved.visit.named.size(), 1u);
            EXPECT_TRUE(KYV::SameFilePath(saved.visit.named[0], In(c.asked))) << saved.visit.named[0];
        } else {
            EXPECT_TRUE(saved.visit.questions.empty()) << saved.visit.questions.front();
        }
        EXPECT_TRUE(Bytes(In(c.kept)) == before.at(c.kept)) << "changed: " << testing::PrintToString(c.kept);
        if (!*c.written) {
            EXPECT_TRUE(saved.boxes.empty()) << saved.boxes.front().text;
            if (*c.asked) {
                EXPECT_TRUE(Bytes(In(c.asked)) == before.at(c.asked))
                    << "changed: " << testing::PrintToString(c.asked);
            }
            continue;
        }
        // The file written, in the format of the type chosen, and the confirmation naming it.
        ASSERT_EQ(saved.boxes.size(), 1u);
        EXPECT_EQ(saved.boxes[0].text, c.confirmation + (L"\n" + In(c.written)));
        const std::string bytes = Bytes(In(c.written));
        if (c.type == kBmp) {
            EXPECT_TRUE(ReadBmpHeader(In(c.written)).valid);
        } else {
            EXPECT_EQ(bytes.substr(0, 4), "\x1A\x45\xDF\xA3");  // the EBML header of a Matroska file
        }
    }
    EXPECT_TRUE(Bytes(In(L"victim.zom.bmp")) == mine);
    // No other file: none with an extension added to a name given in quotes.
    std::set<std::wstring> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::wstring>{L"noext", L"noext.bmp", L"victim.zom", L"victim.zom.bmp",
                                             L"shot.bmp", L"prefixed.bmp"}));
}

// A name of the form of the program's own temporaries, which the clean-up of abandoned saves would
// delete, and a name of the system's devices are refused in the dialog with the cause; nothing is
// written.
TEST_F(FrameSaveDialogTest, NamesThatWouldNotKeepTheFrameAreRefusedWithTheCause) {
    OpenSample();
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"7");
    struct Case {
        std::wstring typed;
        const wchar_t* cause;
    };
    const Case cases[] = {
        {L"~kyvsave-0000FFFB-0000.tmp",
         L"~kyvsave-0000FFFB-0000.tmp has the form of the names the program gives its own temporary files"},
        {L"\"~KYVSAVE-00001234-0001.TMP\"",
         L"has the form of the names the program gives its own temporary files"},
        {L"\\\\.\\" + In(L"device.bmp"),
         L"a path that begins \"\\\\.\\\" names a device of the system, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        const Saved saved = SaveAs(c.typed, kBmp);
        ASSERT_TRUE(saved.visit.found);
        EXPECT_TRUE(saved.visit.stayed_open);
        ASSERT_EQ(saved.boxes.size(), 1u);
        EXPECT_EQ(saved.boxes[0].text.find(L"Nothing was saved under \"" + c.typed + L"\": "), 0u)
            << saved.boxes[0].text;
        EXPECT_NE(saved.boxes[0].text.find(c.cause), std::wstring::npos) << saved.boxes[0].text;
        EXPECT_NE(saved.boxes[0].owner, window->GetHwnd());  // told over the dialog, which stays
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(FrameCommandTest, F8ReachesTheSaveDialog) {
    OpenSample();
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"4");
    HACCEL table = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    MSG msg{window->GetHwnd(), WM_KEYDOWN, WPARAM(VK_F8), 1, 0, {0, 0}};
    window->process_message(msg, table);
    kyvtest::PumpMessages();
    DestroyAcceleratorTable(table);
    EXPECT_EQ(g_script.calls, 1);
    EXPECT_EQ(g_script.proposed, L"sample.mkv_000004");
}

TEST_F(FrameCommandTest, PropertiesOfAVideoAndOfAnImage) {
    OpenSample();
    Command(ID_FILE_PROPERTIES);
    KYV::StaticPropertiesDialog* dialog = window->frame_commands().properties_dialog();
    ASSERT_NE(dialog, nullptr);
    HWND box = dialog->GetHwnd();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Caption(box), L"Properties of VELOMA Video");
    EXPECT_EQ(GetWindow(box, GW_OWNER), window->GetHwnd());
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, IDC_PROPS_VIDEO_PICTURE)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, IDC_PROPS_IMAGE_PICTURE)));
    const std::wstring labels = Caption(GetDlgItem(box, IDC_PROPS_LABELS));
    const std::wstring values = Caption(GetDlgItem(box, IDC_PROPS_VALUES));
    EXPECT_EQ(labels.rfind(L"Filename:\nLocation:\n", 0), 0u);
    EXPECT_NE(labels.find(L"No. of frames:"), std::wstring::npos);
    EXPECT_EQ(values.rfind(L"sample.mkv\n", 0), 0u);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), L'\n'),
              std::count(values.begin(), values.end(), L'\n'));
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(box, image);
    RECT valuesRect{};
    GetWindowRect(GetDlgItem(box, IDC_PROPS_VALUES), &valuesRect);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&valuesRect), 2);
    EXPECT_GT(image.count_of(valuesRect, kVelomaBlue), 0);
    kyvtest::SaveScreenshot(box, L"properties_video");

    // The dialog stays while playback goes on; a second command replaces it with one dialog.
    Command(ID_FILE_PROPERTIES);
    EXPECT_FALSE(IsWindow(box));
    box = window->frame_commands().properties_dialog()->GetHwnd();
    ASSERT_TRUE(IsWindow(box));
    // Closing it leaves the object in place until the next one.
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    kyvtest::PumpMessages();
    EXPECT_FALSE(IsWindow(box));
    ASSERT_NE(window->frame_commands().properties_dialog(), nullptr);
    EXPECT_EQ(window->frame_commands().properties_dialog()->GetHwnd(), nullptr);

    // A one-frame file.
    Command(ID_VIEW_GO_TO_FRAME);
    GoTo(L"1");
    g_script.answerPath = Folder().path(L"still");
    g_script.answerIndex = 1;
    {
        kyvtest::MessageBoxRecorder boxes;
        Command(ID_FILE_SAVE_FRAME);
    }
    window->open_file(Folder().path(L"still.zom"), true, true, true);
    Command(ID_FILE_PROPERTIES);
    box = window->frame_commands().properties_dialog()->GetHwnd();
    ASSERT_TRUE(IsWindow(box));
    EXPECT_EQ(Caption(box), L"Properties of VELOMA Image");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, IDC_PROPS_IMAGE_PICTURE)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, IDC_PROPS_VIDEO_PICTURE)));
    kyvtest::SaveScreenshot(box, L"properties_image");

    // The properties shown are the file's: closing the file closes them; nothing without a file.
    Command(ID_FILE_CLOSE);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(window->frame_commands().properties_dialog(), nullptr);
    Command(ID_FILE_PROPERTIES);
    EXPECT_EQ(window->frame_commands().properties_dialog(), nullptr);
}

// Answers the modal "Play Subrange" dialog from a thread of its own: records the fields as they
// opened, presses OK with them unchanged (refused), then types the range and presses OK.
class SubrangeAnswerer {
public:
    SubrangeAnswerer(std::wstring start, std::wstring end)
        : m_start(std::move(start)), m_end(std::move(end)) {
        m_worker = std::thread([this] { run(); });
    }
    ~SubrangeAnswerer() {
        m_stop = true;
        m_worker.join();
    }
    std::wstring caption, openedStart, openedEnd;
    std::atomic<bool> answered{false};

private:
    static std::wstring text(HWND dialog, int id) {
        wchar_t buffer[64] = L"";
        GetDlgItemTextW(dialog, id, buffer, 64);
        return buffer;
    }
    void run() {
        const DWORD thread = m_thread;
        while (!m_stop && !answered) {
            HWND dialog = nullptr;
            EnumThreadWindows(
                thread,
                [](HWND w, LPARAM data) -> BOOL {
                    if (GetDlgItem(w, IDC_SUBRANGE_START) && GetDlgItem(w, IDC_SUBRANGE_END) &&
                        IsWindowVisible(w)) {
                        *reinterpret_cast<HWND*>(data) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&dialog));
            if (dialog) {
                wchar_t title[64] = L"";
                GetWindowTextW(dialog, title, 64);
                caption = title;
                openedStart = text(dialog, IDC_SUBRANGE_START);
                openedEnd = text(dialog, IDC_SUBRANGE_END);
                // Unchanged: the end is not after the start; the error box is the recorder's.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                SetDlgItemTextW(dialog, IDC_SUBRANGE_START, m_start.c_str());
                SetDlgItemTextW(dialog, IDC_SUBRANGE_END, m_end.c_str());
                answered = true;
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return;
            }
            Sleep(10);  // polling for the dialog to show, not timing anything
        }
    }

    std::wstring m_start, m_end;
    DWORD m_thread = GetCurrentThreadId();
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

TEST_F(FrameCommandTest, PlayRangeOpensAtZeroRefusesAnEmptyRangeAndReopensForTheNewOne) {
    OpenSample();
    kyvtest::MessageBoxRecorder boxes;
    {
        SubrangeAnswerer answerer(L"00:00:00.100", L"00:00:00.300");
        Command(ID_SET_PLAYBACK_RANGE);
        EXPECT_TRUE(answerer.answered);
        EXPECT_EQ(answerer.caption, L"Play Subrange");
        EXPECT_EQ(answerer.openedStart, L"00:00:00.000");
        EXPECT_EQ(answerer.openedEnd, L"00:00:00.000");
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"The end time must be greater than the start time.");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_EQ(window->start_time().TotalMilliseconds(), 100.0);
    EXPECT_EQ(window->end_time().TotalMilliseconds(), 300.0);
    ASSERT_TRUE(window->file_is_open());
    EXPECT_LT(Player().NumberOfVideoFrames(), kSampleFrames);

    // The next opening shows the default times again, not the range just set.
    {
        SubrangeAnswerer answerer(L"00:00:00.000", L"00:00:00.200");
        Command(ID_SET_PLAYBACK_RANGE);
        EXPECT_EQ(answerer.openedStart, L"00:00:00.000");
        EXPECT_EQ(answerer.openedEnd, L"00:00:00.000");
    }
    EXPECT_EQ(window->end_time().TotalMilliseconds(), 200.0);
}

}  // namespace
}  // namespace apptest
