/*
 * Lets a caller tell decoder failures apart by type or by number. Every concrete class derives
 * directly from decoder_exception, so one handler for that base, taken by reference, receives them
 * all, while Code() gives the negative result code. The constructors are defined in the source
 * file, where the category texts are added.
 */
#pragma once
// Exceptions of the decoder object: one class per failure code of the
// procedural decoder, each under KYV::decoder_exception.
#include "common/kyv_error.h"

namespace KYV {

// Its category text is empty, so its messages carry ": " between the
// subclass's category and the throw site's text.
class decoder_exception : public exception {
public:
    decoder_exception(const wchar_t* message, const wchar_t* file, int line, const char* function);
};

// Declares a class with its constructor and a fixed Code(). Each use needs a matching constructor
// definition in the source file, or throwing the class fails to link.
#define KYV_DECODER_EXCEPTION_CLASS(Name, ResultCode)                                      \
    class Name : public decoder_exception {                                                \
    public:                                                                                \
        Name(const wchar_t* message, const wchar_t* file, int line, const char* function); \
        virtual int Code() const { return ResultCode; }                                    \
    }

KYV_DECODER_EXCEPTION_CLASS(decoder_memory_exception, -1);
KYV_DECODER_EXCEPTION_CLASS(decoder_max_blockwidth_exception, -2);
KYV_DECODER_EXCEPTION_CLASS(decoder_stubcall_exception, -3);
KYV_DECODER_EXCEPTION_CLASS(decoder_decoding_context_exception, -4);
KYV_DECODER_EXCEPTION_CLASS(decoder_critical_exception, -5);
KYV_DECODER_EXCEPTION_CLASS(decoder_incorrect_frametype_exception, -6);
KYV_DECODER_EXCEPTION_CLASS(decoder_continuable_minor_exception, -7);
KYV_DECODER_EXCEPTION_CLASS(decoder_invalid_huffman_codelength_exception, -8);
KYV_DECODER_EXCEPTION_CLASS(decoder_no_decoder_info_exception, -9);
KYV_DECODER_EXCEPTION_CLASS(decoder_unsupported_color_depth_exception, -10);
KYV_DECODER_EXCEPTION_CLASS(decoder_small_frame_buffer_exception, -11);
// The run skips -12, which belongs to the class written out below.
KYV_DECODER_EXCEPTION_CLASS(decoder_concurrency_exception, -13);

#undef KYV_DECODER_EXCEPTION_CLASS

// Written by hand because it also overrides what(), which the macro does not offer.
class decoder_invalid_frame_buffer_exception : public decoder_exception {
public:
    decoder_invalid_frame_buffer_exception(const wchar_t* message, const wchar_t* file, int line,
                                           const char* function);
    virtual int Code() const { return -12; }
    // A fixed literal, without the category's number or the throw site's message.
    virtual const char* what() const { return "Invalid user-allocated frame buffers"; }
};

}  // namespace KYV
