// Runs our SRT reader and writer for the peer check: "save PATH" writes a fixed list of subtitles
// and prints it, "dump PATH" loads a file and prints its items. Items are printed one per line as
// JSON objects with the times in milliseconds and the text in ASCII with \u escapes.
#include <cstdio>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "media/VideoSubtitle.h"
#include "tests/media/support/ToolArguments.h"

namespace {

KYV::Time at(int hours, int minutes, int seconds, int milliseconds) {
    return KYV::Time(0, hours, minutes, seconds, milliseconds, 0);
}

std::string json_text(const KYV::string& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != L'"' && c != L'\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}

void print(const KYV::Subtitles& list) {
    for (int i = 0; i < list.Count(); ++i) {
        const KYV::VideoSubtitle& item = list.GetConst(i);
        std::printf("{\"start\": %llu, \"end\": %llu, \"text\": %s}\n",
                    static_cast<unsigned long long>(item.GetStartTime().TotalNanoseconds() / 1000000),
                    static_cast<unsigned long long>(item.GetEndTime().TotalNanoseconds() / 1000000),
                    json_text(item.GetText()).c_str());
    }
}

// Every line starts with an ASCII character: ffmpeg 5.1 refuses a line of a UTF-16 file that starts
// with any other character.
KYV::Subtitles fixed_list() {
    KYV::Subtitles list;
    list.Add(KYV::VideoSubtitle(L"Hello, world.", at(0, 0, 0, 0), at(0, 0, 1, 500)));
    list.Add(KYV::VideoSubtitle(L"Caf\u00e9 cr\u00e8me \u2013 20 \u20ac", at(0, 0, 1, 500), at(0, 0, 4, 1)));
    list.Add(KYV::VideoSubtitle(L"Two lines:\nthe second one", at(0, 1, 2, 3), at(0, 1, 5, 999)));
    list.Add(KYV::VideoSubtitle(L"Title: \u65e5\u672c\u8a9e \U0001F3AC", at(1, 2, 3, 4), at(1, 2, 3, 5)));
    list.Add(KYV::VideoSubtitle(L"Almost a day", at(23, 59, 58, 0), at(23, 59, 59, 999)));
    return list;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (!mediatest::GivenArguments(argc, 2, "srt_peer_tool save|dump PATH")) return 2;
    const std::wstring command = argv[1];
    try {
        if (command == L"save") {
            KYV::Subtitles list = fixed_list();
            list.SaveSRT(argv[2]);
            print(list);
            return 0;
        }
        if (command == L"dump") {
            KYV::Subtitles list;
            list.LoadSRT(argv[2]);
            print(list);
            return 0;
        }
    } catch (const KYV::exception& e) {
        std::fprintf(stderr, "%ls\n", e.describe().c_str());
        return 1;
    }
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
