// Reading one file three ways: through the read-ahead stream (a new one per pass, and one kept
// for every pass) and through the plain file stream in 64 KiB pieces, and in one read.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"

namespace {

constexpr unsigned long long kFileSize = 64ull << 20;
constexpr unsigned long long kPiece = 64ull << 10;
constexpr unsigned long long kReadAhead = 8ull << 20;

// The file the three benchmarks read, made once and removed at exit.
class BenchFile {
public:
    BenchFile() {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"kyv_bytestream_bench_" + std::to_wstring(GetCurrentProcessId()) +
                 L".bin";
        std::vector<unsigned char> block(kPiece);
        unsigned state = 12345;
        KYV::FileByteStream out(m_path, KYV::bytestream::mode_write);
        for (unsigned long long done = 0; done < kFileSize; done += kPiece) {
            for (auto& b : block)
                b = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
            out.Write(block.data(), block.size());
        }
        out.Close();
    }
    ~BenchFile() { DeleteFileW(m_path.c_str()); }
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

const std::wstring& bench_path() {
    static BenchFile file;
    return file.path();
}

void read_in_pieces(benchmark::State& state, KYV::IByteStream& stream, std::vector<unsigned char>& buffer) {
    stream.SetPosition(0ull);
    unsigned long long total = 0;
    while (total < kFileSize) total += stream.Read(buffer.data(), kPiece);
    benchmark::DoNotOptimize(buffer.data());
    if (total != kFileSize) state.SkipWithError("short read");
}

void BM_BufferedRead(benchmark::State& state) {
    const std::wstring& path = bench_path();
    std::vector<unsigned char> buffer(kPiece);
    for (auto _ : state) {
        // A fresh stream each pass, as the player opens each file.
        KYV::BufferedByteStream stream(new KYV::FileByteStream(path, KYV::bytestream::mode_read), kReadAhead);
        read_in_pieces(state, stream, buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_BufferedRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// One stream for every pass, going back to the start each time: the player reads a whole file
// through the one stream it opened, so this leaves out the filler thread's start and end (about
// 2.5 ms of wall time here) that BM_BufferedRead pays on every pass.
void BM_BufferedReadOneStream(benchmark::State& state) {
    const std::wstring& path = bench_path();
    std::vector<unsigned char> buffer(kPiece);
    KYV::BufferedByteStream stream(new KYV::FileByteStream(path, KYV::bytestream::mode_read), kReadAhead);
    for (auto _ : state) read_in_pieces(state, stream, buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_BufferedReadOneStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileRead(benchmark::State& state) {
    const std::wstring& path = bench_path();
    std::vector<unsigned char> buffer(kPiece);
    for (auto _ : state) {
        KYV::FileByteStream stream(path, KYV::bytestream::mode_read);
        read_in_pieces(state, stream, buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeRead(benchmark::State& state) {
    const std::wstring& path = bench_path();
    std::vector<unsigned char> buffer(kFileSize);
    for (auto _ : state) {
        KYV::FileByteStream stream(path, KYV::bytestream::mode_read);
        if (stream.Read(buffer.data(), kFileSize) != kFileSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_WholeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
