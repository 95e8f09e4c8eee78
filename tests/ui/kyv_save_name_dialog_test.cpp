// The system's save dialog with names drawn at random from the grammar of what a person types or
// pastes: folders before the name (relative, ".", "..", the drive alone, the root, the whole path,
// "\\?\" and "\\.\" before it), extensions, trailing dots and spaces, quotes, characters no file
// name holds, device names, the form of the program's temporaries and lengths around the dialog's
// limit, some of them naming a file already there. For each, either the file is written where the
// name says, as the system reads it, with the bytes given, after one question about that very file
// when it is there, or the name is refused with what was typed and why and nothing is written
// anywhere; the program goes on. The seed is fixed; KYV_SAVE_NAMES asks for more names than the few
// a test run takes, KYV_SAVE_SEED for another seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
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
    std::wstring written;    // the file in full; empty: refused
    std::wstring cause;      // for a refusal the test knows the cause of: a part of its text
    bool exists = false;     // the file written is there before, a person's: the dialog asks first
    int answer = IDYES;      // to that question
    std::wstring neighbour;  // a file the other reading of the name would write: never touched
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
        // The first six names give, whatever else is drawn for them, a quoted name, a quoted and an
        // unquoted one of a file already there, the two prefixes of the system and the temporaries'
        // form; names after them may also be devices, hold characters no name holds or come near
        // the dialog's limit. Every way of giving the folder and both ways of entering text come
        // round; the rest of each name is drawn at random.
        const bool free = index >= 6;
        d.pasted = index % 3 == 1;
        // Where it goes: the folder, the folder named again in other ways, or its subfolder.
        std::wstring prefix, dir = m_folder;
        const std::wstring drive = m_folder.substr(0, 2), rest = m_folder.substr(2);
        const int special = index % 6;
        switch (index % 7) {
            case 0: break;
            case 1: prefix = L"sub\\"; dir = m_folder + L"\\sub"; break;
            case 2: prefix = L".\\"; break;
            case 3: prefix = L"sub\\..\\"; break;
            case 4: prefix = m_folder + L"\\sub\\"; dir = m_folder + L"\\sub"; break;
            case 5: prefix = lower(drive); break;  // the drive alone: its current folder, the dialog's
            default: prefix = rest + L"\\"; break;  // from the drive's root
        }
        bool refused = false;
        bool literal = false;  // after "\\?\": taken as it stands
        if (special == 3) {
            prefix = L"\\\\?\\" + m_folder + L"\\";
            dir = m_folder;
            literal = true;
        } else if (special == 1) {
            prefix = L"\\\\.\\" + m_folder + L"\\";
            refused = true;
            d.cause = L"names a device of the system, not a file";
        }
        // The name: unique, so no other case's file is asked about, and never the start of another.
        std::wstring stem = L"n" + std::to_wstring(index) + L"_";
        for (int i = pick(6); i > 0; --i) stem += L"abcxyz019 -_"[pick(12)];
        if (pick(10) == 0 && free) {
            const wchar_t* devices[] = {L"CON", L"nul", L"COM1", L"lpt3", L"Aux"};
            stem = devices[pick(5)];
            refused = true;
        }
        if (pick(5) == 0 && free) {
            stem.insert(1 + pick(int(stem.size())), 1, L"\"<>|*?"[pick(6)]);
            refused = true;
        }
        const wchar_t* extensions[] = {L"", L".bmp", L".BMP", L".png"};
        std::wstring extension = extensions[pick(4)];
        const wchar_t* trails[] = {L"", L"", L".", L"..", L" ", L". ."};
        std::wstring trail = trails[pick(6)];
        const bool quoted = special == 0 || special == 4 || (pick(7) == 0 && free);
        // The first quoted names lack the type's extension: in quotes, none is added.
        if ((special == 0 || special == 4) && !free && lower(extension) == L".bmp") extension.clear();
        if (special == 5) {
            // The form of the program's own temporaries, in any letter case.
            wchar_t temporary[32];
            const unsigned id = unsigned(m_random()), number = unsigned(pick(0x10000));
            if (pick(2))
                swprintf(temporary, 32, L"~kyvsave-%08X-%04X.tmp", id, number);
            else
                swprintf(temporary, 32, L"~KYVSAVE-%08x-%04x.TMP", id, number);
            stem = temporary;
            extension.clear();
            d.cause = L"the form of the names the program gives its own temporary files";
            refused = true;
        }

        // The whole path near the dialog's limit of 259 characters, on either side of it.
        const auto total = [&] {
            const size_t typed = prefix.size() + stem.size() + extension.size() + trail.size();
            if (literal) return typed - 4;
            if (prefix.size() >= 2 && prefix[1] == L':' && prefix.size() > 2) return typed;  // whole
            if (prefix.size() == 2 && prefix[1] == L':') return m_folder.size() + 1 + typed - 2;
            if (!prefix.empty() && prefix[0] == L'\\') return typed + 2;
            return m_folder.size() + 1 + typed;
        };
        const auto typed = [&] {
            const std::wstring text = prefix + stem + extension + trail;
            return quoted ? L"\"" + text + L"\"" : text;
        };
        if (pick(5) == 0 && !refused && free) {
            const size_t aim = 257 + pick(5);  // 257 to 261
            while (total() < aim) stem += L'p';
            // The field takes no more than 259 characters: what does not fit it is refused there.
            while (typed().size() > 259 && stem.back() == L'p') stem.pop_back();
        }
        if (total() >= 260 && !refused) {
            refused = true;
            d.cause = L"the path is too long for this dialog";
        }
        d.text = typed();
        std::wstring name = stem + extension + trail;
        // Kept as it stands after "\\?\": a trailing dot or space is refused, not dropped.
        if (literal && (name.back() == L'.' || name.back() == L' ') && !refused) {
            refused = true;
            d.cause = L"keeps its trailing dot or space";
        }
        if (refused) return d;
        while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
        const std::wstring named = dir + L"\\" + name;
        const bool bmp = lower(name).ends_with(L".bmp");
        d.written = named + (quoted || bmp ? L"" : L".bmp");
        // The dialog is handed the file written: it must fit the dialog's 259 characters too.
        if (d.written.size() >= 260) {
            d.written.clear();
            d.cause = L"the folder and the extension .bmp included";
            return d;
        }
        // The file the other reading would write: with the extension added to a quoted name, or
        // the name alone without it.
        if (!bmp) d.neighbour = quoted ? named + L".bmp" : named;
        d.exists = (special == 2 || special == 4 || (free && pick(2) == 0)) && d.written.size() < 250;
        d.answer = pick(3) == 0 ? IDNO : IDYES;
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

// Every file under folder with its bytes, and those written since the test began in the process's
// current folder (where a dialog that lost its folder would put a name).
std::map<std::wstring, std::string> files_now(const std::wstring& folder,
                                              std::filesystem::file_time_type since) {
    std::map<std::wstring, std::string> found;
    std::error_code ec;
    const auto take = [&](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        found[lower(path.wstring())] = std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) take(entry.path());
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path(), ec))
        if (entry.is_regular_file() && entry.last_write_time(ec) >= since) take(entry.path());
    return found;
}

void put_file(const std::wstring& path, const std::string& bytes) {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

// The question names the file: its name stands in the text whole, not as the start of another.
bool names_file(const std::wstring& text, const std::wstring& path) {
    const std::wstring name = lower(path.substr(path.find_last_of(L'\\') + 1));
    const std::wstring words = lower(text);
    for (size_t at = words.find(name); at != std::wstring::npos; at = words.find(name, at + 1)) {
        const size_t end = at + name.size();
        if (end == words.size() || !(iswalnum(words[end]) || words[end] == L'.' || words[end] == L'_'))
            return true;
    }
    return false;
}

// For each name: the file is written where the name says, as the system reads it (the chosen
// type's extension added unless the name was in quotes), or the name is refused with what was typed
// and why and nothing is written anywhere. A file already there is asked about once, as the very
// file that is written, and replaced only on Yes; the file the other reading of the name would
// write is never touched. The program goes on.
TEST(SaveNameDialog, RandomTypedAndPastedNamesAreWrittenWhereTheySayOrRefused) {
    kyvtest::HostWindow owner(300, 200, L"owner");
    kyvtest::ScratchFolder scratch;
    const std::wstring folder = scratch.path();
    std::filesystem::create_directories(folder + L"\\sub");
    const unsigned seed = from_environment("KYV_SAVE_SEED", 80);
    const unsigned count = from_environment("KYV_SAVE_NAMES", 6);
    NameGrammar grammar(seed, folder);
    const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
    const std::vector<KYV::FileDialogFilter> types = {{L"Windows bitmap", L"bmp"}};
    for (unsigned i = 0; i < count; ++i) {
        const Drawn d = grammar.draw(int(i));
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", name " << i << (d.pasted ? " pasted: " : " typed: ")
                                        << std::string(d.text.begin(), d.text.end()));
        const std::string old = "a person's file " + std::to_string(i);
        if (d.exists) put_file(d.written, old);
        if (!d.neighbour.empty()) put_file(d.neighbour, "the neighbour " + std::to_string(i));
        std::map<std::wstring, std::string> expected = files_now(folder, since);
        MessageBoxRecorder boxes;
        boxes.Answer(d.answer);  // the program's own question, where it asks
        kyvtest::SaveDialogVisit visit;
        const DWORD thread = GetCurrentThreadId();
        std::thread person([&] {
            kyvtest::SaveDialogEntry entry;
            entry.text = d.text;
            entry.paste = d.pasted;
            entry.answer = d.answer;
            visit = kyvtest::GiveSaveDialog(thread, entry);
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
        ASSERT_TRUE(visit.found);
        ASSERT_EQ(visit.entered, d.text) << "the field did not take the name as given";
        // The questions: the dialog's own and the program's, once for a file already there, about
        // that very file. The dialog's names the file its name field shows, the program's in words.
        std::vector<std::wstring> questions = visit.questions;
        std::vector<std::wstring> asked = visit.named;
        for (const auto& box : boxes.Boxes()) {
            if (box.text.find(L"Nothing was saved") != std::wstring::npos) continue;
            questions.push_back(box.text);
            asked.push_back(names_file(box.text, d.written) ? d.written : L"(another file) " + box.text);
        }
        if (d.written.empty()) {
            if (refusal.empty() && !boxes.Boxes().empty()) refusal = boxes.Boxes().back().text;
            EXPECT_NE(refusal.find(L"Nothing was saved under \"" + d.text + L"\": "), std::wstring::npos)
                << std::wstring(refusal);
            EXPECT_NE(refusal.find(d.cause), std::wstring::npos) << std::wstring(refusal);
            EXPECT_FALSE(chosen);
            EXPECT_TRUE(questions.empty());
        } else if (d.exists) {
            ASSERT_EQ(questions.size(), 1u) << "asked " << questions.size() << " times about " << d.written;
            EXPECT_NE(questions[0].find(L"already exists"), std::wstring::npos) << questions[0];
            EXPECT_TRUE(KYV::SameFilePath(asked[0], d.written)) << asked[0];
            EXPECT_TRUE(refusal.empty()) << refusal;
            EXPECT_EQ(chosen, d.answer == IDYES);
        } else {
            EXPECT_TRUE(questions.empty()) << questions.front();
            EXPECT_TRUE(refusal.empty()) << refusal;
            EXPECT_TRUE(chosen);
        }
        if (chosen) {
            EXPECT_TRUE(KYV::SameFilePath(path, d.written)) << std::wstring(path);
            // The writer writes the path given, and the confirmation names it.
            const std::string bytes = "frame " + std::to_string(i);
            KYV::write_whole_file(path, [&](KYV::FileByteStream& s) {
                s.Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            });
            const KYV::string told = KYV::SavedFileText(L"Windows bitmap", path);
            EXPECT_NE(std::wstring(told).find(d.written), std::wstring::npos) << std::wstring(told);
            expected[lower(d.written)] = bytes;
        }
        // The file written holds what was written; every other file, the neighbour and a file
        // declined among them, stays as it was, and nothing else appeared.
        EXPECT_EQ(files_now(folder, since), expected);
    }
}

}  // namespace
