// The real window on virtual time against a plain model of a clip's frames, on clips with random
// damage (lost runs of chunks, frames that cannot be decoded, first and last frames, neighbours,
// chunk sizes) driven by random moves (steps, go-to, Home, End, Page keys, digits, the playbar,
// Play and Pause): every move lands where the model says (the nearest frame that can be shown in
// its direction, or nowhere at a true end), every picture is the reference decode of its frame, no
// frame that cannot be shown is ever drawn, and playing draws each frame at its own time.
//
// A fixed set of seeds runs by default; KYV_DAMAGE_RANDOM_ROUNDS asks for more rounds (the seeds
// that follow), KYV_DAMAGE_RANDOM_SEED for one seed alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "support/damaged_clips.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::DamagedClip;
using playertest::PlaybackHarness;

namespace {

constexpr int kDefaultRounds = 4;

int EnvironmentNumber(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : otherwise;
}

// The damage of one round, as the model takes it.
struct RandomDamage {
    std::set<int> lost;         // chunks whose id or size is damaged
    std::set<int> undecodable;  // frames no decoder takes
    std::string told;           // what was done, for the failure message
};

// Damages a clip of frames frames at random: a few sites, apart enough that each one's damage is
// its own (a damaged size is never next to other damage: nothing could tell whose bytes are whose).
RandomDamage DamageAtRandom(DamagedClip& clip, int frames, std::mt19937& random) {
    RandomDamage d;
    std::ostringstream told;
    std::set<int> touched;
    const auto free = [&](int first, int last, int margin) {
        for (int f = first - margin; f <= last + margin; ++f)
            if (touched.count(f) != 0) return false;
        return first >= 1 && last <= frames;
    };
    const int sites = 1 + static_cast<int>(random() % 3);
    for (int site = 0, tries = 0; site < sites && tries < 50; ++tries) {
        // The first and last frames are drawn more often than their share.
        const unsigned pick = random() % 8;
        int first = pick == 0   ? 1
                    : pick == 1 ? frames
                                : 1 + static_cast<int>(random() % static_cast<unsigned>(frames));
        const int kind = static_cast<int>(random() % 3);
        if (kind == 0) {
            // A run of lost chunks: their ids broken.
            const int last = std::min(frames, first + static_cast<int>(random() % 3));
            if (!free(first, last, 0)) continue;
            for (int f = first; f <= last; ++f) {
                playertest::DamageChunkId(clip, f);
                d.lost.insert(f);
                touched.insert(f);
            }
            told << "ids " << first << "-" << last << "; ";
        } else if (kind == 1) {
            // A run of frames no decoder takes.
            const int last = std::min(frames, first + static_cast<int>(random() % 2));
            if (!free(first, last, 0)) continue;
            for (int f = first; f <= last; ++f) {
                playertest::MakeUndecodable(clip, f);
                d.undecodable.insert(f);
                touched.insert(f);
            }
            told << "undecodable " << first << "-" << last << "; ";
        } else {
            // A size that says too little, one that runs over the next chunk, one into the middle
            // of the chunk after the next. Not on the last chunk: no chunk after it tells its size.
            if (first >= frames - 2 || !free(first, first + 2, 1)) continue;
            const unsigned how = random() % 3;
            const long long delta =
                how == 0   ? -12LL
                : how == 1 ? static_cast<long long>(playertest::ChunkBytes(clip, first + 1))
                           : static_cast<long long>(playertest::ChunkBytes(clip, first + 1) + 20);
            playertest::DamageChunkSize(clip, first, delta);
            d.lost.insert(first);
            for (int f = first; f <= first + 2; ++f) touched.insert(f);
            told << "size of " << first << " by " << delta << "; ";
        }
        ++site;
    }
    d.told = told.str();
    return d;
}

// The model: which frames can be shown, and the clip's length (its stream ends at the last chunk
// that is not lost).
struct Model {
    std::vector<bool> showable;  // by one-based frame
    int length = 0;

    bool Shows(int f) const { return f >= 1 && f <= length && showable[static_cast<size_t>(f)]; }
    int Nearest(int from, int direction) const {
        for (int f = from; f >= 1 && f <= length; f += direction)
            if (Shows(f)) return f;
        return 0;
    }
    // Where a step or a jump from `from` towards wanted lands; from itself when refused.
    int Step(int from, int direction) const {
        const int f = Nearest(from + direction, direction);
        return f != 0 ? f : from;
    }
    int Jump(int from, int wanted) const {
        wanted = std::clamp(wanted, 1, std::max(length, 1));
        if (wanted == from) return from;
        const int direction = wanted > from ? 1 : -1;
        int f = Nearest(wanted, direction);
        if (f == 0) f = Nearest(wanted, -direction);
        return f != 0 ? f : from;
    }
};

class Round {
public:
    Round(uint32_t seed) : random(seed) {
        const int frames = 24 + static_cast<int>(random() % 12);
        const unsigned keyInterval = 3 + random() % 4;
        clip = playertest::WriteDamageableClip(folder.path(), Carrier::Hwo, static_cast<unsigned>(frames),
                                               keyInterval);
        damage = DamageAtRandom(clip, frames, random);
        try {
            w = &playertest::OpenDamaged(h, clip, 1 + random() % 2);  // 15 or 31 frames cached
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + " opening " + std::to_string(frames) +
                                     " frames, a key every " + std::to_string(keyInterval) + ", " +
                                     damage.told);
        }
        reference = playertest::ReferenceOfDamaged(*w->decoder, clip.video, damage.lost);
        model.showable = playertest::ShowableFrames(clip.video, damage.lost, damage.undecodable, reference);
        model.length = frames;
        while (model.length > 0 && damage.lost.count(model.length) != 0) --model.length;
        // For the failure message: K a key frame, then one letter a frame: + shown, - not.
        std::ostringstream frames_told;
        for (int f = 1; f <= frames; ++f)
            frames_told << (clip.video.frames[static_cast<size_t>(f - 1)].keyFrame ? "K" : "")
                        << (model.Shows(f) ? '+' : '-');
        damage.told += frames_told.str();
    }

    void Settle() {
        ASSERT_TRUE(h.RunUntil([&] { return !w->needs_idle_events(); }, 400000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 3; ++i) h.Turn();
    }

    // Every frame drawn since from can be shown and is its reference picture.
    void CheckDrawn(size_t from) {
        for (size_t i = from; i < h.drawn.size(); ++i) {
            const int f = h.drawn[i].frame_number + 1;
            ASSERT_TRUE(model.Shows(f)) << "frame " << f << " drawn";
        }
    }

    void CheckShows(int frame) {
        ASSERT_EQ(w->CurrentPhysicalVideoFrame(), frame);
        ASSERT_TRUE(playertest::ShowsPicture(h, frame - 1, reference)) << "the picture of frame " << frame;
    }

    void Run(int moves) {
        Settle();
        int at = model.Nearest(1, 1);
        ASSERT_NE(at, 0) << "nothing can be shown";
        CheckShows(at);
        for (int m = 0; m < moves; ++m) {
            const size_t drawn = h.drawn.size();
            const unsigned kind = random() % 10;
            long long result = 0;
            int expected = at;
            std::ostringstream what;
            if (kind <= 1) {
                const bool forward = kind == 0;
                what << (forward ? "Right" : "Left");
                w->handle_keydown_event(forward ? VK_RIGHT : VK_LEFT, result);
                expected = model.Step(at, forward ? 1 : -1);
            } else if (kind <= 3) {
                const int frame =
                    1 + static_cast<int>(random() % static_cast<unsigned>(w->NumberOfVideoFrames()));
                what << "go-to " << frame;
                expected = model.Jump(at, std::min(frame, w->NumberOfVideoFrames()));
                w->SeekToVideoFrameHighLevel(frame);
            } else if (kind <= 6) {
                // Keys and the playbar give a position; the window turns it into a frame of the
                // clip as it counts it now.
                static const int keys[] = {VK_HOME, VK_END, VK_PRIOR, VK_NEXT, '1', '5', '9'};
                double position = 0.0;
                const unsigned which = random() % 8;
                const double now = w->CurrentNormalizedPosition();
                if (which < 7) {
                    const int key = keys[which];
                    what << "key " << key;
                    position = key == VK_HOME    ? 0.0
                               : key == VK_END   ? 0.9
                               : key == VK_PRIOR ? std::max(0.0, now - 0.1)
                               : key == VK_NEXT  ? std::min(1.0, now + 0.1)
                                                 : (key - '1') / 9.0;
                    expected = model.Jump(at, KYV::round(lerp(1, w->NumberOfVideoFrames(), position)));
                    w->handle_keyboard_event(key, result);
                } else {
                    position = (random() % 1001) / 1000.0;
                    what << "playbar " << position;
                    expected = model.Jump(at, KYV::round(lerp(1, w->NumberOfVideoFrames(), position)));
                    w->SeekHighLevel(position);
                }
            } else {
                // Played for a while, then paused: the frames that can be shown, in order, each
                // drawn at its own time.
                const int turns = 4 + static_cast<int>(random() % 60);
                what << "Play for " << turns << " turns";
                w->Play();
                for (int t = 0; t < turns && !(h.counts[kNoFramesLeft] > 0); ++t) h.Turn();
                w->Pause();
                std::vector<int> shown = h.ShownSince(drawn);
                if (!shown.empty() && shown.front() == at - 1) shown.erase(shown.begin());
                int next = at;
                for (int f : shown) {
                    next = model.Nearest(next + 1, 1);
                    ASSERT_EQ(f + 1, next) << what.str() << " from " << at << ": shown out of turn";
                }
                expected = w->CurrentPhysicalVideoFrame();
                ASSERT_TRUE(expected == at || model.Shows(expected)) << what.str();
                ASSERT_TRUE(playertest::DrawnAtTheirTimes(h, drawn)) << what.str();
                h.counts[kNoFramesLeft] = 0;
            }
            SCOPED_TRACE(testing::Message() << "move " << m << ": " << what.str() << " from " << at);
            Settle();
            CheckDrawn(drawn);
            CheckShows(expected);
            ASSERT_FALSE(w->ErrorOccurred());
            at = expected;
        }
    }

    std::mt19937 random;
    kyvtest::TempFolder folder;
    DamagedClip clip;
    RandomDamage damage;
    Model model;
    PlaybackHarness h;
    playertest::TestVideoWindow* w = nullptr;
    std::vector<std::vector<uint8_t>> reference;
};

// One seed asked for alone is looked at closely: the window's trace goes to standard error.
void TraceToStandardError(const wchar_t* line) { std::fputws(line, stderr); }

}  // namespace

TEST(DamageRandom, EveryMoveLandsWhereTheModelSaysAndShowsTheReferencePicture) {
    const int only = EnvironmentNumber("KYV_DAMAGE_RANDOM_SEED", 0);
    const KYV::TraceSink before = only != 0 ? KYV::set_trace_sink(&TraceToStandardError) : nullptr;
    const int rounds = only != 0 ? 1 : EnvironmentNumber("KYV_DAMAGE_RANDOM_ROUNDS", kDefaultRounds);
    for (int r = 0; r < rounds; ++r) {
        const uint32_t seed = only != 0 ? static_cast<uint32_t>(only) : static_cast<uint32_t>(5501 + r);
        // A round that throws (a clip the window refuses, an error while it plays) names its seed.
        std::unique_ptr<Round> round;
        try {
            round = std::make_unique<Round>(seed);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "seed " << seed << ": " << e.what();
            break;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << round->clip.video.frames.size()
                                        << " frames, " << round->damage.told);
        try {
            round->Run(16);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (HasFatalFailure()) break;
    }
    if (only != 0) KYV::set_trace_sink(before);
}
