/*
 * Runs media readers over arbitrary bytes and supplies what that takes: in-memory streams and a
 * scratch folder for input that must be a real file. Exercise drains a reader, then repositions
 * and drains it again. The folder is made on first use and removed with its contents at program
 * exit.
 */
#include "media/MediaFuzzSupport.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace KYV::fuzzsupport {

ReadOnlyMemoryByteStream* NewStream(const unsigned char* data, size_t size, bool partialReads) {
    auto* stream = new ReadOnlyMemoryByteStream(std::vector<unsigned char>(data, data + size));
    stream->SetPartialReadPolicy(partialReads);
    return stream;
}

void Drain(IMediaStreamReader& reader, size_t maxSamples) {
    for (size_t n = 0; n < maxSamples; ++n) {
        IMediaSample* sample = reader.GetNextSample();
        if (sample == nullptr) return;
        // One byte in every 4096 is touched: 10000 bytes are read at 0, 4096 and 8192. volatile
        // keeps these reads from being optimized away.
        volatile unsigned char sink = 0;
        const unsigned char* bytes = sample->GetData();
        for (unsigned int i = 0; bytes != nullptr && i < sample->GetDataSize(); i += 4096)
            sink = sink ^ bytes[i];
        delete sample;
    }
}

Time Seconds(double seconds) {
    Time time;
    time.SetTotalSeconds(seconds);
    return time;
}

void Exercise(IMediaStreamReader& reader, double durationSeconds, size_t maxSamples) {
    SwallowFailures([&] { Drain(reader, maxSamples); });
    // A duration of 10 gives 5, 41 and 0 seconds: the middle, past the end, back to the start. The
    // added second keeps the far position above 0 when the duration is 0.
    for (double at : {durationSeconds / 2, durationSeconds * 4 + 1, 0.0}) {
        SwallowFailures([&] {
            reader.SetPosition(Seconds(at));
            Drain(reader, maxSamples);
        });
    }
}

ScratchFolder& ScratchFolder::Get() {
    static ScratchFolder folder;
    return folder;
}

ScratchFolder::ScratchFolder() {
    unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    const string base = length == 0 || length > MAX_PATH ? string(L".\\") : string(temp, length);
    // Counts up past names already taken: for process 1234, kyv_fuzz_1234_0, then kyv_fuzz_1234_1.
    for (;;) {
        m_path = base + L"kyv_fuzz_" + static_cast<int>(GetCurrentProcessId()) + L"_" +
                 static_cast<int>(counter++);
        if (CreateDirectoryW(m_path.c_str(), nullptr)) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;  // files then fail to open: the target sees that
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(static_cast<const std::wstring&>(m_path)), ignored);
}

// Returns the path even when the file could not be opened, so the caller meets that failure when
// it opens the path.
string ScratchFolder::Write(const string& name, const unsigned char* data, size_t size) const {
    const string path = Path(name);
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        if (size != 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

void ScratchFolder::Remove(const string& name) const { DeleteFileW(Path(name).c_str()); }

}  // namespace KYV::fuzzsupport
