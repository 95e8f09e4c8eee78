// The one place where result codes of the procedural decoder become
// exceptions.
#include "decoder/BinaryDecoder.h"

namespace KYV {
namespace {

// E alone selects the exception class, since every case passes the same kind of arguments. Because
// this never returns, the cases of the switch below need no break: control cannot run on from one
// code into the next.
template <typename E>
[[noreturn]] void raise(const wchar_t* text, int line) {
    // The line number reported is the literal each case passes in, not a position in this source,
    // so moving code about here leaves the reported numbers as they are.
    throw_traced(E(text, L"Unknown file", line, "ThrowException"));
}

}  // namespace

// A code outside -1 to -13, zero and positive values included, comes back to the caller, which
// must therefore not take a call as the end of its path. For example, -7 throws
// decoder_continuable_minor_exception, while 0 or -14 reaches the default and returns.
void BinaryDecoder::ThrowException(short code) const {
    switch (code) {
        case -1:
            raise<decoder_memory_exception>(L"memory allocation exception", 1130);
        case -2:
            raise<decoder_max_blockwidth_exception>(L"max blockwidth exception", 1133);
        case -3:
            raise<decoder_stubcall_exception>(L"stubcall exception", 1135);
        case -4:
            raise<decoder_decoding_context_exception>(L"decoding context exception", 1137);
        case -5:
            raise<decoder_critical_exception>(L"critical exception", 1139);
        case -6:
            raise<decoder_incorrect_frametype_exception>(L"incorrect frametype exception", 1141);
        case -7:
            raise<decoder_continuable_minor_exception>(L"minor continuable exception", 1143);
        case -8:
            raise<decoder_invalid_huffman_codelength_exception>(L"invalid huffman codelength exception",
                                                                1145);
        case -9:
            raise<decoder_no_decoder_info_exception>(L"no decoder info exception", 1147);
        case -10:
            raise<decoder_unsupported_color_depth_exception>(L"unsupported color depth exception", 1149);
        case -11:
            raise<decoder_small_frame_buffer_exception>(L"small frame buffer exception", 1151);
        case -12:
            raise<decoder_invalid_frame_buffer_exception>(L"invalid frame buffer exception", 1153);
        case -13:
            raise<decoder_concurrency_exception>(L"Concurrency exception", 1155);
        default:
            return;
    }
}

}  // namespace KYV
