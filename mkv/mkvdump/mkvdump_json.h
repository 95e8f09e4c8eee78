#pragma once
// The JSON pieces the Matroska dump programs share: numbers (an unknown value as null), reals, a
// failure's text, the flat cue list and a named list of items.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"
#include "mkv/mkvdump/mkvdump_output.h"

namespace mkvdump {

inline std::string Number(unsigned long long v) { return v == MKV::UNKNOWN_VALUE ? "null" : std::to_string(v); }

// Six decimals, as "%.6f" prints them; a finite value without the formatted print, which costs
// hundreds of nanoseconds under Wine (a file of ten thousand tracks prints two a track).
inline std::string Real(double v) {
    char text[400];
    if (std::isfinite(v)) {
        const std::to_chars_result end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
        if (end.ec == std::errc()) return std::string(text, end.ptr);
    }
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// An exception's description as a JSON string.
template <typename Exception>
std::string ErrorText(const Exception& e) {
    return JsonText(e.describe().c_str());
}

// One line per cue point: time, track and cluster position.
template <typename Cues>
void AddCues(Cues* list, std::vector<std::string>& cues) {
    for (unsigned long long i = 0; i < list->CueDataCount(); ++i)
        cues.push_back("{\"time\": " + std::to_string(list->CueData(i).cueTime) +
                       ", \"track\": " + Number(list->CueData(i).cueTrack) +
                       ", \"position\": " + Number(list->CueData(i).cueClusterPosition) + "}");
}

// Appends ",\n"key": [items, one a line]" to out. Room for all of it is made first and the items
// are appended in place: a file of ten thousand tracks gives lists of megabytes, and a string made
// for each item, or growth in steps, cost the dump more than its reading.
inline void List(std::string& out, const char* key, const std::vector<std::string>& items) {
    size_t size = out.size() + std::char_traits<char>::length(key) + 8;
    for (const std::string& item : items) size += item.size() + 2;
    out.reserve(size);
    out += ",\n\"";
    out += key;
    out += "\": [";
    for (size_t i = 0; i < items.size(); ++i) {
        out += i ? ",\n" : "\n";
        out += items[i];
    }
    out += "]";
}

}  // namespace mkvdump
