// Changes the default zoom of a file's fractal stream in place, the way the shell does: reads the
// stream of that index, sets the record's default zoom, writes the record back. Prints the new
// record's bytes in hex; a refusal or error is printed to stderr with exit code 1.
//
// Usage: codec_private_rewrite FILE INDEX DEFAULT_ZOOM
#include <cstdio>
#include <cwchar>
#include <memory>

#include "common/kyv_error.h"
#include "media/CodecPrivateDataRewrite.h"
#include "tests/media/support/ToolArguments.h"

using namespace KYV;

int wmain(int argc, wchar_t** argv) {
    if (!mediatest::GivenArguments(argc, 3, "codec_private_rewrite FILE INDEX DEFAULT_ZOOM")) return 2;
    const string path = argv[1];
    const int index = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const unsigned zoom = static_cast<unsigned>(std::wcstoul(argv[3], nullptr, 10));
    try {
        std::unique_ptr<VELOMAVideoMediaStream> stream(GetCodecPrivateData(path, index));
        stream->GetVELOMACodecPrivateData()->SetZoomDefaultScale(zoom);
        SetCodecPrivateData(path, index, *stream);
        for (unsigned char byte : stream->GetVELOMACodecPrivateData()->GetCodecPrivateData())
            std::printf("%02x", byte);
        std::printf("\n");
        return 0;
    } catch (const KYV::exception& e) {
        std::fprintf(stderr, "error: %ls\n", e.describe_simple().c_str());
    } catch (const wchar_t* text) {
        std::fprintf(stderr, "refused: %ls\n", text);
    }
    return 1;
}
