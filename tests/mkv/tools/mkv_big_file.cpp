// Writes a large Matroska file through the library's writer (a video, an audio and a subtitle
// track; see support/mkv_generated_file.h) and prints its size, frame and cluster counts as JSON:
//     mkv_big_file FILE MEBIBYTES

#include <cstdio>
#include <string>

#include "common/kyv_error.h"
#include "support/mkv_generated_file.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkv_big_file FILE MEBIBYTES\n");
        return 2;
    }
    try {
        mkvtest::GeneratedFile made = mkvtest::WriteGeneratedFile(argv[1], std::stoull(argv[2]) << 20);
        std::printf("{\"bytes\": %llu, \"frames\": %llu, \"clusters\": %llu}\n", made.bytes, made.frames,
                    made.clusters);
    } catch (const KYV::exception& e) {
        std::fwprintf(stderr, L"%ls\n", e.describe().c_str());
        return 1;
    }
    return 0;
}
