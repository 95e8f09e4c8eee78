#include "common/kyv_whole_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/kyv_bitmap.h"
#include "common/kyv_file_errors.h"
#include "support/kyv_file_faults_check.h"
#include "support/kyv_io_test_support.h"
#include "support/kyv_link_fixtures.h"

namespace {

using KYV::FileStep;
using kyvtest::Bytes;

void write_bytes(const std::wstring& target, const Bytes& bytes) {
    KYV::write_whole_file(target, [&](KYV::FileByteStream& stream) {
        // Written in pieces and positioned back once, as the Matroska writer patches a size.
        for (size_t i = 0; i < bytes.size(); i += 3)
            stream.Write(bytes.data() + i, std::min<size_t>(3, bytes.size() - i));
        stream.SetPosition(0);
        stream.Write(bytes.data(), 1);
    });
}

std::wstring describe_failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const KYV::exception& e) {
        return e.describe_simple();
    }
    return L"";
}

// A handle held as another program holds a file it has open: reading, sharing reading and writing.
class HeldOpen {
public:
    explicit HeldOpen(const std::wstring& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() { CloseHandle(m_handle); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

class WholeFileWrite : public testing::Test {
protected:
    kyvtest::TempFolder m_folder;
    const Bytes m_old{9, 8, 7, 6, 5};
    const Bytes m_new = kyvtest::pattern_bytes(100, 3);
};

TEST_F(WholeFileWrite, AFaultAtAnyStepLeavesTheOldFileAndNoTemporary) {
    const std::wstring target = m_folder.write(L"old.bin", m_old);
    const auto steps = kyvtest::check_fault_at_every_step([&] { write_bytes(target, m_new); }, target, m_old);
    EXPECT_TRUE(kyvtest::has_steps(steps, {FileStep::kCreate, FileStep::kWrite, FileStep::kSeek,
                                           FileStep::kFlush, FileStep::kClose, FileStep::kReplace}));
    EXPECT_EQ(kyvtest::read_file(target), m_new);
}

TEST_F(WholeFileWrite, AFaultAtAnyStepOfANewFileLeavesNoFile) {
    const std::wstring target = m_folder.path(L"new.bin");
    kyvtest::check_fault_at_every_step([&] { write_bytes(target, m_new); }, target, std::nullopt,
                                       ERROR_SHARING_VIOLATION, L"the file is in use by another program");
    EXPECT_EQ(kyvtest::read_file(target), m_new);
}

TEST_F(WholeFileWrite, TheTargetStaysWholeWhileTheTemporaryBesideItIsWritten) {
    const std::wstring target = m_folder.write(L"old.bin", m_old);
    std::vector<std::wstring> during;
    KYV::write_whole_file(target, [&](KYV::FileByteStream& stream) {
        stream.Write(m_new.data(), m_new.size());
        stream.Flush();
        during = kyvtest::temporaries_in(m_folder.path());
        EXPECT_EQ(kyvtest::read_file(target), m_old);
        // Errors and records name the file the user chose, not the temporary.
        EXPECT_EQ(stream.GetFilename(), target);
    });
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(GetFileAttributesW(m_folder.path(during[0]).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(kyvtest::read_file(target), m_new);
    EXPECT_TRUE(kyvtest::temporaries_in(m_folder.path()).empty());
}

TEST_F(WholeFileWrite, ATargetThatMustNotBeReplacedIsLeftAndTheCauseNamed) {
    struct Case {
        const wchar_t* name;
        const wchar_t* cause;
    };
    const Case cases[] = {
        {L"read-only", L"the file is read-only"},
        {L"held", L"the file is in use by another program"},
        {L"folder", L"a folder has that name"},
        {L"missing\\file", L"the folder does not exist"},
    };
    const std::wstring readOnly = m_folder.write(L"read-only", m_old);
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring held = m_folder.write(L"held", m_old);
    HeldOpen holder(held);
    ASSERT_TRUE(holder.valid());
    m_folder.folder(L"folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const std::wstring target = m_folder.path(c.name);
        const bool existed = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        const Bytes before = kyvtest::read_file(target);
        const std::wstring failure = describe_failure([&] { write_bytes(target, m_new); });
        EXPECT_TRUE(kyvtest::contains(failure, L"\"" + target + L"\": " + c.cause)) << failure.c_str();
        EXPECT_EQ(kyvtest::read_file(target), before);
        EXPECT_EQ(GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES, existed);
        EXPECT_TRUE(kyvtest::temporaries_in(m_folder.path()).empty());
    }
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Long untouched, so only the name and the process tell.
constexpr int kLongAgo = 60;

TEST_F(WholeFileWrite, TemporariesOfEndedSavesAreRemovedAndOthersKept) {
    wchar_t own[32];
    swprintf(own, 32, L"~kyvsave-%08lX-0001.tmp", GetCurrentProcessId());
    // No process has an odd identifier: the save that made this one has ended.
    const std::vector<std::wstring> abandoned = {L"~kyvsave-00000FFF-0000.tmp",
                                                 L"~kyvsave-00000FFD-12AB.tmp"};
    // Names the program never writes stay, those that differ from its own only in letter case too.
    const std::vector<std::wstring> kept = {own,
                                            L"srt1A2B.tmp",
                                            L"~kyvsave-0000FFF-0000.tmp",
                                            L"~kyvsave-00000FFF-0000.tmp.bak",
                                            L"~kyvsave-0000XFFF-0000.tmp",
                                            L"~KYVSAVE-00000FFB-0000.TMP",
                                            L"~kyvsave-00000ffb-12ab.tmp"};
    for (const auto& name : abandoned) m_folder.write(name, m_old);
    for (const auto& name : kept) m_folder.write(name, m_old);
    for (const auto& name : abandoned)
        ASSERT_TRUE(kyvtest::set_written_minutes_ago(m_folder.path(name), kLongAgo));
    for (const auto& name : kept)
        ASSERT_TRUE(kyvtest::set_written_minutes_ago(m_folder.path(name), kLongAgo));
    // The next save into the folder clears them up.
    write_bytes(m_folder.path(L"clip.srt"), m_new);
    for (const auto& name : abandoned)
        EXPECT_EQ(GetFileAttributesW(m_folder.path(name).c_str()), INVALID_FILE_ATTRIBUTES) << name.c_str();
    for (const auto& name : kept) EXPECT_EQ(kyvtest::read_file(m_folder.path(name)), m_old) << name.c_str();
    EXPECT_EQ(KYV::remove_abandoned_temporaries(m_folder.path()), 0);
}

// Another copy of the program saving into the same folder: its temporary stays while it runs, and
// goes once it has ended without finishing.
TEST_F(WholeFileWrite, TheTemporaryOfAnotherRunningCopyIsKept) {
    wchar_t program[MAX_PATH] = L"";
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION copy{};
    ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &copy));
    wchar_t name[32];
    swprintf(name, 32, L"~kyvsave-%08lX-0000.tmp", copy.dwProcessId);
    m_folder.write(name, m_old);
    ASSERT_TRUE(kyvtest::set_written_minutes_ago(m_folder.path(name), kLongAgo));
    EXPECT_EQ(KYV::remove_abandoned_temporaries(m_folder.path()), 0);
    EXPECT_EQ(kyvtest::read_file(m_folder.path(name)), m_old);
    TerminateProcess(copy.hProcess, 1);
    WaitForSingleObject(copy.hProcess, INFINITE);
    EXPECT_EQ(KYV::remove_abandoned_temporaries(m_folder.path()), 1);
    EXPECT_EQ(GetFileAttributesW(m_folder.path(name).c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(copy.hThread);
    CloseHandle(copy.hProcess);
}

// What only looks like an abandoned temporary stays: a link with its name (to a file or a folder
// elsewhere, made by the system or on the host's side), a second name of another file, one that a
// writer the folder's process ids do not show (another machine, another Wine prefix) holds open,
// one written to lately. Only the old, plain, unheld one goes. Every other file is as old, its
// target too: the age alone never keeps them.
TEST_F(WholeFileWrite, OnlyAPlainTemporaryNothingHoldsAndLongUntouchedIsRemoved) {
    const std::wstring documents = m_folder.folder(L"documents");
    const std::wstring thesis = m_folder.path(L"documents\\thesis.txt");
    m_folder.write(L"documents\\thesis.txt", m_old);
    const std::wstring shared = m_folder.write(L"documents\\shared.txt", m_old);
    const std::wstring saves = m_folder.folder(L"saves");
    const auto in_saves = [&](const wchar_t* name) { return saves + L"\\" + name; };
    // No process has an odd identifier: by their names, all of these are abandoned.
    const std::wstring abandoned = in_saves(L"~kyvsave-00000FF1-0000.tmp");
    const std::wstring fresh = in_saves(L"~kyvsave-00000FF3-0000.tmp");
    const std::wstring held = in_saves(L"~kyvsave-00000FF5-0000.tmp");
    // A writer that lets others do anything, as one that this copy's system does not see behaves.
    const std::wstring heldSharing = in_saves(L"~kyvsave-00000FF9-0000.tmp");
    const std::wstring hardLink = in_saves(L"~kyvsave-00000FF7-0000.tmp");
    for (const std::wstring& path : {abandoned, fresh, held, heldSharing}) {
        std::ofstream(std::filesystem::path(path), std::ios::binary).write("save", 4);
    }
    ASSERT_TRUE(CreateHardLinkW(hardLink.c_str(), shared.c_str(), nullptr));
    struct Link {
        const wchar_t* name;
        const char* target;  // from the link's folder
    };
    const Link hostLinks[] = {{L"~kyvsave-00000FFB-0000.tmp", "../documents/thesis.txt"},
                              {L"~kyvsave-00000FFB-0001.tmp", "../documents"}};
    for (const Link& link : hostLinks)
        ASSERT_TRUE(kyvtest::make_host_symlink(link.target, in_saves(link.name)));
    for (const std::wstring& path : {abandoned, held, heldSharing, hardLink, thesis, shared, documents})
        ASSERT_TRUE(kyvtest::set_written_minutes_ago(path, kLongAgo)) << path.c_str();
    kyvtest::HeldByWriter writer(held);
    ASSERT_TRUE(writer.valid());
    const HANDLE sharingWriter = CreateFileW(heldSharing.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(sharingWriter, INVALID_HANDLE_VALUE);

    EXPECT_EQ(KYV::remove_abandoned_temporaries(saves), 1);
    CloseHandle(sharingWriter);

    EXPECT_EQ(GetFileAttributesW(abandoned.c_str()), INVALID_FILE_ATTRIBUTES);
    for (const std::wstring& path : {fresh, held, heldSharing})
        EXPECT_EQ(kyvtest::read_file(path), (Bytes{'s', 'a', 'v', 'e'})) << path.c_str();
    for (const std::wstring& path : {thesis, shared, hardLink})
        EXPECT_EQ(kyvtest::read_file(path), m_old) << path.c_str();
    for (const Link& link : hostLinks)
        EXPECT_NE(GetFileAttributesW(in_saves(link.name).c_str()), INVALID_FILE_ATTRIBUTES) << link.name;
    EXPECT_NE(GetFileAttributesW(documents.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileErrorCause, SystemCodesInWords) {
    struct Case {
        unsigned long code;
        const wchar_t* cause;
    };
    const Case cases[] = {
        {ERROR_DISK_FULL, L"no space is left on the disk"},
        {ERROR_HANDLE_DISK_FULL, L"no space is left on the disk"},
        {ERROR_SHARING_VIOLATION, L"the file is in use by another program"},
        {ERROR_LOCK_VIOLATION, L"the file is in use by another program"},
        {ERROR_PATH_NOT_FOUND, L"the folder does not exist"},
        {ERROR_WRITE_PROTECT, L"the disk is write-protected"},
        {ERROR_FILENAME_EXCED_RANGE, L"the path is too long"},
        {ERROR_ACCESS_DENIED, L"access is denied"},  // nothing about the file tells why
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::file_error_cause(c.code, L"C:\\nowhere\\x"), c.cause) << c.code;
    // A code with no words of ours has the system's, and never an empty text.
    EXPECT_FALSE(KYV::file_error_cause(ERROR_NOT_SUPPORTED, L"x").empty());
    EXPECT_EQ(KYV::file_error_text(L"Write operation returned an error", L"C:\\a b\\c.bmp", ERROR_DISK_FULL),
              L"Write operation returned an error (\"C:\\a b\\c.bmp\": no space is left on the disk)");
}

TEST_F(WholeFileWrite, ABitmapIsSavedWholeOrNotAtAll) {
    const std::wstring target = m_folder.write(L"frame.bmp", m_old);
    KYV::CBitmap bitmap;
    const Bytes rgb = kyvtest::pattern_bytes(3 * 5 * 4, 7);
    ASSERT_TRUE(bitmap.SetBits(rgb.data(), 5, 4, 0xFF, 0xFF00, 0xFF0000, 0));
    const auto steps =
        kyvtest::check_fault_at_every_step([&] { bitmap.SaveFile(target, 24); }, target, m_old);
    EXPECT_TRUE(kyvtest::has_steps(steps, {FileStep::kWrite, FileStep::kReplace}));
    KYV::CBitmap loaded;
    ASSERT_TRUE(loaded.Load(target.c_str()));
    EXPECT_EQ(loaded.GetWidth(), 5u);
    // The answer without a reason stays: false, and the file as it was.
    const Bytes saved = kyvtest::read_file(target);
    kyvtest::FileFaults faults;
    faults.Arm(1, ERROR_DISK_FULL);
    EXPECT_FALSE(bitmap.Save(target.c_str(), 24));
    EXPECT_EQ(kyvtest::read_file(target), saved);
}

}  // namespace
