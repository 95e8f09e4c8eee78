/*
 * Defines the exception family and the way its members are thrown. A macro generates the derived
 * classes: the base constructor builds the message first, then the class puts its own category in
 * front, so categories stack up along the inheritance chain. KYV_THROW passes the new object
 * through throw_traced, which logs and traces before it throws. The root doesn't derive from
 * std::exception, so a handler for that type misses the whole family; catch by reference to one of
 * these bases instead.
 */
#pragma once

#include <string>

#include "common/kyv_string.h"

namespace KYV {

// Root of the exception family. The message reads from the most specific category outwards
// to the throw site's own text; the narrow fields keep the throw site's text alone.
class exception {
public:
    // function is read character by character and must not be null.
    exception(const wchar_t* message, const wchar_t* file, int line, const char* function);
    exception(const exception& other) = default;
    exception& operator=(const exception& other) = default;
    virtual ~exception() = default;

    // Does nothing here. An override must accept a null context, because throw_traced passes one.
    virtual void log(int level, const char* context);
    virtual int severity() const;
    // "<file>(<line>), <function>: <message>"; rebuilt at every call, so not for two threads at once.
    virtual const string& describe() const;
    // The message with its categories but without the location.
    virtual const string& describe_simple() const;

    // Both forms put ": " after the text and leave the narrow message as it was.
    void prepend(const wchar_t* text);
    void prepend(const char* text);
    void append(const exception& other);
    exception& operator+=(const exception& other);

    // These pointers lead into the object itself, so they end with the exception; copy the text to
    // keep it beyond the handler.
    const char* narrow_message() const { return m_narrowMessage; }
    const char* narrow_file() const { return m_narrowFile; }
    const char* function() const { return m_function; }
    int line() const { return m_line; }
    const string& location() const { return m_location; }

private:
    // Mutable because describe() is const yet returns a reference to the text it has just rebuilt.
    mutable string m_description;
    string m_message;
    string m_location;
    char m_narrowMessage[1024];
    char m_narrowFile[1024];
    // Longer function names are cut to 127 characters.
    char m_function[128];
    int m_line;
};

// Declares a family member that prepends its category text to the message.
#define KYV_EXCEPTION_CLASS(Name, Base, Category)                                         \
    class Name : public Base {                                                            \
    public:                                                                               \
        Name(const wchar_t* message, const wchar_t* file, int line, const char* function) \
            : Base(message, file, line, function) {                                       \
            prepend(Category);                                                            \
        }                                                                                 \
    }

// Direct children of the root add one category: the text "disk" becomes "I/O error: disk".
KYV_EXCEPTION_CLASS(io_exception, exception, "I/O error");
KYV_EXCEPTION_CLASS(data_exception, exception, "data error");
KYV_EXCEPTION_CLASS(library_exception, exception, "library error");
KYV_EXCEPTION_CLASS(timeout_exception, exception, "timeout occurred");
KYV_EXCEPTION_CLASS(variant_exception, exception, "Variant error");
KYV_EXCEPTION_CLASS(overflow_exception, exception, "overflow");
KYV_EXCEPTION_CLASS(bad_pointer_exception, exception, "the pointer is bad");
KYV_EXCEPTION_CLASS(range_check_exception, exception, "out of range");
KYV_EXCEPTION_CLASS(cant_typecast_exception, exception, "cannot cast or convert object to desired type");
KYV_EXCEPTION_CLASS(media_library_exception, exception, "media library error");
KYV_EXCEPTION_CLASS(out_of_memory_exception, exception, "out of memory");
KYV_EXCEPTION_CLASS(divide_by_zero_exception, exception, "cannot divide by zero");
KYV_EXCEPTION_CLASS(cant_register_window_class, exception, "can't register window class");
KYV_EXCEPTION_CLASS(variable_already_initialized_exception, exception,
                    "variable has already been initialized");
KYV_EXCEPTION_CLASS(cant_create_thread, exception, "can't create thread");

// Two levels add two categories, the base's first: file_not_found with "a.txt" reads "file not
// found: I/O error: a.txt". A handler for io_exception catches these as well.
KYV_EXCEPTION_CLASS(bad_filename, io_exception, "bad filename");
KYV_EXCEPTION_CLASS(file_not_found, io_exception, "file not found");
KYV_EXCEPTION_CLASS(cant_open_file, io_exception, "can't open file");
KYV_EXCEPTION_CLASS(cant_read_file, io_exception, "can't read file");
KYV_EXCEPTION_CLASS(cant_write_file, io_exception, "can't write file");
KYV_EXCEPTION_CLASS(cant_seek_file, io_exception, "can't seek in file");
KYV_EXCEPTION_CLASS(cant_copy_file, io_exception, "can't copy file");
KYV_EXCEPTION_CLASS(cant_get_file_mark, io_exception, "can't get file mark");
KYV_EXCEPTION_CLASS(cant_determine_file_size, io_exception, "can't determine file size");
KYV_EXCEPTION_CLASS(bad_filetype_exception, io_exception, "file type is not what was expected");
// FileByteStream::IsEndOfFile catches this class from its one-byte probe and takes it as the end
// of the file; a short read reported by another class would escape from there.
KYV_EXCEPTION_CLASS(partial_read_exception, io_exception, "full read failed: partial read instead");
KYV_EXCEPTION_CLASS(unexpected_eof_exception, io_exception, "unexpected end of file reached");
// FileByteStream::Read throws this for an error the run time reports, and partial_read_exception
// for a mere short count.
KYV_EXCEPTION_CLASS(cant_read_stream_exception, io_exception, "can't read stream");

KYV_EXCEPTION_CLASS(lib_not_initialized_exception, library_exception, "library is not initialized");

KYV_EXCEPTION_CLASS(variant_null_exception, variant_exception, "variant is null");
KYV_EXCEPTION_CLASS(incorrect_type_request_exception, variant_exception,
                    "type requested does not match type stored");

KYV_EXCEPTION_CLASS(null_pointer_exception, bad_pointer_exception, "the pointer is bad");

KYV_EXCEPTION_CLASS(cant_convert_to_int_exception, cant_typecast_exception,
                    "string cannot be converted to int");

KYV_EXCEPTION_CLASS(video_is_image, media_library_exception,
                    "video is actually a still image (filename not using ZOM extension?)");
KYV_EXCEPTION_CLASS(media_stream_not_found, media_library_exception, "media stream not found");
KYV_EXCEPTION_CLASS(media_sample_not_key_frame, media_library_exception, ": media sample is not a key frame");
KYV_EXCEPTION_CLASS(scaling_ratio_not_supported_exception, media_library_exception,
                    "this scaling ratio is not supported");

// Lets KYV_THROW take a wide C text or any std::wstring (KYV::string included).
inline const wchar_t* exception_text(const wchar_t* text) { return text; }
// The pointer lives only as long as the string. In KYV_THROW a temporary string lasts until the
// whole expression ends, long enough for the constructor to read it.
inline const wchar_t* exception_text(const std::wstring& text) { return text.c_str(); }

// Writes describe() and a line feed to the trace as plain text.
void trace_exception(const exception& ex);

// E must be the object's own class: passing a caught base reference would copy, and so throw, only
// the base part. To pass on a caught exception, use a bare throw.
template <typename E>
[[noreturn]] void throw_traced(E ex) {
    // Logging and tracing come first because nothing after the throw runs.
    ex.log(100, nullptr);
    trace_exception(ex);
    throw ex;
}

}  // namespace KYV

// The throw convention: build, log at level 100, trace the description, throw a copy.
#define KYV_THROW(ClassName, message) \
    ::KYV::throw_traced(ClassName(::KYV::exception_text(message), L"Unknown file", __LINE__, __func__))

// For the few sites that skip logging and tracing.
#define KYV_THROW_NOTRACE(ClassName, message) \
    throw ClassName(::KYV::exception_text(message), L"Unknown file", __LINE__, __func__)
