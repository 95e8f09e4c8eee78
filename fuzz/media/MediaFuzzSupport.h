// Helpers shared by the media fuzz targets: swallowing the expected failures, reading a stream
// every way the player does, and a scratch folder for the targets that need files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_string.h"
#include "media/MediaContainer.h"
#include "media/ReadOnlyMemoryByteStream.h"

namespace KYV::fuzzsupport {

inline constexpr bool kPartialReadPolicies[] = {false, true};

template <typename Run>
void SwallowFamily(Run run) {
    try {
        run();
    } catch (const exception&) {
    }
}

// The family and the bare texts some layers throw (a bad number's text, a formatting overflow).
template <typename Run>
void SwallowFailures(Run run) {
    try {
        run();
    } catch (const exception&) {
    } catch (const string&) {
    } catch (const char*) {
    }
}

// A broken rule of a target: names the check's place on the error output and ends the worker, so
// the driver keeps the input as a finding.
[[noreturn]] void Finding(std::source_location where = std::source_location::current());

ReadOnlyMemoryByteStream* NewStream(const unsigned char* data, size_t size, bool partialReads);

// Reads at most maxSamples samples, touching the bytes each claims to hold.
void Drain(IMediaStreamReader& reader, size_t maxSamples = SIZE_MAX);

Time Seconds(double seconds);

// Reads a stream, then positions it at its middle, past its end and at its start, reading after
// each; failures of the family (and bare texts) are swallowed.
void Exercise(IMediaStreamReader& reader, double durationSeconds, size_t maxSamples = SIZE_MAX);

// A folder of the process under the temporary folder, made on first use and removed with its
// files at exit. Creating a folder per input costs more than the target's work under Wine, so
// the targets reuse it and overwrite their files: they are not re-entrant.
class ScratchFolder {
public:
    static ScratchFolder& Get();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    string Path(const string& name) const { return m_path + L"\\" + name; }
    // Writes the bytes as the named file and returns its path.
    string Write(const string& name, const unsigned char* data, size_t size) const;
    void Remove(const string& name) const;

private:
    ScratchFolder();

    string m_path;
};

// The bytes of a file (of the scratch folder or any other); none when it cannot be opened.
std::vector<unsigned char> ReadFileBytes(const string& path);

// Seeds of the codec private data target: a bitmap header with a fractal record, an AVC
// configuration record, a frame of length-prefixed H.264 units, and audio figures (codec choice,
// frequency, channels, bit depth, default duration) followed by a codec record.
std::vector<std::vector<unsigned char>> MatroskaCodecDataSeeds();

}  // namespace KYV::fuzzsupport
