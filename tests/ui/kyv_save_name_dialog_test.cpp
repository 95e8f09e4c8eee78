// The system's save dialog with names drawn at random from the grammar of what a person types or
// pastes: folders before the name (relative, ".", "..", the drive alone, the root, the whole path),
// extensions, trailing dots and spaces, quotes, characters no file name holds, device names and
// lengths around the dialog's limit. For each, either the file is written where the name says, as
// the system reads it, with the bytes given, or the name is refused with what was typed and why and
// nothing is written anywhere; the program goes on. The seed is fixed; KYV_SAVE_NAMES asks for more
// names than the few a test run takes, KYV_SAVE_SEED for another seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "common/kyv_whole_file.h"
#include "kyv_message_box_recorder.h"
#include "kyv_save_dialog_person.h"
#include "kyv_scratch_folder.h"
#include "kyv_test_host.h"
#include "ui/kyv_file_dialogs.h"
#include "ui/kyv_save_name.h"

namespace {

using kyvtest::MessageBoxRecorder;

// A name to give the dialog and what must come of it, by the test's own reading of the grammar.
struct Drawn {
    std::wstring text;
    bool pasted = false;
    std::wstring written;  // the file in full; empty: refused
};

std::wstring lower(std::wstring s) {
    for (wchar_t& c : s) c = (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    return s;
}

class NameGrammar {
public:
    NameGrammar(unsigned seed, std::wstring folder) : m_random(seed), m_folder(std::move(folder)) {}

    Drawn draw(int index) {
        Drawn d;
        // Every way of giving the folder, and both ways of entering text, come round in a few names.
        d.pasted = index % 3 == 1;
        // Where it goes: the folder, the folder named again in other ways, or its subfolder.
        std::wstring prefix, dir = m_folder;
        const std::wstring drive = m_folder.substr(0, 2), rest = m_folder.substr(2);
        switch (index % 7) {
            case 0: break;
            case 1: prefix = L"sub\\"; dir = m_folder + L"\\sub"; break;
            case 2: prefix = L".\\"; break;
            case 3: prefix = L"sub\\..\\"; break;
            case 4: prefix = m_folder + L"\\sub\\"; dir = m_folder + L"\\sub"; break;
            case 5: prefix = lower(drive); break;  // the drive alone: its current folder, the dialog's
            default: prefix = rest + L"\\"; break;  // from the drive's root
        }
        // The name: unique, so the dialog never asks about replacing, and never the start of another.
        std::wstring stem = L"n" + std::to_wstring(index) + L"_";
        for (int i = pick(6); i > 0; --i) stem += L"abcxyz019 -_"[pick(12)];
        bool refused = false;
        if (pick(10) == 0) {
            const wchar_t* devices[] = {L"CON", L"nul", L"COM1", L"lpt3", L"Aux"};
            stem = devices[pick(5)];
            refused = true;
        }
        if (pick(5) == 0) {
            stem.insert(1 + pick(int(stem.size())), 1, L"\"<>|*?"[pick(6)]);
            refused = true;
        }
        const wchar_t* extensions[] = {L"", L".bmp", L".BMP", L".png"};
        const std::wstring extension = extensions[pick(4)];
        const wchar_t* trails[] = {L"", L"", L".", L"..", L" ", L". ."};
        const std::wstring trail = trails[pick(6)];
        const bool quoted = pick(7) == 0;
        // The whole path near the dialog's limit of 259 characters, on either side of it.
        const auto total = [&] {
            const size_t typed = prefix.size() + stem.size() + extension.size() + trail.size();
            if (prefix.size() >= 2 && prefix[1] == L':' && prefix.size() > 2) return typed;  // whole
            if (prefix.size() == 2 && prefix[1] == L':') return m_folder.size() + 1 + typed - 2;
            if (!prefix.empty() && prefix[0] == L'\\') return typed + 2;
            return m_folder.size() + 1 + typed;
        };
        const auto typed = [&] {
            const std::wstring text = prefix + stem + extension + trail;
            return quoted ? L"\"" + text + L"\"" : text;
        };
        if (pick(5) == 0 && !refused) {
            const size_t aim = 257 + pick(5);  // 257 to 261
            while (total() < aim) stem += L'p';
            // The field takes no more than 259 characters: what does not fit it is refused there.
            while (typed().size() > 259 && stem.back() == L'p') stem.pop_back();
        }
        if (total() >= 260) refused = true;
        d.text = typed();
        if (refused) return d;
        std::wstring name = stem + extension + trail;
        while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
        if (!quoted && !lower(name).ends_with(L".bmp")) name += L".bmp";
        d.written = dir + L"\\" + name;
        return d;
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    std::mt19937 m_random;
    std::wstring m_folder;
};

unsigned from_environment(const char* name, unsigned otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? unsigned(std::strtoul(value, nullptr, 10)) : otherwise;
}

// Every file under folder, and those written since the test began in the process's current
// folder (where a dialog that lost its folder would put a name).
std::set<std::wstring> files_now(const std::wstring& folder, std::filesystem::file_time_type since) {
    std::set<std::wstring> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) found.insert(lower(entry.path().wstring()));
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path(), ec))
        if (entry.is_regular_file() && entry.last_write_time(ec) >= since)
            found.insert(lower(entry.path().wstring()));
    return found;
}

// Closes what the dialog itself put up (its own refusals) and the dialog.
void close_what_is_left(HWND dialog, DWORD thread) {
    EnumThreadWindows(
        thread,
        [](HWND w, LPARAM d) -> BOOL {
            if (GetWindow(w, GW_OWNER) == reinterpret_cast<HWND>(d)) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(dialog));
    kyvtest::CancelIfStillOpen(dialog);
}

TEST(SaveNameDialog, RandomTypedAndPastedNamesAreWrittenWhereTheySayOrRefused) {
    kyvtest::HostWindow owner(300, 200, L"owner");
    kyvtest::ScratchFolder scratch;
    const std::wstring folder = scratch.path();
    std::filesystem::create_directories(folder + L"\\sub");
    const unsigned seed = from_environment("KYV_SAVE_SEED", 80);
    const unsigned count = from_environment("KYV_SAVE_NAMES", 16);
    NameGrammar grammar(seed, folder);
    const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
    std::set<std::wstring> expected = files_now(folder, since);
    const std::vector<KYV::FileDialogFilter> types = {{L"Windows bitmap", L"bmp"}};
    for (unsigned i = 0; i < count; ++i) {
        const Drawn d = grammar.draw(int(i));
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", name " << i << (d.pasted ? " pasted: " : " typed: ")
                                        << std::string(d.text.begin(), d.text.end()));
        MessageBoxRecorder boxes;
        std::wstring entered;
        const DWORD thread = GetCurrentThreadId();
        std::thread person([&] {
            HWND dialog = kyvtest::ShownSaveDialog(thread);
            if (!dialog) return;
            HWND field = KYV::FileNameField(dialog);
            SetWindowTextW(field, L"");
            if (d.pasted) {
                ASSERT_TRUE(kyvtest::PutOnClipboard(d.text));
                SendMessageW(field, WM_PASTE, 0, 0);
            } else {
                for (wchar_t c : d.text) SendMessageW(field, WM_CHAR, c, 1);
            }
            wchar_t text[1024] = L"";
            GetWindowTextW(field, text, 1024);
            entered = text;
            // OK, handled when the call returns: a refusal of the program's has been told by then
            // and leaves the dialog open; a box of the dialog's own holds the call.
            DWORD_PTR answer = 0;
            const bool handled =
                SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)), SMTO_NORMAL, 10000,
                                    &answer) != 0;
            if (handled && !boxes.Boxes().empty()) {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            const ULONGLONG limit = GetTickCount64() + 10000;
            while (IsWindow(dialog) && GetTickCount64() < limit) Sleep(10);  // polling for the dialog to go
            if (IsWindow(dialog)) close_what_is_left(dialog, thread);
        });
        KYV::string path = folder + L"\\start";
        int index = 0;
        bool chosen = false;
        std::wstring refusal;
        try {
            chosen = KYV::GetSaveFilespec(owner, path, types, index, L"Save");
        } catch (const KYV::string& text) {
            refusal = text;
        }
        person.join();
        ASSERT_EQ(entered, d.text) << "the field did not take the name as given";
        if (chosen) {
            const std::string bytes = "frame " + std::to_string(i);
            KYV::write_whole_file(path, [&](KYV::FileByteStream& s) {
                s.Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            });
            const KYV::string told = KYV::SavedFileText(L"Windows bitmap", path);
            EXPECT_NE(std::wstring(told).find(d.written), std::wstring::npos) << std::wstring(told);
            expected.insert(lower(path));
        } else {
            if (refusal.empty() && !boxes.Boxes().empty()) refusal = boxes.Boxes().back().text;
            EXPECT_NE(refusal.find(L"Nothing was saved under \"" + d.text + L"\": "), std::wstring::npos)
                << std::wstring(refusal);
        }
        EXPECT_EQ(chosen, !d.written.empty()) << std::wstring(path) << " / " << std::wstring(refusal);
        if (chosen && !d.written.empty()) {
            EXPECT_TRUE(KYV::SameFilePath(path, d.written)) << std::wstring(path);
        }
        EXPECT_EQ(files_now(folder, since), expected);
    }
}

}  // namespace
