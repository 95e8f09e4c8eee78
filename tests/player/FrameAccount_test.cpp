// The account of a clip's frames: notes and what wins, the nearest frame a move may land on, the
// clip's end, the runs of damage to tell, and, for every rule at once, random notes against a plain
// model that keeps one state per frame; and the chain of a group's frames that decides which can
// be shown.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "player/FrameAccount.h"

using namespace KYV;
using State = FrameAccount::State;

namespace {

// One letter a frame: '.' not read, 'w' whole, 'L' lost, 'U' undecodable.
char Letter(State state) {
    switch (state) {
        case State::NotRead:
            return '.';
        case State::Whole:
            return 'w';
        case State::Lost:
            return 'L';
        case State::Undecodable:
            return 'U';
    }
    // Reached only by a value outside the four states; the mark occurs in no expected string, so
    // such a value fails the comparison.
    return '?';
}

std::string Letters(const FrameAccount& account, int frames) {
    std::string letters;
    // Frames count from 1, so the letter at index 0 belongs to frame 1.
    for (int f = 1; f <= frames; ++f) letters += Letter(account.At(f));
    return letters;
}

struct Note {
    int first, last;
    State state;
    // Only the last case of the table sets it: Lost noted over 3 to 7 leaves frames 3 and 4 whole
    // and marks 5 to 7, where a plain Lost note would have overwritten all five.
    bool keepWhole = false;
};

}  // namespace

TEST(FrameAccount, NotesWinByTheirOrderExceptThatUndecodableStands) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::string letters;  // frames 1 to 10
    };
    // Notes are applied in the order listed, and the order is what is tested: Undecodable on 2 to
    // 3 followed by Lost on 1 to 4 reads "LUUL", because the later note changes only the two outer
    // frames.
    const Case cases[] = {
        {"nothing noted", {}, ".........."},
        {"read whole", {{1, 4, State::Whole}}, "wwww......"},
        {"lost inside whole", {{1, 10, State::Whole}, {4, 5, State::Lost}}, "wwwLLwwwww"},
        {"whole again after lost", {{3, 6, State::Lost}, {4, 4, State::Whole}}, "..LwLL...."},
        {"undecodable over whole", {{1, 10, State::Whole}, {7, 7, State::Undecodable}}, "wwwwwwUwww"},
        {"undecodable stands against whole",
         {{7, 8, State::Undecodable}, {1, 10, State::Whole}},
         "wwwwwwUUww"},
        {"undecodable stands against lost", {{2, 3, State::Undecodable}, {1, 4, State::Lost}}, "LUUL......"},
        {"spans that reach before the clip", {{-3, 2, State::Lost}}, "LL........"},
        {"an empty span", {{5, 4, State::Lost}}, ".........."},
        {"runs touching",
         {{1, 2, State::Lost}, {3, 4, State::Lost}, {5, 6, State::Undecodable}},
         "LLLLUU...."},
        {"not reached, over whole", {{1, 4, State::Whole}, {3, 7, State::Lost, true}}, "wwwwLLL..."},
    };
    for (const Case& c : cases) {
        FrameAccount account;
        account.Reset(10);
        for (const Note& n : c.notes) account.Note(n.first, n.last, n.state, n.keepWhole);
        EXPECT_EQ(Letters(account, 10), c.letters) << c.what;
    }
}

TEST(FrameAccount, AMoveLandsOnTheNearestFrameThatCanBeShownInItsDirectionOrNowhere) {
    FrameAccount account;
    account.Reset(12);
    // 1 lost, 2 to 4 undecodable, 7 and 8 lost, 12 undecodable.
    account.Note(1, 1, State::Lost);
    account.Note(2, 4, State::Undecodable);
    account.Note(5, 6, State::Whole);
    account.Note(7, 8, State::Lost);
    account.Note(12, 12, State::Undecodable);
    struct Case {
        int from, direction, landed;
    };
    // Frames 9 to 11 were never noted and still count as places to land: going forward from 7
    // passes the lost 7 and 8 and stops at 9. A start outside the clip is brought to its nearer
    // edge when the move leads inward, so 40 going back tries 12, which is undecodable, and lands
    // on 11. 0 means that no frame in that direction can be shown, as from 4 going back, where 4
    // to 1 are all damaged.
    const Case cases[] = {
        {1, +1, 5},  {5, +1, 5},  {7, +1, 9},   {8, +1, 9},   {11, +1, 11}, {12, +1, 0},
        {13, +1, 0}, {-5, +1, 5}, {12, -1, 11}, {8, -1, 6},   {7, -1, 6},   {5, -1, 5},
        {4, -1, 0},  {1, -1, 0},  {0, -1, 0},   {40, -1, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(account.NearestShowable(c.from, c.direction), c.landed)
            << c.from << " going " << c.direction;
    EXPECT_FALSE(account.CanShow(0));
    EXPECT_TRUE(account.CanShow(9));
    EXPECT_FALSE(account.CanShow(13));
}

TEST(FrameAccount, TheClipsEndIsWhereItsStreamEndedAndTheDamageBeyondItIsStillTold) {
    FrameAccount account;
    account.Reset(40);
    account.Note(1, 36, State::Whole);
    account.Note(37, 40, State::Lost);
    // Shortens the clip for moves without dropping notes: from 37 forward there is nowhere to land
    // and from 40 back the move lands on 36, while the run 37 to 40 stays in the damage.
    account.EndAfter(36);
    EXPECT_EQ(account.Length(), 36);
    EXPECT_EQ(account.NearestShowable(30, +1), 30);
    EXPECT_EQ(account.NearestShowable(37, +1), 0);
    EXPECT_EQ(account.NearestShowable(40, -1), 36);
    EXPECT_EQ(account.Damage(), (std::vector<FrameAccount::Run>{{37, 40, State::Lost}}));
    account.EndAfter(50);  // never longer again
    EXPECT_EQ(account.Length(), 36);
}

TEST(FrameAccount, TheDamageVersionMovesOnlyWhenDamageIsLearned) {
    FrameAccount account;
    account.Reset(20);
    unsigned long long version = account.DamageVersion();
    // Remembers the version it has just read, so each call tells only of what happened since the
    // previous call. Leaving out one of the checks below would carry its change over into the
    // next.
    const auto moved = [&] {
        const unsigned long long now = account.DamageVersion();
        const bool changed = now != version;
        version = now;
        return changed;
    };
    account.Note(1, 10, State::Whole);
    EXPECT_FALSE(moved());
    account.Note(4, 4, State::Lost);
    EXPECT_TRUE(moved());
    account.Note(4, 4, State::Lost);  // learned again: nothing new
    EXPECT_FALSE(moved());
    // Damage taken back moves the version as well: frame 4 goes from lost to whole, so the list of
    // runs is no longer the one told before.
    account.Note(4, 4, State::Whole);
    EXPECT_TRUE(moved());
    account.Note(9, 9, State::Undecodable);
    EXPECT_TRUE(moved());
    account.Note(9, 9, State::Whole);  // stands
    EXPECT_FALSE(moved());
    // Frame 9 was still undecodable, so the reset empties the damage, and a reader holding the old
    // version must notice.
    account.Reset(20);
    EXPECT_TRUE(moved());
}

TEST(FrameAccount, RandomNotesAgreeWithAPlainModelOfOneStatePerFrame) {
    // The seed is fixed and the numbers are cut down with a plain remainder, not a library
    // distribution, so a failing round and step come up again on every run.
    std::mt19937 random(55);
    for (int round = 0; round < 200; ++round) {
        const int length = 1 + static_cast<int>(random() % 60);
        FrameAccount account;
        account.Reset(length);
        // One entry more than the clip has frames, so that a frame's number is its index; entry 0
        // stays unused.
        std::vector<State> model(static_cast<size_t>(length) + 1, State::NotRead);
        int end = length;
        for (int step = 0; step < 30; ++step) {
            // About one step in fifteen ends the clip early. The model takes the smaller of the
            // old and new end, since a later, larger end must not lengthen the clip.
            if (random() % 15 == 0) {
                end = std::min(end, 1 + static_cast<int>(random() % static_cast<unsigned>(length)));
                account.EndAfter(end);
            }
            // Starts run from -1 to the clip's length and spans cover one to eight frames, so some
            // reach over either edge: with 10 frames a span may begin at -1 or go on to 17.
            const int first = static_cast<int>(random() % static_cast<unsigned>(length + 2)) - 1;
            const int last = first + static_cast<int>(random() % 8);
            // Draws the values 1 to 3 and never 0, so which states get noted depends on the order
            // of the enum's members.
            const State state = static_cast<State>(1 + random() % 3);
            account.Note(first, last, state);
            // Cut to the clip's full length, not to its end, because notes beyond the end are
            // still kept and told as damage.
            for (int f = std::max(first, 1); f <= std::min(last, length); ++f) {
                State& s = model[static_cast<size_t>(f)];
                if (s != State::Undecodable) s = state;
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ", step " << step);
            // A frame not yet read counts as one that can be shown; only damage or lying outside 1
            // to the end rules it out.
            const auto shows = [&](int f) {
                return f >= 1 && f <= end && model[static_cast<size_t>(f)] != State::Lost &&
                       model[static_cast<size_t>(f)] != State::Undecodable;
            };
            std::vector<FrameAccount::Run> damage;
            for (int f = 1; f <= length; ++f) {
                ASSERT_EQ(account.At(f), model[static_cast<size_t>(f)]) << "frame " << f;
                ASSERT_EQ(account.CanShow(f), shows(f)) << "frame " << f;
                int forward = 0, back = 0;
                // 0 serves both as "not found yet" and as the expected answer when nothing is
                // found; a start past the end never enters this loop and so expects 0.
                for (int g = f; g <= end && forward == 0; ++g)
                    if (shows(g)) forward = g;
                // Begins no later than the end, so a start past it expects the last frame that can
                // be shown.
                for (int g = std::min(f, end); g >= 1 && back == 0; --g)
                    if (shows(g)) back = g;
                ASSERT_EQ(account.NearestShowable(f, +1), forward) << "from " << f;
                ASSERT_EQ(account.NearestShowable(f, -1), back) << "from " << f;
                const State s = model[static_cast<size_t>(f)];
                if (s != State::Lost && s != State::Undecodable) continue;
                // A run grows only by the very next frame in the same state: "LLUU" makes two
                // runs, and so does "L.L".
                if (!damage.empty() && damage.back().state == s && damage.back().last + 1 == f)
                    damage.back().last = f;
                else
                    damage.push_back({f, f, s});
            }
            ASSERT_EQ(account.Damage(), damage);
        }
    }
}

namespace {

// One frame handed to a chain: its number, whether it is a key frame, whether it decoded.
struct Link {
    // The chain sees a loss only as a gap in these numbers: 2 followed by 5 means that 3 and 4
    // never came.
    unsigned long long number;
    bool key;
    bool decoded = true;
};

struct ChainCase {
    const char* name;
    bool atClipStart;
    std::vector<Link> frames;
    const char* shown;  // one letter a frame: 'y' can be shown, 'n' cannot
};

}  // namespace

// After 1 and 2, frame 5 leaves a gap and is no key frame, so it cannot be shown. Frame 6 follows
// 5 directly but belongs to the same broken group and goes too, until key frame 7 starts afresh.
TEST(FrameChain, AFrameIsShownOnlyWhenItsGroupWasReadAndDecodedInOrderUpToIt) {
    const ChainCase cases[] = {
        {"a group from the clip's start", true, {{1, true}, {2, false}, {3, false}}, "yyy"},
        {"the clip's first frame starts a group, key frame or not", true, {{1, false}, {2, false}}, "yy"},
        {"elsewhere only a key frame starts one", false, {{5, false}, {6, true}, {7, false}}, "nyy"},
        {"frames lost: the rest of their group goes, up to the next key frame",
         true,
         {{1, true}, {2, false}, {5, false}, {6, false}, {7, true}, {8, false}},
         "yynnyy"},
        {"frames lost right before a key frame cost nothing after it",
         true,
         {{1, true}, {2, false}, {4, true}, {5, false}},
         "yyyy"},
        {"a frame that fails takes the rest of its group",
         true,
         {{1, true}, {2, false, false}, {3, false}, {4, true}},
         "ynny"},
        {"a key frame that fails takes its group", true, {{1, true, false}, {2, false}, {3, true}}, "nny"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameChain chain;
        chain.Restart(c.atClipStart);
        std::string shown;
        // Each frame is handed over in order, failed ones included, because the answer depends on
        // what the frames before it left in the chain.
        for (const Link& f : c.frames) shown += chain.Next(f.number, f.key, f.decoded) ? 'y' : 'n';
        EXPECT_EQ(shown, c.shown);
        // A positioning forgets what came before.
        chain.Restart(true);
        // Far from the last number and no key frame, it would break a chain that went on; it is
        // shown only because the restart lets the first frame begin a group whatever its number.
        EXPECT_TRUE(chain.Next(c.frames.front().number + 40, false));
    }
}
