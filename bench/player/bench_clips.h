// The generated fractal clips the playback benchmarks play, written once per run into the
// temporary folder: two seconds of 1920x1088 at 60 fps and of 3840x2160 at 30 fps, one and a third
// of 7680x4320 at 30 fps, and the frames
// of a small clip in two carriers, an image sequence and Matroska.
#pragma once

#include <string>

#include "support/player_fixture_files.h"

namespace playbench {

const playertest::FractalVideo& Clip1088p60();
const playertest::FractalVideo& Clip2160p30();
const playertest::FractalVideo& Clip4320p30();

// The same 1000 frames of 320x180 at 25 fps as an image sequence (an XML header and a file a
// frame) or one Matroska file: the path to open.
const std::wstring& SmallClip(playertest::Carrier carrier);

// frames of 1920x1088 at 60 fps in Matroska, a key frame every 8th, with its Cues or without them
// (the Cues element turned into a Void, as a recording cut before them reads). Its path only: the
// frames are not kept.
const playertest::FractalVideo& Matroska1088p60(unsigned int frames, bool cues);

// Eight frames of side x side at 25 fps, one group: few pictures, each large.
const playertest::FractalVideo& FewLargeFrames(unsigned int side);

}  // namespace playbench
