// Files that the player windows save the current frame into: a 24-bit BMP of a picture, and a
// copy of the open file that never lands on the open file itself, whatever name it is reached by.
// Each is written at exactly the path it is given: the save dialog decided it, extension included.
#pragma once

#include "common/dibsection.h"
#include "common/kyv_string.h"

namespace KYV {

// Writes the picture as a 24-bit BMP file, whole or not at all (common/kyv_whole_file.h).
void save_picture_as_bmp(const dibsection& picture, const string& path);

// Whether both paths name one file: the same volume serial number and file index, read from
// handles opened on both. False when either cannot be opened.
bool same_file(const string& a, const string& b);

// Throws data_exception "can't overwrite currently open file" when target names the open file,
// by the same text in another letter case or by any other name (same_file); a frame saved never
// replaces the file it was taken from.
void refuse_open_file(const string& target, const string& open);

// Copies source to destination, whole or not at all (common/kyv_whole_file.h). An existing
// destination is first compared with the source by volume serial number and file index; when both
// are one file (a relative path, another letter case, a short name, "..", a "\\?\" prefix, a link)
// it throws data_exception "can't overwrite currently open file" and nothing is written. A source
// that cannot be read throws cant_copy_file naming it and the cause.
void copy_file_unless_same(const string& source, const string& destination);

}  // namespace KYV
