/*
 * Builds the message of each decoder exception by putting category text in front of what the throw
 * site supplied. The work is done in constructors, base first: decoder_exception adds its empty
 * category, then the subclass adds its own ahead of that. All but the memory exception come from
 * one macro, as they differ only in name and text.
 */
#include "decoder/DecoderExceptions.h"

namespace KYV {

decoder_exception::decoder_exception(const wchar_t* message, const wchar_t* file, int line,
                                     const char* function)
    : exception(message, file, line, function) {
    prepend("");
}

// The body runs after the base constructor is done, which is what puts Category before the base's
// empty one.
#define KYV_DECODER_EXCEPTION_CTOR(Name, Category)                                          \
    Name::Name(const wchar_t* message, const wchar_t* file, int line, const char* function) \
        : decoder_exception(message, file, line, function) {                                \
        prepend(Category);                                                                  \
    }

decoder_memory_exception::decoder_memory_exception(const wchar_t* message, const wchar_t* file, int line,
                                                   const char* function)
    : decoder_exception(message, file, line, function) {
    // Two categories: the code stands once more in front.
    prepend("Unable to allocate memory, -1");
    // Must come second, since each prepend goes in front of the last.
    prepend("-1");
}

// The number ending each text repeats what Code() returns in the header. Nothing ties the two
// together, so change both.
KYV_DECODER_EXCEPTION_CTOR(decoder_max_blockwidth_exception, "Exceed maximum allowed block width, -2")
KYV_DECODER_EXCEPTION_CTOR(decoder_stubcall_exception, "deprecated or a stubcall, -3")
KYV_DECODER_EXCEPTION_CTOR(decoder_decoding_context_exception, "Invalid decoding context, -4")
KYV_DECODER_EXCEPTION_CTOR(decoder_critical_exception, "Critical, restart please, -5")
KYV_DECODER_EXCEPTION_CTOR(decoder_incorrect_frametype_exception, "Incorrect frame type, -6")
KYV_DECODER_EXCEPTION_CTOR(decoder_continuable_minor_exception, "Minor continuable, -7")
KYV_DECODER_EXCEPTION_CTOR(decoder_invalid_huffman_codelength_exception, "Invalid Huffman codelength, -8")
KYV_DECODER_EXCEPTION_CTOR(decoder_no_decoder_info_exception,
                           "Missing decoder initialization information, -9")
KYV_DECODER_EXCEPTION_CTOR(decoder_unsupported_color_depth_exception, "Unsupported color depth, -10")
KYV_DECODER_EXCEPTION_CTOR(decoder_small_frame_buffer_exception, "Insufficient frame buffer memory, -11")
KYV_DECODER_EXCEPTION_CTOR(decoder_invalid_frame_buffer_exception,
                           "Invalid user-allocated frame buffers, -12")
KYV_DECODER_EXCEPTION_CTOR(decoder_concurrency_exception, "unable to get concurrent lock, -13")

#undef KYV_DECODER_EXCEPTION_CTOR

}  // namespace KYV
