// The steps of writing a file, and the seam through which a test makes any one of them fail as
// the system would. The program installs no hook: every step then goes ahead.
#pragma once

#include "common/kyv_string.h"

namespace KYV {

enum class FileStep { kCreate, kWrite, kFlush, kSeek, kClose, kReplace };

// Answers the system error code a step should fail with, or 0 to let it run.
class IFileFaults {
public:
    virtual ~IFileFaults() = default;
    virtual unsigned long Fail(FileStep step, const string& path) = 0;
};

// Installs a hook (not owned; null removes it) and returns the one it replaces.
IFileFaults* SetFileFaults(IFileFaults* faults);

// The code the installed hook gives the step on path, or 0.
unsigned long file_fault(FileStep step, const string& path);

}  // namespace KYV
