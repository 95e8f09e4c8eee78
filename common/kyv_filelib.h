// Free functions for paths, files and folders, and the scoped owner of a run-time file.
#pragma once

#include <cstddef>
#include <cstdio>

#include "common/kyv_string.h"

namespace KYV {

class IByteStream;
class ByteStream;

extern const wchar_t* const kPathSep;   // the separator the library puts in
extern const wchar_t* const kDblQuote;  // a one-character text

// Owns one run-time file; null while closed.
class file_handle {
public:
    explicit file_handle(FILE* file = nullptr) : m_file(file) {}
    ~file_handle() { close(); }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;

    void init(FILE* file) { m_file = file; }  // replaces without closing
    bool exists() const { return m_file != nullptr; }
    operator FILE*() const { return m_file; }
    // Returns the result of fclose (0 when nothing was open).
    int close();

private:
    FILE* m_file;
};

// Path texts; both "\" and "/" separate folders.
int filename_extension_position(const wchar_t* path);
int filename_extension_position(const string& path);
// Replaces the extension in a buffer of bufferSize characters (terminator included).
wchar_t* set_filename_extension(wchar_t* buffer, size_t bufferSize, const wchar_t* extension);
// Extension without its dot; an empty one removes the extension.
string& set_filename_extension(string& path, const string& extension);
bool contains_wildcard(const string& text);
string filename_from_filespec(const string& path);
string parent_of_filespec(const string& path);
string quoted_filename(const string& path);
bool path_has_illegal_characters(const wchar_t* path);
// extensions: a list split at "|", e.g. "kyv|mkv|playlist"; compared ignoring the case of A to Z.
bool filename_extension_is(const wchar_t* path, const wchar_t* extensions);
bool filename_extension_is(const string& path, const string& extensions);

// Folders and existence; none of these throws.
bool file_exists(const wchar_t* path);
bool file_exists(const string& path);
bool folder_exists(const wchar_t* path);
bool folder_exists(const string& path);
string application_folder();
string current_folder();

string relative_pathspec_to_absolute(const string& path);
// Resolves path against base without touching the process's current folder.
string relative_pathspec_to_absolute(const string& path, const string& base);
void create_folder(const string& path);

// Sizes; the position is restored.
unsigned long long file_size(IByteStream& stream);
long long file_size(file_handle& file);

typedef void (*file_copy_progress)(float fraction, void* user);
void file_copy(const wchar_t* source, const wchar_t* destination, file_copy_progress progress, void* user);
void file_copy(const string& source, const string& destination, file_copy_progress progress, void* user);

void rename_file(const string& oldName, const string& newName, bool force);

// A new, unused (and created, empty) file in the temporary folder; extension may be null or empty.
string get_temporary_filespec(const wchar_t* extension);

// Positions the stream just behind the first occurrence of pattern within the next window bytes.
void find(ByteStream& stream, const char* pattern, unsigned long long window, unsigned long long unused);

template <typename T>
void byteswap_array(T* values, unsigned long long count);

template <>
inline void byteswap_array<unsigned short>(unsigned short* values, unsigned long long count) {
    for (unsigned long long i = 0; i < count; ++i)
        values[i] = static_cast<unsigned short>((values[i] << 8) | (values[i] >> 8));
}

}  // namespace KYV
