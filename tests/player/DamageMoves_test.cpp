// Moves across damage: Play passes frames that cannot be decoded, inside a group or side by side,
// and shows every other frame at its own time; steps, jumps and the keys land on the nearest frame
// that can be shown in their direction, also across lost frames, and are refused only where
// nothing that way can be shown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "support/damaged_clips.h"
#include "support/playback_harness.h"
#include "support/player_moves.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::DamagedClip;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 40;
constexpr int kKeyInterval = 5;  // key frames 1, 6, 11, 16, 21, ...

// A clip of 40 frames written in folder and damaged: the frames whose don't-display flag becomes
// 2 (no decoder takes them), and, HWO, the chunks whose id is broken or, Matroska, the frames whose
// block bytes are zeroed (from the end of the frame before to the end of the last).
struct Damage {
    Carrier carrier = Carrier::Hwo;
    std::set<int> undecodable;
    std::set<int> brokenIds;
    int zeroedFirst = 0, zeroedLast = 0;
};

DamagedClip WriteDamaged(const std::wstring& folder, const Damage& d) {
    DamagedClip clip = playertest::WriteDamageableClip(folder, d.carrier, kFrames, kKeyInterval);
    std::vector<int> lost;
    for (int f : d.brokenIds) {
        playertest::DamageChunkId(clip, f);
        lost.push_back(f);
    }
    if (d.zeroedFirst > 0) {
        const auto end = [&](int f) {
            return clip.starts[static_cast<size_t>(f - 1)] +
                   clip.video.frames[static_cast<size_t>(f - 1)].sample.size();
        };
        playertest::DamageBytes(clip, end(d.zeroedFirst - 1), end(d.zeroedLast), 0);
        lost = clip.lost;
    }
    for (int f : d.undecodable) playertest::MakeUndecodable(clip, f);
    clip.lost = lost;
    return clip;
}

// A damaged clip open in a harness, with its model: the frames that can be shown and their
// reference pictures.
class Opened {
public:
    Opened(const Damage& d, unsigned cacheMiB = 0) : damage(d) {
        clip = WriteDamaged(folder.path(), d);
        playertest::OpenDamaged(h, clip, cacheMiB);
        const std::set<int> lost(clip.lost.begin(), clip.lost.end());
        reference = playertest::ReferenceOfDamaged(*W().decoder, clip.video, lost);
        showable = playertest::ShowableFrames(clip.video, lost, d.undecodable, reference);
    }
    playertest::TestVideoWindow& W() { return h.Window(); }
    // The frames that can be shown, in order.
    std::vector<int> Showable(int from = 1) const {
        std::vector<int> frames;
        for (int f = from; f <= kFrames; ++f)
            if (showable[static_cast<size_t>(f)]) frames.push_back(f);
        return frames;
    }
    // Turns until the paused window rests.
    void Settle() {
        ASSERT_TRUE(h.RunUntil([&] { return !W().needs_idle_events(); }, 200000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 4; ++i) h.Turn();
    }
    // The window shows frame (one-based) with its reference picture.
    ::testing::AssertionResult Shows(int frame) {
        if (W().CurrentPhysicalVideoFrame() != frame)
            return ::testing::AssertionFailure() << "current frame " << W().CurrentPhysicalVideoFrame();
        if (!playertest::ShowsPicture(h, frame - 1, reference))
            return ::testing::AssertionFailure()
                   << "the picture drawn is not frame " << frame << "'s (drawn "
                   << (h.drawn.empty() ? -1 : h.drawn.back().frame_number + 1) << ")";
        return ::testing::AssertionSuccess();
    }

    Damage damage;
    kyvtest::TempFolder folder;
    DamagedClip clip;
    PlaybackHarness h;
    std::vector<bool> showable;
    std::vector<std::vector<uint8_t>> reference;
};

std::vector<int> ZeroBased(const std::vector<int>& frames) {
    std::vector<int> out;
    for (int f : frames) out.push_back(f - 1);
    return out;
}

}  // namespace

TEST(DamageMoves, PlayPassesFramesThatCannotBeDecodedAndShowsEveryOtherAtItsTime) {
    struct Case {
        const char* what;
        std::set<int> undecodable;
        std::vector<std::wstring> notices;
    };
    const Case cases[] = {
        // The frames after it in its group decode from pictures they were not made from.
        {"inside a group", {18}, {L"Frames 18 to 20 cannot be decoded"}},
        {"two side by side", {19, 20}, {L"Frames 19 to 20 cannot be decoded"}},
        {"before a key frame", {20}, {L"Frame 20 cannot be decoded"}},
        {"a key frame", {16}, {L"Frames 16 to 20 cannot be decoded"}},
    };
    for (const Case& c : cases) {
        // 15 frames cached; and, for the first case, the whole clip.
        for (unsigned cacheMiB : {1u, 0u}) {
            if (cacheMiB == 0 && &c != &cases[0]) continue;
            SCOPED_TRACE(testing::Message() << c.what << (cacheMiB ? ", small cache" : ""));
            Damage d;
            d.undecodable = c.undecodable;
            Opened o(d, cacheMiB);
            o.h.keep_pictures = true;
            o.W().Play();
            ASSERT_TRUE(o.h.RunUntil([&] { return o.h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
                << playertest::Joined(o.h.notifications);
            for (int i = 0; i < 4; ++i) o.h.Turn();
            EXPECT_EQ(o.h.ShownSince(), ZeroBased(o.Showable()));
            EXPECT_EQ(playertest::TextNotices(o.W()), c.notices);
            EXPECT_EQ(o.h.counts[kNoFramesLeft], 1);
            EXPECT_FALSE(o.W().ErrorOccurred());
            // Every picture is its frame's, and each frame is drawn at its own time: a frame after
            // the ones passed over waits for them.
            EXPECT_TRUE(playertest::DrawnPicturesAre(o.h, 1, o.reference));
            EXPECT_TRUE(playertest::DrawnAtTheirTimes(o.h, 1));
        }
    }
}

// A run of damage learned a piece at a time (a frame that cannot be decoded, then the frames of its
// group after it, which the loader reaches later) is told as one: the notice of its first piece is
// corrected in its own line, not followed by a second that tells the same frames again. Playing
// with a small cache on a busy machine, the loader reaches the piece after the picture comes next
// to the first.
TEST(DamageMoves, ARunLearnedAPieceAtATimeIsToldInOneNotice) {
    Opened o(Damage{}, 1);
    o.Settle();
    o.W().SeekToVideoFrameHighLevel(17);
    o.Settle();
    ASSERT_TRUE(o.Shows(17));
    o.W().enable_video_frames_loader_thread(false);  // what the account learns comes from the test
    // Paused, the window takes no idle turns of its own: the shell's turn is made here.
    o.W().content.account.Note(18, 18, FrameAccount::State::Undecodable);
    o.W().handle_idle_event();
    EXPECT_EQ(playertest::TextNotices(o.W()),
              std::vector<std::wstring>{playertest::UndecodableNotice(18, 18)});
    o.W().content.account.Note(19, 20, FrameAccount::State::Undecodable);
    o.W().handle_idle_event();
    EXPECT_EQ(playertest::TextNotices(o.W()),
              std::vector<std::wstring>{playertest::UndecodableNotice(18, 20)});
    // Met again, the whole run is told in that line once more.
    o.W().SeekToVideoFrameHighLevel(21);
    o.Settle();
    EXPECT_EQ(playertest::TextNotices(o.W()),
              std::vector<std::wstring>{playertest::UndecodableNotice(18, 20)});
}

TEST(DamageMoves, AGoToPastAFrameThatCannotBeDecodedWhilePlayingPlaysOn) {
    Damage d;
    d.undecodable = {18};
    Opened o(d, 1);
    o.W().Play();
    ASSERT_TRUE(o.h.RunUntil([&] { return !o.h.drawn.empty() && o.h.drawn.back().frame_number >= 8; }, 200000,
                             60000));
    const size_t from = o.h.drawn.size();
    o.W().SeekToVideoFrameHighLevel(19);
    ASSERT_TRUE(o.h.RunUntil([&] { return o.h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(o.h.notifications);
    // The refill's redraws show the frame on screen until the clock draws the target.
    std::vector<int> shown = o.h.ShownSince(from);
    while (!shown.empty() && shown.front() < 18) shown.erase(shown.begin());
    EXPECT_EQ(shown, ZeroBased(o.Showable(19)));
    EXPECT_TRUE(o.Shows(kFrames));
    EXPECT_FALSE(o.W().ErrorOccurred());
}

namespace {

using playertest::GoTo;
using playertest::KeyDown;
using playertest::KeyUp;
using playertest::Move;

Move Left(int lands) { return KeyDown("Left", VK_LEFT, lands); }
Move Right(int lands) { return KeyDown("Right", VK_RIGHT, lands); }

// Opens the damaged clip paused on frame start and makes the moves in turn, each from where the
// one before left the picture.
void MakeMoves(const Damage& d, int start, const std::vector<Move>& moves) {
    Opened o(d, 1);
    o.Settle();
    o.W().SeekToVideoFrameHighLevel(start);
    o.Settle();
    ASSERT_TRUE(o.Shows(start));
    int at = start;
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.what << " from " << at);
        const size_t drawn = o.h.drawn.size();
        m.act(o.W());
        o.Settle();
        if (m.lands == 0) {
            EXPECT_EQ(o.h.drawn.size() == drawn || o.h.drawn.back().frame_number == at - 1, true);
            EXPECT_TRUE(o.Shows(at));
            continue;
        }
        EXPECT_TRUE(o.Shows(m.lands));
        at = m.lands;
    }
    EXPECT_FALSE(o.W().ErrorOccurred());
}

}  // namespace

TEST(DamageMoves, StepsBackCrossLostFrames) {
    Damage hwo;
    hwo.brokenIds = {20};
    MakeMoves(hwo, 22, {Left(21), Left(19), Left(18), Right(19), Right(21)});
    Damage matroska;
    matroska.carrier = Carrier::Matroska;
    matroska.zeroedFirst = 20;
    matroska.zeroedLast = 23;
    // Frames 24 and 25 are of the group whose key frame, 21, was lost.
    MakeMoves(matroska, 30, {Left(29), Left(28), Left(27), Left(26), Left(19), Right(26)});
}

TEST(DamageMoves, MovesOntoAFrameThatCannotBeDecodedLandOnTheNearestFrameTheirWay) {
    Damage d;
    d.undecodable = {20};
    MakeMoves(d, 19,
              {Right(21), Left(19), GoTo(20, 21), GoTo(5, 5), GoTo(20, 21), GoTo(30, 30), GoTo(20, 19)});
    Damage side;
    side.undecodable = {19, 20};
    MakeMoves(side, 18, {Right(21), Left(18), GoTo(19, 21), GoTo(20, 18)});
    // Inside a group, not yet met by the loader: the frames after it in its group decode from
    // pictures they were not made from, and a step back from the next group passes them too.
    Damage inside;
    inside.undecodable = {18};
    MakeMoves(inside, 22, {Left(21), Left(17), Right(21), GoTo(19, 17), GoTo(20, 21)});
}

TEST(DamageMoves, AMoveIsRefusedOnlyWhereNothingThatWayCanBeShown) {
    // Frames 1 to 5 cannot be shown (the key frame is undecodable), nor 37 to 40 (nor is their
    // key frame 36); 35 is the last that can.
    Damage d;
    d.undecodable = {1, 36};
    MakeMoves(d, 6,
              {Left(0), KeyUp("Home", VK_HOME, 0), GoTo(3, 0), GoTo(35, 35), Right(0), GoTo(38, 0),
               KeyUp("End", VK_END, 0), KeyUp("Page Up", VK_PRIOR, 31), KeyUp("digit 1", '1', 6)});
}
