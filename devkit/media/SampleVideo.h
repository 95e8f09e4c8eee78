// Sample videos: the moving test pattern coded as a fractal stream and written into one of the
// containers the player reads: a Matroska file (through the Matroska container writer), a legacy
// HWO stream (optionally with a WAVE tone of the same name beside it) or an image sequence of one
// file per frame described by an XML container header.
#pragma once

#include <string>
#include <vector>

#include "common/kyv_string.h"
#include "devkit/media/ZerovurStream.h"

namespace KYV::devkit {

enum class SampleContainer { Matroska, Hwo, XmlSequence };

struct SampleVideoOptions {
    SampleContainer container = SampleContainer::Matroska;
    // The file to write: the Matroska file, the HWO stream or the XML header. The sequence's frames
    // go beside the header as "<name>_<number>.kyv", the tone beside the HWO stream as "<name>.wav".
    string path;
    bool tone = false;  // HWO only
    // The stream: size, display size, block widths, zoom levels, frames, rate, key frames, kinds,
    // packing, seed. Its content is always the test pattern.
    ZerovurStreamOptions stream;
};

// The options the sample videos start from: 640 x 360 at 30 frames per second, 90 frames, a key
// frame every 30, zoom levels 1 and 2 (largest block 8), LZ4 payloads.
SampleVideoOptions DefaultSampleVideoOptions();

// The stream options the video is written with: the test pattern, and in a legacy HWO stream,
// whose reader takes every type-1 frame for a key frame, type-1 frames that are key frames.
ZerovurStreamOptions SampleStreamOptions(const SampleVideoOptions& options);

// Empty when the options can be written; else what is wrong with them.
std::string SampleVideoOptionsProblem(const SampleVideoOptions& options);

// Writes the video and returns the paths written, the main file first. Refused options throw
// std::invalid_argument; failures of the files throw the byte streams' and writers' exceptions.
std::vector<string> WriteSampleVideo(const SampleVideoOptions& options);

// The XML sequence's frame-file pattern for a header path, relative to the header's folder.
string SequencePattern(const string& headerPath, unsigned int frameCount);

}  // namespace KYV::devkit
