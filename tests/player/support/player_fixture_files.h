// Fixture files of the player tests: fractal videos written at test time (a legacy HWO stream, or an
// image sequence described by an XML container header), and the still images and non-fractal video
// that the build makes with ImageMagick and ffmpeg. Every fractal video of the tests comes from
// WriteFractalVideo, so the sample generator can take its place here alone.
#pragma once

#include <string>
#include <vector>

#include "devkit/media/ZerovurStream.h"

namespace playertest {

enum class Carrier {
    Hwo,          // one file: header and "PICT" chunks; every type-1 frame is a key frame
    XmlSequence,  // an XML header and one file per frame; only the first frame is a key frame
    Matroska,     // written by the Matroska container writer, which flags the generator's key frames
};

struct FractalVideoRecipe {
    KYV::devkit::ZerovurStreamOptions stream;  // geometry, frames, rate, zoom levels
    Carrier carrier = Carrier::Hwo;
    // Pixels cropped on the left and the top (the legacy header carries them; the player refuses them).
    unsigned int cropLeft = 0;
    unsigned int cropTop = 0;
    // Matroska only: the stream's first frames left out and the rest moved back in time, so the
    // file starts with frames whose key frame it lacks; and the Cues element turned into a Void
    // element of the same length, so that a seek finds no cue and starts at the first cluster.
    unsigned int cutFrames = 0;
    bool cues = true;
    // The frames the file claims (HWO: the header's count; Matroska: the segment's duration in
    // frames); -1 for the frames written.
    long long claimedFrames = -1;
};

struct FractalVideo {
    std::wstring path;                                    // the file to open
    std::vector<KYV::devkit::ZerovurStreamFrame> frames;  // the frames written, in order
    std::vector<std::wstring> frameFiles;                 // the XML sequence's frame files, in order
};

// Writes the video into folder under name (a name without extension gets ".hwo", ".xml" or ".mkv").
FractalVideo WriteFractalVideo(const std::wstring& folder, const std::wstring& name,
                               const FractalVideoRecipe& recipe);
// The same with the frames the generator made from recipe.stream already: one stream written in
// several carriers is made once.
FractalVideo WriteFractalVideo(const std::wstring& folder, const std::wstring& name,
                               const FractalVideoRecipe& recipe,
                               std::vector<KYV::devkit::ZerovurStreamFrame> frames);

// Small options: width x height, frames, a key frame every keyInterval, groups of predicted and
// repeated frames only (so that the HWO reader's key frames are exactly the generator's).
KYV::devkit::ZerovurStreamOptions SmallStream(unsigned int width, unsigned int height, unsigned int frames,
                                              unsigned int keyInterval);

// Files that the build made (ImageMagick, ffmpeg): "still.bmp", "still.png", "still.tif",
// "seq_0001.png" and "seq_0002.png", "nonfractal.mkv".
std::wstring BuiltFixture(const std::wstring& name);

// The Matroska file's Cues element (the last one written) turned into a Void element of the same
// length: a seek in it finds no cue.
void TurnCuesIntoVoid(const std::wstring& path);

// The bytes of a file; empty when it cannot be read.
std::vector<unsigned char> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);

}  // namespace playertest
