#pragma once
// The in-place edits of an open media file's header that the stream-zoom commands make while the
// player has the file closed: the display height of a legacy HWO stream, and the zoom-encoded flag
// and default zoom scale of the first fractal stream's codec private data (written back through
// the media library's codec-private rewrite). Each throws the bare text the user is to see.

#include "common/kyv_string.h"

namespace KYV::shell {

namespace FileRewrites {

// Writes displayHeight over the legacy header's display height (file offset 36). A file that is
// no legacy HWO stream fails with "unsupported file format"; a height above the frame height at
// offset 28 fails with "display height must not exceed frame height". Nothing is written then.
void SetHwoDisplayHeight(const KYV::string& path, int displayHeight);

// Sets the first fractal stream's default zoom scale. A stream that is not zoom encoded fails with
// "File is not zoom encoded; default zoom scale cannot be set".
void SetDefaultZoomScale(const KYV::string& path, unsigned int scale);

// Sets the first fractal stream's zoom-encoded flag to on. Turning it on for a stream whose largest
// block is wider than 15 fails with the wide text "Cannot set zoom encoding flag; blocksize is too
// large."; turning it off never fails on the block width.
void SetZoomEncoded(const KYV::string& path, bool on);

}  // namespace FileRewrites

}  // namespace KYV::shell
