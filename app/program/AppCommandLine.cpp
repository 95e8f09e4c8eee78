/*
 * Strips the outer quotes from a command line to get its path; text without a leading quote passes
 * unchanged.
 */
#include "app/program/AppCommandLine.h"

namespace KYV::shell {

KYV::string CommandLinePath(const KYV::string& commandLine) {
    KYV::string path = commandLine;
    if (!path.empty() && path.front() == L'"') {
        path.erase(0, 1);
        if (!path.empty() && path.back() == L'"') path.pop_back();
    }
    return path;
}

}  // namespace KYV::shell
