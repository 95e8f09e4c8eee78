// Helpers of the subtitle tests: items from milliseconds, SRT files in each encoding, and the list
// seen as plain values.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "media/VideoSubtitle.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace kyvtest {

inline KYV::Time ms(long long milliseconds) {
    KYV::Time t;
    t.SetTotalMilliseconds(static_cast<double>(milliseconds));
    return t;
}

inline KYV::VideoSubtitle item(const std::wstring& text, long long startMs, long long endMs) {
    return KYV::VideoSubtitle(text, ms(startMs), ms(endMs));
}

// (text, start ms, end ms)
using Entry = std::tuple<std::wstring, long long, long long>;

inline std::vector<Entry> entries(const KYV::Subtitles& list) {
    std::vector<Entry> out;
    for (int i = 0; i < list.Count(); ++i) {
        const KYV::VideoSubtitle& s = list.GetConst(i);
        out.emplace_back(s.GetText(), static_cast<long long>(s.GetStartTime().TotalNanoseconds() / 1000000),
                         static_cast<long long>(s.GetEndTime().TotalNanoseconds() / 1000000));
    }
    return out;
}

inline Bytes utf8(const std::string& text) { return Bytes(text.begin(), text.end()); }

// How a test hands the reader an SRT file's bytes: as a file of a scratch folder, or as a stream
// that names itself like that file, delivering all it is asked for or a few bytes a read.
enum class SrtSource { kFile, kStream, kStreamInPieces };
inline constexpr SrtSource kSrtSources[] = {SrtSource::kFile, SrtSource::kStream, SrtSource::kStreamInPieces};

inline const char* source_name(SrtSource source) {
    return source == SrtSource::kFile ? "file" : source == SrtSource::kStream ? "stream" : "stream in pieces";
}

// Loads the bytes into the list as the named file of the folder would be loaded.
inline void load_srt(KYV::Subtitles& list, SrtSource source, const TempFolder& folder,
                     const std::wstring& name, const Bytes& bytes) {
    if (source == SrtSource::kFile) {
        list.LoadSRT(folder.write(name, bytes));
        return;
    }
    NamedMemoryStream stream(bytes, folder.path(name), source == SrtSource::kStreamInPieces ? 5 : 0);
    list.LoadSRT(stream);
}

inline Bytes utf16(const std::wstring& text, bool bigEndian) {
    Bytes out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (wchar_t c : text) {
        unsigned char high = static_cast<unsigned char>(c >> 8), low = static_cast<unsigned char>(c & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

}  // namespace kyvtest
