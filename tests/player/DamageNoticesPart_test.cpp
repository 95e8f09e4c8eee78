// The notices of damage as a part of their own: told as the picture meets a run or jumps across it,
// as the account learns of a run beside the picture, all at once when nothing can be shown, and a
// run learned a piece at a time told in one line.
#include "player/DamageNotices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace KYV;

namespace {

using State = FrameAccount::State;

class FakeWindow : public DamageNotices::Window {
public:
    const FrameAccount& Account() const override { return account; }
    void Show(const string& text) override { shown.push_back(std::wstring(text.c_str())); }
    void Replace(const string& earlier, const string& text) override {
        replaced.push_back({std::wstring(earlier.c_str()), std::wstring(text.c_str())});
    }
    bool PictureStill() const override { return still; }
    void Redraw() override { ++redraws; }

    FrameAccount account;
    std::vector<std::wstring> shown;
    std::vector<std::pair<std::wstring, std::wstring>> replaced;
    bool still = false;
    int redraws = 0;
};

class DamageNoticesPart : public testing::Test {
protected:
    DamageNoticesPart() { window.account.Reset(20); }
    FakeWindow window;
    DamageNotices part;
};

}  // namespace

TEST_F(DamageNoticesPart, TheTextsNameTheFramesAndTheKindOfDamage) {
    EXPECT_EQ(std::wstring(DamageNotices::Text({4, 4, State::Undecodable}).c_str()), L"Frame 4 cannot be decoded");
    EXPECT_EQ(std::wstring(DamageNotices::Text({4, 6, State::Undecodable}).c_str()),
              L"Frames 4 to 6 cannot be decoded");
    EXPECT_EQ(std::wstring(DamageNotices::Text({9, 9, State::Lost}).c_str()), L"The file is damaged at frame 9");
    EXPECT_EQ(std::wstring(DamageNotices::Text({9, 12, State::Lost}).c_str()),
              L"The file is damaged at frames 9 to 12");
}

TEST_F(DamageNoticesPart, ThePictureMeetingARunOrJumpingAcrossItTellsIt) {
    window.account.Note(5, 6, State::Lost);
    window.account.Note(7, 8, State::Undecodable);  // touches: met together
    window.account.Note(15, 15, State::Lost);
    part.PictureAt(window, 1);
    part.PictureAt(window, 3);
    EXPECT_TRUE(window.shown.empty());
    part.PictureAt(window, 4);  // the last frame before the span
    EXPECT_EQ(window.shown, (std::vector<std::wstring>{L"The file is damaged at frames 5 to 6",
                                                        L"Frames 7 to 8 cannot be decoded"}));
    part.PictureAt(window, 4);  // drawn again: nothing new
    EXPECT_EQ(window.shown.size(), 2u);
    part.PictureAt(window, 11);  // across the span: met again
    EXPECT_EQ(window.shown.size(), 4u);
    part.PictureAt(window, 12);  // nothing beside it
    EXPECT_EQ(window.shown.size(), 4u);
    part.PictureAt(window, 18);  // a jump across frame 15
    ASSERT_EQ(window.shown.size(), 5u);
    EXPECT_EQ(window.shown.back(), L"The file is damaged at frame 15");
    EXPECT_TRUE(window.replaced.empty());
}

TEST_F(DamageNoticesPart, ARunLearnedBesideThePictureIsToldAtOnceAndAGrowingRunKeepsItsLine) {
    part.PictureAt(window, 4);
    window.account.Note(12, 12, State::Lost);  // far from the picture: told when met
    window.account.Note(5, 5, State::Undecodable);
    window.still = true;
    part.Learned(window);
    EXPECT_EQ(window.shown, (std::vector<std::wstring>{L"Frame 5 cannot be decoded"}));
    EXPECT_EQ(window.redraws, 1);  // paused: nothing else draws the notice
    part.Learned(window);          // nothing learned since
    EXPECT_EQ(window.redraws, 1);

    window.account.Note(6, 7, State::Undecodable);
    part.Learned(window);
    EXPECT_EQ(window.shown.size(), 1u);
    ASSERT_EQ(window.replaced.size(), 1u);
    EXPECT_EQ(window.replaced[0].first, L"Frame 5 cannot be decoded");
    EXPECT_EQ(window.replaced[0].second, L"Frames 5 to 7 cannot be decoded");
}

TEST_F(DamageNoticesPart, WithNothingToShowEveryRunIsToldAsItIsLearned) {
    window.account.Reset(3);
    window.account.Note(1, 1, State::Lost);
    window.account.Note(2, 3, State::Undecodable);
    part.Learned(window);
    EXPECT_EQ(window.shown, (std::vector<std::wstring>{L"The file is damaged at frame 1",
                                                        L"Frames 2 to 3 cannot be decoded"}));
    EXPECT_EQ(window.redraws, 0);  // playing on: the next draw shows them
}
