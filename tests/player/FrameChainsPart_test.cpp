// What reading and decoding in the stream's order learn, through the part alone: a frame lost in
// reading or failed in decoding takes the frames of its group after it up to the next key frame,
// the account learns each frame that cannot be shown, a positioning starts the chains again, and a
// frame read only to be kept in step tells the account nothing.
#include "player/FrameChains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "media/MediaSample.h"

using namespace KYV;

namespace {

constexpr int kClip = 20;

// A sample numbered number, a key frame or not; one whose type cannot be told throws.
class Sample : public BaseMediaSample {
public:
    Sample(unsigned long long number, bool key, bool untold = false)
        : BaseMediaSample(Time(), Time(), number, key, 0, nullptr, kCopyModeBorrowed), untold(untold) {}
    bool IsKeyFrame() const override {
        if (untold) KYV_THROW(exception, L"no frame type");
        return BaseMediaSample::IsKeyFrame();
    }

private:
    bool untold;
};

// Frames as text: a number then K (key frame), P (one that follows its predecessor) or ? (a type
// that cannot be told), and for decoding an x when the decoding failed ("1K 2P 3Px 4P 5K").
struct Frame {
    unsigned long long number;
    char type;
    bool failed;
};

std::vector<Frame> FramesOf(const std::string& text) {
    std::vector<Frame> frames;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        size_t digits = 0;
        while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
        frames.push_back(
            {std::stoull(word.substr(0, digits)), word[digits], word.find('x') != std::string::npos});
        at = end + 1;
    }
    return frames;
}

std::string Undecodable(const FrameAccount& account) {
    std::string runs;
    for (const FrameAccount::Run& run : account.Damage()) {
        EXPECT_EQ(run.state, FrameAccount::State::Undecodable);
        runs += (runs.empty() ? "" : " ") + std::to_string(run.first) + "-" + std::to_string(run.last);
    }
    return runs;
}

}  // namespace

TEST(FrameChainsPart, AFrameLostOrFailedTakesItsGroupUpToTheNextKeyFrame) {
    struct Case {
        const char* what;
        bool reading;      // the frames are read (else decoded)
        bool atClipStart;  // the positioning's
        const char* frames;
        const char* shown;  // per frame, 1 shown
        const char* account;
    };
    const Case cases[] = {
        {"reading, whole", true, false, "1K 2P 3P 4K 5P", "11111", ""},
        {"reading, 3 lost", true, false, "1K 2P 4P 5P 6K 7P", "110011", "4-5"},
        {"reading, a key frame lost", true, false, "1K 2P 3P 5P 6K", "11101", "5-5"},
        {"reading, after a positioning away from the start", true, false, "7P 8P 9K 10P", "0011", "7-8"},
        {"reading, at the clip's start", true, true, "1P 2P 3K", "111", ""},
        {"reading, a type not told is no key frame", true, false, "1K 3? 4K", "101", "3-3"},
        {"decoding, whole", false, false, "1K 2P 3P", "111", ""},
        {"decoding, 2 failed", false, false, "1K 2Px 3P 4P 5K 6P", "100011", "2-4"},
        {"decoding, a key frame failed", false, false, "1Kx 2P 3K", "001", "1-2"},
        {"decoding, 3 lost before it", false, false, "1K 2P 4P 5K", "1101", "4-4"},
        {"decoding, after a positioning away from the start", false, false, "9P 10K", "01", "9-9"},
        {"decoding, at the clip's start", false, true, "1P 2P", "11", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameAccount account;
        account.Reset(kClip);
        FrameChains chains(account);
        chains.Restart(c.atClipStart);
        std::string shown;
        for (const Frame& f : FramesOf(c.frames)) {
            Sample sample(f.number, f.type == 'K', f.type == '?');
            const bool key = FrameChains::IsKeyFrame(sample);
            shown +=
                (c.reading ? chains.LearnReading(sample) : chains.LearnDecoding(f.number, key, !f.failed))
                    ? '1'
                    : '0';
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Undecodable(account), c.account);
    }
}

TEST(FrameChainsPart, AFrameKeptInStepTellsTheAccountNothingButTheReadingGoesOnFromIt) {
    FrameAccount account;
    account.Reset(kClip);
    FrameChains chains(account);
    chains.Restart(false);
    // Read on the way back to a key frame: no damage, though no chain had started.
    Sample behind(4, false);
    chains.KeepReadingInStep(behind);
    EXPECT_EQ(Undecodable(account), "");
    Sample key(5, true);
    chains.KeepReadingInStep(key);
    // The loader reads on from there: 6 follows 5 in its chain, 8 follows a frame lost.
    Sample next(6, false);
    EXPECT_TRUE(chains.LearnReading(next));
    Sample afterLost(8, false);
    EXPECT_FALSE(chains.LearnReading(afterLost));
    EXPECT_EQ(Undecodable(account), "8-8");
}

TEST(FrameChainsPart, APositioningStartsBothChainsAgain) {
    FrameAccount account;
    account.Reset(kClip);
    FrameChains chains(account);
    chains.Restart(true);
    Sample first(1, true), lost(3, false);
    EXPECT_TRUE(chains.LearnReading(first));
    EXPECT_FALSE(chains.LearnReading(lost));
    EXPECT_TRUE(chains.LearnDecoding(3, false, true))
        << "decoding's chain is its own: nothing was decoded before 3";
    // Back at the clip's start, the frames follow one another again in both chains.
    chains.Restart(true);
    Sample again(1, false), second(2, false);
    EXPECT_TRUE(chains.LearnReading(again));
    EXPECT_TRUE(chains.LearnReading(second));
    EXPECT_TRUE(chains.LearnDecoding(1, false, true));
    EXPECT_TRUE(chains.LearnDecoding(2, false, true));
    // Frames beyond the numbers the account holds are not noted.
    chains.Restart(false);
    EXPECT_FALSE(chains.LearnDecoding(0x100000000ull, false, true));
    EXPECT_EQ(Undecodable(account), "3-3");
}
