// kyv_samplegen: writes a short KYV video of the moving test pattern (a gradient, a bouncing block
// and a frame counter) into a Matroska file, a legacy HWO stream (with an optional WAVE tone) or an
// XML-described image sequence. Development tooling: prints the files it wrote, one per line.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "devkit/media/SampleVideo.h"

using namespace KYV;
using namespace KYV::devkit;

namespace {

const char kUsage[] =
    "usage: kyv_samplegen [options] OUTPUT\n"
    "  OUTPUT             the file to write; its extension picks the container unless --container\n"
    "                     does: .mkv Matroska, .hwo legacy HWO stream, .xml image sequence (the\n"
    "                     frames go beside the header as NAME_NNNN.kyv)\n"
    "  --container C      mkv, hwo or xml\n"
    "  --size WxH         the displayed size (default 640x360)\n"
    "  --coded WxH        the coded size, at least the displayed one; the rows and columns beyond it\n"
    "                     are cropped (default: the displayed size rounded up to the largest block)\n"
    "  --frames N         frames (default 90; 1 makes a still)\n"
    "  --rate N[/D]       frames per second (default 30)\n"
    "  --key-interval K   a key frame every K frames (default 30)\n"
    "  --zoom MAX         zoom levels up to MAX: 1, 2, 4 or 8 (default 2); the largest block is 16/MAX\n"
    "  --start-zoom Z     the zoom level the stream starts at (default 1)\n"
    "  --seed S           the block's start, path and colour and the frame kinds (default 1)\n"
    "  --kinds LETTERS    the frames after each key frame, in turn: P predicted, N predicted without\n"
    "                     a colour-fill code, F type 1 copying blocks, R repeated (default: by seed)\n"
    "  --packing P        lz4, deflate or stored (default lz4); with lz4 a frame of more than one\n"
    "                     LZ4 block (4 MiB coded) is deflated\n"
    "  --tone             HWO: a 440 Hz WAVE tone of the video's length beside it (NAME.wav)\n";

// Thrown by the parsing functions and caught in wmain. An empty text means that help was asked for
// and is no error.
struct UsageError {
    std::string text;
};

// Writes the text as UTF-8 and ends the line. The first call only measures. The length is passed
// explicitly, so no terminator is counted or written, and an empty text prints just the line end.
void Print(FILE* out, const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    std::fwrite(narrow.data(), 1, narrow.size(), out);
    std::fputc('\n', out);
}

// For error messages, whose text is a narrow string: each code unit from 128 up becomes a question
// mark, so a character stored as a surrogate pair gives two.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

// Takes the whole text as one decimal number or throws a UsageError naming the option, so "12a"
// and "0x10" are refused rather than cut short.
unsigned int Number(const std::wstring& text, const char* what) {
    wchar_t* end = nullptr;
    // wcstoul sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
    // The empty text needs its own test because its end pointer also stands on a terminator. The
    // minus sign needs one because wcstoul accepts it and wraps the value to a large positive
    // number.
    if (text.empty() || *end != 0 || errno != 0 || text[0] == L'-' || value > 0xFFFFFFFFul)
        throw UsageError{std::string("not a number for ") + what + ": " + Narrow(text)};
    return static_cast<unsigned int>(value);
}

// Splits at the first separator: "640x360" gives 640 and 360, while "640x360x2" fails because
// Number refuses "360x2". When the second number is optional, a plain "30" gives 30 and 1, which
// is how a rate without a denominator is read.
void Pair(const std::wstring& text, wchar_t separator, const char* what, unsigned int& a, unsigned int& b,
          bool secondOptional) {
    const size_t at = text.find(separator);
    if (at == std::wstring::npos) {
        if (!secondOptional) throw UsageError{std::string("expected two numbers for ") + what};
        a = Number(text, what);
        b = 1;
        return;
    }
    a = Number(text.substr(0, at), what);
    b = Number(text.substr(at + 1), what);
}

SampleContainer ContainerNamed(const std::wstring& name) {
    if (name == L"mkv") return SampleContainer::Matroska;
    if (name == L"hwo") return SampleContainer::Hwo;
    if (name == L"xml") return SampleContainer::XmlSequence;
    throw UsageError{"unknown container " + Narrow(name) + " (mkv, hwo or xml)"};
}

Packing PackingNamed(const std::wstring& name) {
    if (name == L"lz4") return Packing::Lz4Type1;
    if (name == L"deflate") return Packing::Deflate;
    if (name == L"stored") return Packing::Stored;
    throw UsageError{"unknown packing " + Narrow(name) + " (lz4, deflate or stored)"};
}

// There is no letter for a key frame, since the key interval places those. An empty text gives an
// empty list, which leaves the kinds to the random draw.
std::vector<ZerovurFrameKind> KindsNamed(const std::wstring& letters) {
    std::vector<ZerovurFrameKind> kinds;
    for (wchar_t c : letters) {
        switch (c) {
            case L'P':
                kinds.push_back(ZerovurFrameKind::Predicted);
                break;
            case L'N':
                kinds.push_back(ZerovurFrameKind::PredictedNoCode);
                break;
            case L'F':
                kinds.push_back(ZerovurFrameKind::Fresh);
                break;
            case L'R':
                kinds.push_back(ZerovurFrameKind::Repeated);
                break;
            default:
                throw UsageError{"unknown frame kind in " + Narrow(letters) + " (P, N, F or R)"};
        }
    }
    return kinds;
}

// Rounds up to a multiple of step, which must not be 0: 360 with step 16 gives 375 / 16 = 23, so
// 368, while 360 with step 8 stays 360.
unsigned int RoundUp(unsigned int value, unsigned int step) { return (value + step - 1) / step * step; }

// Reads the arguments over the defaults, then settles what depends on several of them: the
// container, the largest block and the coded size. These wait until the loop is done, so options
// may come in any order, and a repeated option takes its last value.
SampleVideoOptions Parse(int argc, wchar_t** argv) {
    SampleVideoOptions options = DefaultSampleVideoOptions();
    ZerovurStreamOptions& s = options.stream;
    // A coded size of 0 stands for "not given" and is filled in after the loop.
    unsigned int displayWidth = s.width, displayHeight = s.height, codedWidth = 0, codedHeight = 0;
    bool containerGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // Advances i past the value, so the loop does not read it again as an option. The next
        // argument is taken whatever it looks like, even when it starts with a dash.
        auto value = [&]() -> std::wstring {
            if (i + 1 >= argc) throw UsageError{Narrow(arg) + " needs a value"};
            return argv[++i];
        };
        if (arg == L"--help" || arg == L"-h") {
            throw UsageError{};
        } else if (arg == L"--container") {
            options.container = ContainerNamed(value());
            containerGiven = true;
        } else if (arg == L"--size") {
            Pair(value(), L'x', "--size", displayWidth, displayHeight, false);
        } else if (arg == L"--coded") {
            Pair(value(), L'x', "--coded", codedWidth, codedHeight, false);
        } else if (arg == L"--frames") {
            s.frameCount = Number(value(), "--frames");
        } else if (arg == L"--rate") {
            unsigned int n = 0, d = 1;
            Pair(value(), L'/', "--rate", n, d, true);
            // Tested before the ratio is built; a 0 can come from either side, as in "0" or
            // "30/0".
            if (n == 0 || d == 0) throw UsageError{"the rate must be positive"};
            s.rate = Ratio<unsigned int>(n, d);
        } else if (arg == L"--key-interval") {
            s.keyFrameInterval = Number(value(), "--key-interval");
        } else if (arg == L"--zoom") {
            s.maxZoom = Number(value(), "--zoom");
        } else if (arg == L"--start-zoom") {
            s.zoom = Number(value(), "--start-zoom");
        } else if (arg == L"--seed") {
            s.seed = Number(value(), "--seed");
        } else if (arg == L"--kinds") {
            s.groupPattern = KindsNamed(value());
        } else if (arg == L"--packing") {
            s.packing = PackingNamed(value());
        } else if (arg == L"--tone") {
            options.tone = true;
        } else if (!arg.empty() && arg[0] == L'-') {
            // Anything else with a leading dash is taken for a mistyped option and not for the
            // output's name.
            throw UsageError{"unknown option " + Narrow(arg)};
        } else if (options.path.empty()) {
            options.path = arg;
        } else {
            throw UsageError{"one output file only"};
        }
    }
    if (options.path.empty()) throw UsageError{"no output file"};
    // An explicit --container wins, and the output may then have any extension.
    if (!containerGiven) {
        if (filename_extension_is(options.path, L"mkv")) {
            options.container = SampleContainer::Matroska;
        } else if (filename_extension_is(options.path, L"hwo")) {
            options.container = SampleContainer::Hwo;
        } else if (filename_extension_is(options.path, L"xml")) {
            options.container = SampleContainer::XmlSequence;
        } else {
            throw UsageError{"the output's extension names no container: give --container"};
        }
    }
    // The test for 0 comes first because the remainder below divides by this value.
    if (s.maxZoom == 0 || s.maxZoom > 16 || (16 % s.maxZoom) != 0)
        throw UsageError{"--zoom takes 1, 2, 4 or 8"};
    // Keeps block width times largest zoom at 16, the most that the stream generator accepts for
    // the test pattern: a maximum of 2 gives blocks of 8, and 4 gives blocks of 4.
    s.blockWidth = 16 / s.maxZoom;
    if (displayWidth == 0 || displayHeight == 0) throw UsageError{"the size must not be 0"};
    // Needs the block width from above. A displayed height of 360 stays 360 with blocks of 8 but
    // is coded as 368 with blocks of 16, and the 8 extra rows are cropped.
    s.width = codedWidth != 0 ? codedWidth : RoundUp(displayWidth, s.blockWidth);
    s.height = codedHeight != 0 ? codedHeight : RoundUp(displayHeight, s.blockWidth);
    s.displayWidth = displayWidth;
    s.displayHeight = displayHeight;
    // The remaining limits are checked there before anything is written; an empty text means there
    // is no problem.
    const std::string problem = SampleVideoOptionsProblem(options);
    if (!problem.empty()) throw UsageError{problem};
    return options;
}

}  // namespace

// Returns 0 on success or after help, 2 for a usage error and 1 when writing fails, so a calling
// script can tell them apart.
int wmain(int argc, wchar_t** argv) {
    SampleVideoOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& e) {
        if (!e.text.empty()) std::fprintf(stderr, "kyv_samplegen: %s\n", e.text.c_str());
        // Help that was asked for goes to standard output; after an error the same text goes to
        // standard error, away from the list of files.
        std::fputs(kUsage, e.text.empty() ? stdout : stderr);
        return e.text.empty() ? 0 : 2;
    }
    try {
        // The names are printed once WriteSampleVideo has returned, so a run that fails inside it
        // lists no files.
        for (const string& path : WriteSampleVideo(options)) Print(stdout, path);
        return 0;
    } catch (const KYV::exception& e) {
        // This description is wide text and has to go through Print, unlike the narrow what()
        // below.
        std::fputs("kyv_samplegen: ", stderr);
        Print(stderr, e.describe_simple());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyv_samplegen: %s\n", e.what());
    }
    return 1;
}
