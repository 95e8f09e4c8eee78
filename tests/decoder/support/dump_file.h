#pragma once
// Test-only: a post-mortem file of its own in the temporary folder, named
// after the process so parallel test processes never share one, removed
// when the object goes.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decoder/InitDec.h"

namespace KYV::test {

class ScratchDumpFile {
public:
    explicit ScratchDumpFile(const char* tag) {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%skyv_%s_%lu.dmp.txt", dir, tag, GetCurrentProcessId());
        m_path = name;
        std::remove(m_path.c_str());
    }
    ~ScratchDumpFile() { std::remove(m_path.c_str()); }
    ScratchDumpFile(const ScratchDumpFile&) = delete;
    ScratchDumpFile& operator=(const ScratchDumpFile&) = delete;

    const std::string& Path() const { return m_path; }
    void AttachTo(KYVDecodingContext* ctx) const {
        std::snprintf(ctx->dumpFileName, sizeof ctx->dumpFileName, "%s", m_path.c_str());
    }
    std::string Text() const {
        std::ifstream in(m_path);  // text mode, as the dumps are written
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string m_path;
};

}  // namespace KYV::test
