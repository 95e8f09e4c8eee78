// Clips of the damage tests: a fractal video written whole, then damaged in place, with the frames
// whose bytes the damage touched; and what the tests read back from a window that plays one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder/BinaryDecoder.h"
#include "support/playback_harness.h"
#include "support/player_fixture_files.h"

namespace playertest {

struct DamagedClip {
    FractalVideo video;          // the clip as written, before the damage
    std::vector<int> lost;       // one-based numbers of the frames whose bytes were touched
    std::vector<size_t> starts;  // where each frame's encoded bytes start in the file
};

// Where each frame's encoded bytes start in the file (they lie in order).
inline std::vector<size_t> FrameStarts(const FractalVideo& video, const std::vector<unsigned char>& bytes) {
    std::vector<size_t> starts;
    auto from = bytes.begin();
    for (const auto& frame : video.frames) {
        auto at = std::search(from, bytes.end(), frame.sample.begin(), frame.sample.end());
        if (at == bytes.end()) throw std::runtime_error("a frame is not in the file");
        starts.push_back(static_cast<size_t>(at - bytes.begin()));
        from = at + static_cast<long long>(frame.sample.size());
    }
    return starts;
}

// Overwrites bytes [from, to) of the clip's file with value and names the frames touched.
inline void DamageBytes(DamagedClip& clip, size_t from, size_t to, unsigned char value) {
    std::vector<unsigned char> bytes = ReadBytes(clip.video.path);
    if (clip.starts.empty()) clip.starts = FrameStarts(clip.video, bytes);
    std::fill(bytes.begin() + static_cast<long long>(from), bytes.begin() + static_cast<long long>(to),
              value);
    WriteBytes(clip.video.path, bytes);
    clip.lost.clear();
    for (size_t i = 0; i < clip.video.frames.size(); ++i) {
        const size_t begin = clip.starts[i], end = begin + clip.video.frames[i].sample.size();
        if (begin < to && from < end) clip.lost.push_back(static_cast<int>(i) + 1);
    }
}

// A clip of frames frames of 64 x 32 at rate fps with a key frame every keyInterval, written into
// folder; with dependentIFrames, its groups hold I-frames that copy blocks through the colour-fill
// code of an earlier frame of the group (no key frames, though of the key frame's type: a carrier
// that flags every I-frame a key frame, HWO, cannot hold them). The generator takes most of a
// damage test's time and makes the same frames from the same options: each stream is made once
// (a shorter clip of it takes its first frames), each clip written once in each carrier, and its
// bytes are copied for the tests after.
inline DamagedClip WriteDamageableClip(const std::wstring& folder, Carrier carrier, unsigned frames,
                                       unsigned keyInterval, unsigned rate = 25,
                                       bool dependentIFrames = false) {
    struct Stream {
        unsigned keyInterval;
        bool dependentIFrames;
        std::vector<KYV::devkit::ZerovurStreamFrame> made;  // as many as a clip asked for so far
    };
    struct Written {
        Carrier carrier;
        unsigned frames, keyInterval, rate;
        bool dependentIFrames;
        std::wstring name;  // the file's name in its folder
        DamagedClip clip;
        std::vector<unsigned char> bytes;
    };
    static std::vector<Stream> streams;
    static std::vector<Written> written;
    FractalVideoRecipe recipe;
    recipe.stream = SmallStream(64, 32, frames, keyInterval);
    recipe.stream.rate = KYV::Ratio<unsigned int>(rate, 1);
    if (dependentIFrames)
        recipe.stream.groupPattern = {KYV::devkit::ZerovurFrameKind::Predicted,
                                      KYV::devkit::ZerovurFrameKind::Fresh,
                                      KYV::devkit::ZerovurFrameKind::Repeated};
    recipe.carrier = carrier;
    auto it = std::find_if(written.begin(), written.end(), [&](const Written& w) {
        return w.carrier == carrier && w.frames == frames && w.keyInterval == keyInterval && w.rate == rate &&
               w.dependentIFrames == dependentIFrames;
    });
    if (it == written.end()) {
        auto stream = std::find_if(streams.begin(), streams.end(), [&](const Stream& s) {
            return s.keyInterval == keyInterval && s.dependentIFrames == dependentIFrames;
        });
        if (stream == streams.end()) {
            streams.push_back(Stream{keyInterval, dependentIFrames, {}});
            stream = streams.end() - 1;
        }
        if (stream->made.size() < frames) stream->made = KYV::devkit::MakeZerovurStream(recipe.stream);
        DamagedClip clip;
        clip.video = WriteFractalVideo(folder, L"damaged", recipe,
                                       std::vector<KYV::devkit::ZerovurStreamFrame>(
                                           stream->made.begin(), stream->made.begin() + frames));
        // An image sequence is a file a frame: only one-file clips are copied.
        if (!clip.video.frameFiles.empty()) return clip;
        const std::vector<unsigned char> bytes = ReadBytes(clip.video.path);
        clip.starts = FrameStarts(clip.video, bytes);
        written.push_back(Written{carrier, frames, keyInterval, rate, dependentIFrames,
                                  clip.video.path.substr(folder.size()), clip, bytes});
        return clip;
    }
    DamagedClip clip = it->clip;
    clip.video.path = folder + it->name;
    WriteBytes(clip.video.path, it->bytes);
    return clip;
}

// The HWO clip with the id of frame's chunk (one-based) damaged: the chunk header sits right
// before the frame's bytes.
inline void DamageChunkId(DamagedClip& clip, int frame) {
    const size_t chunk = clip.starts[static_cast<size_t>(frame - 1)] - 8;
    DamageBytes(clip, chunk, chunk + 4, 'X');
    clip.lost = {frame};
}

// The HWO clip with the size field of frame's chunk changed by delta bytes.
inline void DamageChunkSize(DamagedClip& clip, int frame, long long delta) {
    std::vector<unsigned char> bytes = ReadBytes(clip.video.path);
    const size_t field = clip.starts[static_cast<size_t>(frame - 1)] - 4;
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | bytes[field + static_cast<size_t>(i)];
    size = static_cast<uint32_t>(static_cast<long long>(size) + delta);
    for (int i = 0; i < 4; ++i)
        bytes[field + static_cast<size_t>(i)] = static_cast<unsigned char>(size >> (8 * i));
    WriteBytes(clip.video.path, bytes);
    clip.lost = {frame};
}

// The bytes of frame's chunk (header, payload and pad byte) in an HWO clip.
inline size_t ChunkBytes(const DamagedClip& clip, int frame) {
    return 8 + (clip.video.frames[static_cast<size_t>(frame - 1)].sample.size() + 1) / 2 * 2;
}

// The clip's frame made undecodable: its don't-display flag becomes 2, which no decoder takes.
inline void MakeUndecodable(DamagedClip& clip, int frame) {
    if (!clip.video.frameFiles.empty()) {
        const std::wstring& file = clip.video.frameFiles.at(static_cast<size_t>(frame - 1));
        std::vector<unsigned char> bytes = ReadBytes(file);
        bytes.at(0) = 2;
        WriteBytes(file, bytes);
        return;
    }
    const size_t at = clip.starts[static_cast<size_t>(frame - 1)];
    std::vector<int> lost = clip.lost;
    DamageBytes(clip, at, at + 1, 2);
    clip.lost = lost;
}

// The image sequence's file of frame (one-based) deleted.
inline void DeleteFrameFile(DamagedClip& clip, int frame) {
    if (!DeleteFileW(clip.video.frameFiles.at(static_cast<size_t>(frame - 1)).c_str()))
        throw std::runtime_error("a frame file cannot be deleted");
    clip.lost = {frame};
}

// The image sequence's file of frame cut to its first keep bytes; an empty one is lost.
inline void CutFrameFile(DamagedClip& clip, int frame, size_t keep) {
    const std::wstring& file = clip.video.frameFiles.at(static_cast<size_t>(frame - 1));
    std::vector<unsigned char> bytes = ReadBytes(file);
    bytes.resize(std::min(bytes.size(), keep));
    WriteBytes(file, bytes);
    clip.lost.clear();
    if (keep == 0) clip.lost = {frame};
}

// The picture of each frame (by zero-based number) as one decoder makes it that is handed the
// samples in order, an empty one never; empty for those and for frames the decoder fails on (a
// frame whose group's key frame it never saw).
inline std::vector<std::vector<uint8_t>> ReferenceOfSamples(
    KYV::KYVDecoderEx& engine, const std::vector<std::vector<uint8_t>>& samples) {
    Init_decode_info_typeEX info;
    unsigned long long frameBytes = 0;
    engine.BuildInitDecodeInfo(info, frameBytes);
    KYV::BinaryDecoder decoder;
    if (decoder.Init(&info) < 0) throw std::runtime_error("the reference decoder refused the stream");
    std::vector<std::vector<uint8_t>> pictures(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::vector<uint8_t>& sample = samples[i];
        if (sample.empty()) continue;
        uint8_t* pixels = nullptr;
        try {
            if (decoder.Decode(sample.data(), sample.size(), &pixels) < 0 || pixels == nullptr) continue;
        } catch (...) {
            continue;
        }
        pictures[i].assign(pixels, pixels + frameBytes);
    }
    return pictures;
}

// Whether the encoded frame decodes on a decoder that has decoded nothing before: a key frame, for a
// carrier that does not flag them.
inline bool DecodesOnAFreshDecoder(KYV::KYVDecoderEx& engine, const std::vector<uint8_t>& sample) {
    Init_decode_info_typeEX info;
    unsigned long long frameBytes = 0;
    engine.BuildInitDecodeInfo(info, frameBytes);
    KYV::BinaryDecoder decoder;
    if (decoder.Init(&info) < 0) throw std::runtime_error("the reference decoder refused the stream");
    uint8_t* pixels = nullptr;
    try {
        return decoder.Decode(sample.data(), sample.size(), &pixels) >= 0 && pixels != nullptr;
    } catch (...) {
        return false;
    }
}

// The same for every frame of the clip as written but those named (one-based).
inline std::vector<std::vector<uint8_t>> ReferenceWithout(KYV::KYVDecoderEx& engine,
                                                          const FractalVideo& video,
                                                          const std::set<int>& without) {
    std::vector<std::vector<uint8_t>> samples(video.frames.size());
    for (size_t i = 0; i < video.frames.size(); ++i)
        if (without.count(static_cast<int>(i) + 1) == 0) samples[i] = video.frames[i].sample;
    return ReferenceOfSamples(engine, samples);
}

// The bytes a reader hands out for each frame of the damaged clip, as its files hold them now (a
// one-file clip's bytes at the frame's place, an image sequence's frame file); empty for the frames
// named lost, and the bytes as written for those named: a frame whose don't-display flag the
// engine refuses is decoded all the same, from the bytes it was made of.
inline std::vector<std::vector<uint8_t>> SamplesAsRead(const DamagedClip& clip, const std::set<int>& lost,
                                                       const std::set<int>& asWritten = {}) {
    const std::vector<unsigned char> file =
        clip.video.frameFiles.empty() ? ReadBytes(clip.video.path) : std::vector<unsigned char>();
    std::vector<std::vector<uint8_t>> samples(clip.video.frames.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        const std::vector<uint8_t>& written = clip.video.frames[i].sample;
        if (lost.count(frame) != 0) continue;
        if (asWritten.count(frame) != 0) {
            samples[i] = written;
        } else if (!clip.video.frameFiles.empty()) {
            samples[i] = ReadBytes(clip.video.frameFiles[i]);
        } else {
            const size_t at = clip.starts.at(i);
            if (at + written.size() > file.size()) throw std::runtime_error("a frame runs past the file");
            samples[i].assign(file.begin() + static_cast<long long>(at),
                              file.begin() + static_cast<long long>(at + written.size()));
        }
    }
    return samples;
}

// The texts of the window's free-text notices, showing or not.
inline std::vector<std::wstring> TextNotices(TestVideoWindow& w) {
    std::vector<std::wstring> texts;
    for (const KYV::TemporaryMessage& m : w.notices.Messages())
        if (m.kind == KYV::TemporaryMessage::kText) texts.push_back(m.text);
    return texts;
}

inline std::wstring DamageNotice(int first, int last) {
    if (first == last) return L"The file is damaged at frame " + std::to_wstring(first);
    return L"The file is damaged at frames " + std::to_wstring(first) + L" to " + std::to_wstring(last);
}

inline std::wstring DamageNotice(const std::vector<int>& lost) {
    return DamageNotice(lost.front(), lost.back());
}

inline std::wstring UndecodableNotice(int first, int last) {
    if (first == last) return L"Frame " + std::to_wstring(first) + L" cannot be decoded";
    return L"Frames " + std::to_wstring(first) + L" to " + std::to_wstring(last) + L" cannot be decoded";
}

// The window, with every notice it starts written down: a notice told again shows twice here.
class TellingWindow : public TestVideoWindow {
public:
    void ShowTemporaryText(const KYV::string& text, double seconds) override {
        told.push_back(text);
        TestVideoWindow::ShowTemporaryText(text, seconds);
    }
    std::vector<std::wstring> told;
};

// Opens the clip in h, not looping (with a frame cache of cacheMiB when not 0), virtual time a
// quarter of a frame each idle turn; the window.
inline TestVideoWindow& OpenDamaged(PlaybackHarness& h, const DamagedClip& clip, unsigned cacheMiB = 0) {
    auto& w = h.OpenFile(clip.video.path, [cacheMiB](auto& p) {
        p.loop = false;
        if (cacheMiB != 0) p.cache_size_mb = cacheMiB;
    });
    h.step = 0.25 / w.PlayerVideoFrameRate();
    return w;
}

// Whether the picture last drawn is pictures[zeroBased], the frame drawn last being zeroBased.
inline bool ShowsPicture(PlaybackHarness& h, int zeroBased,
                         const std::vector<std::vector<uint8_t>>& pictures) {
    TestVideoWindow& w = h.Window();
    KYV::dibsection shown;
    if (h.drawn.empty() || h.drawn.back().frame_number != zeroBased || !w.GetLastDrawnFrame(shown))
        return false;
    GdiFlush();
    const std::vector<uint8_t>& picture = pictures.at(static_cast<size_t>(zeroBased));
    if (picture.empty()) return false;
    const int width = static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
    return SamePixels(shown.pixel_addr(), shown.rowbytes(), shown.width(), shown.height(), picture, width);
}

}  // namespace playertest

namespace playertest {

// Which frames of the clip (by one-based number; index 0 unused) can be shown, the lost ones and
// the undecodable ones given: a frame is shown only when it decodes (the engine takes it, and its
// reference picture could be made) from its group's key frame with every frame of the group before
// it read and decoded. So a lost or undecodable frame costs the rest of its group, and the frames
// before the first key frame read (they depend on one that was lost) are not shown.
// A frame is a key frame as its reader flags it (keys, by zero-based frame, when given), else as
// the generator made it.
inline std::vector<bool> ShowableFrames(const FractalVideo& video, const std::set<int>& lost,
                                        const std::set<int>& undecodable,
                                        const std::vector<std::vector<uint8_t>>& reference,
                                        const std::vector<bool>* keys = nullptr) {
    std::vector<bool> showable(video.frames.size() + 1, false);
    bool chain = false;  // every frame of the group so far read and decoded
    for (int f = 1; f <= static_cast<int>(video.frames.size()); ++f) {
        if (lost.count(f) != 0) {
            chain = false;
            continue;
        }
        const bool decodes = undecodable.count(f) == 0 && !reference.at(static_cast<size_t>(f - 1)).empty();
        const size_t i = static_cast<size_t>(f - 1);
        if (keys != nullptr ? (*keys)[i] : video.frames[i].keyFrame) chain = true;
        showable[static_cast<size_t>(f)] = chain && decodes;
        if (!decodes) chain = false;
    }
    return showable;
}

// The reference pictures of a clip with those frames lost: the frames read are decoded in order by
// one decoder. A frame the engine refuses for its don't-display flag has been decoded all the same
// (the flag is looked at after the decoding), and the frames after it in its group decode from it,
// on the decoder that had it, as here.
inline std::vector<std::vector<uint8_t>> ReferenceOfDamaged(KYV::KYVDecoderEx& engine,
                                                            const FractalVideo& video,
                                                            const std::set<int>& lost) {
    return ReferenceWithout(engine, video, lost);
}

}  // namespace playertest

namespace playertest {

// Whether each frame the clock drew from the draw numbered from on came at its own time after the
// frame before it (redraws of a frame aside): a frame after frames passed over waits for their
// time too. The frame on screen at from, and the first frame after it, which comes when the clock
// starts, set the clock's start.
inline ::testing::AssertionResult DrawnAtTheirTimes(PlaybackHarness& h, size_t from) {
    const double period = 1.0 / h.Window().PlayerVideoFrameRate();
    const DrawnFrame* previous = nullptr;  // the first draw of the frame before
    for (size_t i = from; i < h.drawn.size(); ++i) {
        const DrawnFrame& drawn = h.drawn[i];
        if (drawn.frame_number == h.drawn[from].frame_number && previous == nullptr) continue;
        if (previous != nullptr && drawn.frame_number == previous->frame_number) continue;
        if (previous != nullptr && drawn.frame_number > previous->frame_number) {
            const double expected = (drawn.frame_number - previous->frame_number) * period;
            const double took = drawn.at - previous->at;
            if (std::abs(took - expected) > 0.3 * period)
                return ::testing::AssertionFailure()
                       << "frame " << drawn.frame_number + 1 << " came " << took << " s after frame "
                       << previous->frame_number + 1 << ", not " << expected << " s";
        }
        previous = &drawn;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace playertest

namespace playertest {

// Whether every picture drawn from the draw numbered from on (kept without its overlays: the
// notices of damage lie over small pictures) is the reference picture of its frame.
inline ::testing::AssertionResult DrawnPicturesAre(PlaybackHarness& h, size_t from,
                                                   const std::vector<std::vector<uint8_t>>& reference) {
    TestVideoWindow& w = h.Window();
    const int width = w.width(), height = w.height();
    const int decodedWidth = static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
    for (size_t i = from; i < h.drawn.size(); ++i) {
        const DrawnFrame& drawn = h.drawn[i];
        if (drawn.picture.empty()) return ::testing::AssertionFailure() << "draw " << i << " kept no picture";
        const std::vector<uint8_t>& expected = reference.at(static_cast<size_t>(drawn.frame_number));
        if (expected.empty() ||
            !SamePixels(drawn.picture.data(), 4LL * width, width, height, expected, decodedWidth))
            return ::testing::AssertionFailure()
                   << "the picture drawn as frame " << drawn.frame_number + 1 << " is not its own";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace playertest

namespace playertest {

// The notices of a clip's damage in frame order, frames lost and frames shown given (by one-based
// number, frames frames): each run of lost frames, each run of frames that were read but cannot be
// shown.
inline std::vector<std::wstring> DamageNotices(const std::set<int>& lost, const std::vector<bool>& showable,
                                               int frames) {
    std::vector<std::wstring> notices;
    for (int f = 1; f <= frames;) {
        const bool isLost = lost.count(f) != 0;
        if (!isLost && showable[static_cast<size_t>(f)]) {
            ++f;
            continue;
        }
        int last = f;
        while (last + 1 <= frames && (lost.count(last + 1) != 0) == isLost &&
               !showable[static_cast<size_t>(last + 1)])
            ++last;
        notices.push_back(isLost ? DamageNotice(f, last) : UndecodableNotice(f, last));
        f = last + 1;
    }
    return notices;
}

}  // namespace playertest
