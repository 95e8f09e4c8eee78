// Reading a file's fractal codec private data and writing a changed record back into the same
// file, in place: the file keeps its length and layout, only the record's bytes (Matroska) or five
// words of the legacy header change. Used by the shell's commands that change a file's zoom
// settings while the player has the file closed.
//
// Failures that the shell shows as they are: the bare wide texts "video stream not found",
// "unsupported file format" and "cannot update file header", and the exception family.
#pragma once

#include <functional>

#include "common/kyv_bytestream.h"
#include "common/kyv_string.h"
#include "media/VideoMediaStream.h"

namespace KYV {

// A copy of the file's fractal stream of that index (counted among the fractal streams only), read
// through the container factory; the caller deletes it. The file is closed before the return.
VELOMAVideoMediaStream* GetCodecPrivateData(const string& path, int index);

// Writes the stream's record into the file at its fractal stream of that index: the legacy header
// of an HWO stream (index 0), or the record inside the CodecPrivate of the index-th fractal track
// of a Matroska file, found by parsing the file's tracks. The stored record must be of the new
// one's version and length and pass the sanity tests; a legacy zoom value the reader would refuse
// is refused. The new bytes go out in one write, are flushed and read back; when anything fails
// once the write has begun, the old bytes are written back before the error is reported, so the
// file holds the old or the new record, nothing else.
void SetCodecPrivateData(const string& path, int index, const VELOMAVideoMediaStream& stream);

// The same on an open stream that reads and writes in place; flush hands the written bytes to the
// file. The stream's position is not kept.
void SetCodecPrivateData(IByteStream& file, const std::function<void()>& flush, int index,
                         const VELOMAVideoMediaStream& stream);

}  // namespace KYV
