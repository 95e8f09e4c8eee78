// Writes one crafted Matroska file of a shape (support/mkv_crafted_shapes.h) at a count, or lists
// the shapes with how each is read (interleaved or track by track):
//     mkv_shapes SHAPE COUNT FILE
//     mkv_shapes list

#include <cstdio>
#include <string>

#include "support/mkv_crafted_shapes.h"

int wmain(int argc, wchar_t** argv) {
    using namespace mkvtest::shapes;
    if (argc == 2 && std::wstring(argv[1]) == L"list") {
        for (const Shape& shape : Shapes())
            std::printf("%s %s\n", shape.name.c_str(), shape.interleaved ? "interleaved" : "tracks");
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkv_shapes SHAPE COUNT FILE | mkv_shapes list\n");
        return 2;
    }
    const std::wstring wide = argv[1];
    const Shape* shape = FindShape(std::string(wide.begin(), wide.end()));
    if (shape == nullptr) {
        std::fprintf(stderr, "no such shape\n");
        return 2;
    }
    const mkvtest::Bytes bytes = Build(*shape, std::stoull(argv[2]));
    FILE* out = _wfopen(argv[3], L"wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::fprintf(stderr, "cannot write the file\n");
        return 1;
    }
    std::fclose(out);
    std::printf("{\"bytes\": %llu}\n", static_cast<unsigned long long>(bytes.size()));
    return 0;
}
