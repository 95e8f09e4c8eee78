// A file layer that fails on demand, and the check that a save met by a fault at any one of its
// steps leaves its target as it was, no temporary behind, and an error naming the file and cause.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_faults.h"
#include "common/kyv_whole_file.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace kyvtest {

// While it lives, the step of writing numbered by Arm (counted from 1 over every file written)
// fails with the system error code given.
class FileFaults : public KYV::IFileFaults {
public:
    FileFaults() : m_previous(KYV::SetFileFaults(this)) {}
    ~FileFaults() override { KYV::SetFileFaults(m_previous); }
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    void Arm(int step, unsigned long code) {
        m_failAt = step;
        m_code = code;
        m_fired = false;
        m_steps.clear();
    }
    unsigned long Fail(KYV::FileStep step, const KYV::string&) override {
        m_steps.push_back(step);
        if (static_cast<int>(m_steps.size()) != m_failAt) return 0;
        m_fired = true;
        return m_code;
    }
    bool fired() const { return m_fired; }
    const std::vector<KYV::FileStep>& steps() const { return m_steps; }

private:
    KYV::IFileFaults* m_previous;
    int m_failAt = 0;
    unsigned long m_code = 0;
    bool m_fired = false;
    std::vector<KYV::FileStep> m_steps;
};

inline std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

// The names of the whole-file temporaries in folder.
inline std::vector<std::wstring> temporaries_in(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (KYV::is_whole_file_temporary(found.cFileName)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

inline bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// Runs save with a fault at its first step of writing, then at its second, and so on until a run
// meets none. After each failed run: save threw an exception of the family naming target and
// cause, target holds before (or does not exist without it), and no temporary is left beside it.
// Returns the steps of the whole run.
inline std::vector<KYV::FileStep> check_fault_at_every_step(
    const std::function<void()>& save, const std::wstring& target, const std::optional<Bytes>& before,
    unsigned long code = ERROR_DISK_FULL, const std::wstring& cause = L"no space is left on the disk") {
    FileFaults faults;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("fault at step " + std::to_string(step));
        faults.Arm(step, code);
        std::wstring failure;
        try {
            save();
        } catch (const KYV::exception& e) {
            failure = e.describe_simple();
        }
        if (!faults.fired()) {
            EXPECT_EQ(failure, L"") << "a save that met no fault failed";
            EXPECT_TRUE(temporaries_in(folder_of(target)).empty());
            return faults.steps();
        }
        EXPECT_TRUE(contains(failure, L"\"" + target + L"\": " + cause)) << "the error: " << failure.c_str();
        if (before)
            EXPECT_EQ(read_file(target), *before);
        else
            EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(temporaries_in(folder_of(target)).empty());
        if (step > 1000) {
            ADD_FAILURE() << "the save never ends";
            return faults.steps();
        }
    }
}

// Whether every kind of step given is among steps.
inline bool has_steps(const std::vector<KYV::FileStep>& steps, std::initializer_list<KYV::FileStep> kinds) {
    for (KYV::FileStep kind : kinds) {
        bool found = false;
        for (KYV::FileStep step : steps) found = found || step == kind;
        if (!found) return false;
    }
    return true;
}

}  // namespace kyvtest
