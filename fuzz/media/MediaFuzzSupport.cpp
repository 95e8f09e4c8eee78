/*
 * Feeds input bytes to the media readers as memory streams or scratch files, and drives sample
 * readers through reading and repositioning. Exercise runs each step through Drain under its own
 * guard, so one failing step does not stop the next. The scratch folder is a static built on first
 * use, named after the process id to keep parallel processes out of each other's files.
 */
#include "fuzz/media/MediaFuzzSupport.h"

#include "media/VelomaCodecPrivateData.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace KYV::fuzzsupport {

void Finding(std::source_location where) {
    std::fprintf(stderr, "rule broken at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
    // Flushed here because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

ReadOnlyMemoryByteStream* NewStream(const unsigned char* data, size_t size, bool partialReads) {
    auto* stream = new ReadOnlyMemoryByteStream(std::vector<unsigned char>(data, data + size));
    stream->SetPartialReadPolicy(partialReads);
    return stream;
}

void Drain(IMediaStreamReader& reader, size_t maxSamples) {
    for (size_t n = 0; n < maxSamples; ++n) {
        IMediaSample* sample = reader.GetNextSample();
        if (sample == nullptr) return;
        // One byte in 4096 is read, so 10000 bytes touch offsets 0, 4096 and 8192; the volatile
        // sink keeps the compiler from dropping the reads.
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
    // A duration of 10 gives the positions 5, 41 and 0; the added 1 keeps the second past the end
    // when the duration is 0.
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
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small; both
    // fall back to the current folder.
    const string base = length == 0 || length > MAX_PATH ? string(L".\\") : string(temp, length);
    for (;;) {
        m_path = base + L"kyv_fuzz_" + static_cast<int>(GetCurrentProcessId()) + L"_" +
                 static_cast<int>(counter++);
        if (CreateDirectoryW(m_path.c_str(), nullptr)) return;
        // A name already taken, as by a folder left from an earlier process with the same id,
        // moves the counter on.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;  // files then fail to open: the target sees that
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(static_cast<const std::wstring&>(m_path)), ignored);
}

string ScratchFolder::Write(const string& name, const unsigned char* data, size_t size) const {
    const string path = Path(name);
    // Mode wb empties an existing file, so a shorter input keeps no tail of the one before; the
    // path is returned even if the open fails.
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        if (size != 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

void ScratchFolder::Remove(const string& name) const { DeleteFileW(Path(name).c_str()); }

std::vector<unsigned char> ReadFileBytes(const string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        unsigned char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) != 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

std::vector<std::vector<unsigned char>> MatroskaCodecDataSeeds() {
    std::vector<unsigned char> version2;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(version2, 24, 16, 4, 1, 2, 1, 1,
                                                                              1, 0, 0);
    std::vector<unsigned char> bitmap(40, 0);
    bitmap[0] = 81;
    bitmap[16] = 'K', bitmap[17] = 'Y', bitmap[18] = 'V', bitmap[19] = '2';
    bitmap.insert(bitmap.end(), version2.begin(), version2.end());
    const std::vector<unsigned char> avc = {1, 0x64, 0,    0x1F, 0xFF, 0xE2, 0, 4,    0x67, 1, 2, 3,
                                            0, 2,    0x67, 9,    2,    0,    2, 0x68, 1,    0, 1, 0x68};
    const std::vector<unsigned char> frame = {0, 0, 0, 5, 0x65, 1, 2, 3, 4, 0, 0, 0, 2, 0x41, 9, 0, 0, 0, 0};
    // Byte 0 picks the codec (1 % 5 is A_PCM/FLOAT/IEEE), then four 8-byte figures fill offsets 1
    // to 32. These offsets must match the ones FuzzMatroskaCodecData copies from.
    std::vector<unsigned char> audio = {1};
    const double frequency = 44100.0;
    const unsigned long long channels = 2, bitDepth = 16, duration = 21333333;
    audio.resize(33);
    std::memcpy(audio.data() + 1, &frequency, 8);
    std::memcpy(audio.data() + 9, &channels, 8);
    std::memcpy(audio.data() + 17, &bitDepth, 8);
    std::memcpy(audio.data() + 25, &duration, 8);
    audio.insert(audio.end(), {0x12, 0x10});
    return {bitmap, avc, frame, audio};
}

}  // namespace KYV::fuzzsupport
