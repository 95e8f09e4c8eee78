// The frame saver through its face, over a window made up for the test: the BMP holds the
// picture the window gives, the ZOM one track with the encoded frame's bytes unchanged and the
// frame's duration as played; the open file is refused by any name before anything else is
// asked; the loader stops while the frame is taken and runs again afterwards when it ran, also
// after a refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "player/FrameSaver.h"
#include "support/bmp_file_reading.h"
#include "support/player_fixture_files.h"
#include "support/synthetic_stream.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;

namespace {

Time Seconds(double seconds) {
    Time time;
    time.SetTotalSeconds(seconds);
    return time;
}

// Stands in for the player's window and keeps a record as it answers: what was asked for, how the
// loader was switched, and whether it ran at the moment the encoded frame was taken. The tests set
// the public fields before a save and read the record after it.
class MadeUpWindow : public FrameSaver::Window {
public:
    enum class Frame { Key, Predicted, None };

    string OpenFile() const override { return open; }
    const dibsection& CurrentPicture() override {
        ++asked;
        return picture;
    }
    bool LoaderRunning() const override { return running; }
    // Every call is logged, even one that changes nothing, so stopping a loader that already
    // stands still shows up as {false}.
    void EnableLoader(bool on) override {
        switches.push_back(on);
        running = on;
    }
    std::unique_ptr<IMediaSample> CurrentEncodedFrame() override {
        ++asked;
        // Noted here because a save may have the loader running again by the time it returns;
        // afterwards the state during the call could no longer be seen.
        runningWhenTaken = running;
        if (frame == Frame::None) return nullptr;
        // Predicted gives the same bytes as Key and differs only in the key flag, so a refusal can
        // only come from that flag.
        return std::make_unique<BaseMediaSample>(Time(), Time(), 7, frame == Frame::Key,
                                                 static_cast<unsigned int>(encoded.size()), encoded.data(),
                                                 kCopyModeCopied);
    }
    IMediaStream& VideoStream() override { return *stream; }
    Time FrameDuration() const override { return duration; }

    string open;
    dibsection picture;
    bool running = false;
    std::vector<bool> switches;  // the loader's, in order
    bool runningWhenTaken = false;
    int asked = 0;  // pictures and frames asked for
    Frame frame = Frame::Key;
    // The zero in the middle would cut the data short if it were ever handled as a C string.
    std::vector<unsigned char> encoded{0x4B, 0x59, 0x56, 0x00, 0xFF, 0x10, 0x20, 0x30, 0x41};
    std::unique_ptr<VELOMAVideoMediaStream> stream = playertest::MakeStream({});
    Time duration = Seconds(0.1);
};

class FrameSaverTest : public testing::Test {
protected:
    // The open file really exists on disk, so the refusal test can reach it under other spellings
    // and compare its bytes.
    void SetUp() override { window.open = folder.write(L"open.mkv", kyvtest::Bytes(64, 0x5A)); }
    std::wstring In(const std::wstring& name) { return folder.path() + L"\\" + name; }

    kyvtest::TempFolder folder;
    MadeUpWindow window;
    // Declared after the window it is built on: members are constructed in this order and
    // destroyed in reverse.
    FrameSaver saving{window};
};

}  // namespace

TEST_F(FrameSaverTest, ABmpHoldsTheWindowsPictureAndLeavesTheLoaderAlone) {
    constexpr int kWidth = 13, kHeight = 7;  // rows of 39 bytes: the file pads them, the picture not
    // 13 pixels of 3 bytes make 39, which a BMP row rounds up to 40, while a 32-bit row here needs
    // 13 * 4 = 52.
    window.picture.create32(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = window.picture.pixel_addr() + y * window.picture.rowbytes() + x * 4;
            // Each channel follows its own formula, so swapped channels or flipped rows show. The
            // last pixel (12, 6) gets 228, 222 and 78: nothing wraps past 255.
            p[0] = uint8_t(x * 19), p[1] = uint8_t(y * 37), p[2] = uint8_t(x + y * 11), p[3] = 255;
        }
    window.running = true;
    // The name ends in .png on purpose: the format argument decides what is written, and the name
    // stays as given.
    saving.Save(In(L"shot.png"), kFrameFormatBMP);
    playertest::BmpPicture bmp;
    ASSERT_TRUE(playertest::ReadBmp(In(L"shot.png"), bmp)) << "written at exactly the path given";
    EXPECT_TRUE(playertest::SameAsPicture(bmp, window.picture.pixel_addr(), window.picture.rowbytes(), kWidth,
                                          kHeight));
    EXPECT_TRUE(window.switches.empty());
}

TEST_F(FrameSaverTest, AZomHoldsOneKeyFrameOfTheEncodedBytesForAFramesDuration) {
    window.running = true;
    // Differs from the fixture's 0.1 s and from the stream's 1 / 25 = 0.04 s, so the 0.2 read back
    // below can only come from FrameDuration.
    window.duration = Seconds(0.2);  // five frames of the stream's own 25 a second
    saving.Save(In(L"frame.mkv"), kFrameFormatZOM);
    ASSERT_TRUE(file_exists(In(L"frame.mkv")));
    EXPECT_FALSE(file_exists(In(L"frame.mkv.zom")));
    std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
        {new FileByteStream(In(L"frame.mkv"), bytestream::mode_read)}));
    ASSERT_EQ(reader->GetNumberOfMediaStreams(), 1u);
    IMediaStream& track = *reader->GetStreams()[0];
    ASSERT_NE(dynamic_cast<VELOMAVideoMediaStream*>(&track), nullptr);
    EXPECT_DOUBLE_EQ(track.GetDuration().TotalSeconds(), 0.2);
    IMediaStreamReader* frames = reader->GetMediaStreamReader(track);
    std::unique_ptr<IMediaSample> stored(frames->GetNextSample());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->IsKeyFrame());
    // Fatal when the sizes differ, since memcmp below would otherwise read past the shorter
    // buffer.
    ASSERT_EQ(stored->GetDataSize(), window.encoded.size());
    EXPECT_EQ(std::memcmp(stored->GetData(), window.encoded.data(), window.encoded.size()), 0);
    // The unique_ptr frees a surplus sample should one turn up.
    EXPECT_EQ(std::unique_ptr<IMediaSample>(frames->GetNextSample()), nullptr);
}

TEST_F(FrameSaverTest, TheLoaderStopsWhileTheFrameIsTakenAndRunsAgainAsItDid) {
    struct Case {
        const char* name;
        MadeUpWindow::Frame frame;
        bool running;
        bool written;
        std::vector<bool> switches;
    };
    // A stopped loader still gets the one switch off but is not switched on afterwards; a running
    // one gets both, whether the save succeeds or throws.
    const Case cases[] = {
        {"key frame, loader running", MadeUpWindow::Frame::Key, true, true, {false, true}},
        {"key frame, loader stopped", MadeUpWindow::Frame::Key, false, true, {false}},
        {"no key frame, loader running", MadeUpWindow::Frame::Predicted, true, false, {false, true}},
        {"no key frame, loader stopped", MadeUpWindow::Frame::Predicted, false, false, {false}},
        {"no frame, loader running", MadeUpWindow::Frame::None, true, false, {false, true}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, frame1.zom to frame5.zom, so one written earlier cannot
        // answer for a later case.
        const std::wstring target = In(L"frame" + std::to_wstring(++n) + L".zom");
        window.frame = c.frame;
        window.running = c.running;
        window.switches.clear();
        // Starts as true so that the check below passes only if the frame was really asked for,
        // with the loader stopped.
        window.runningWhenTaken = true;
        if (c.frame == MadeUpWindow::Frame::Key) {
            saving.Save(target, kFrameFormatZOM);
        } else if (c.frame == MadeUpWindow::Frame::Predicted) {
            // Caught by hand rather than with EXPECT_THROW because the message is checked too.
            try {
                saving.Save(target, kFrameFormatZOM);
                ADD_FAILURE() << "nothing thrown";
            } catch (const media_sample_not_key_frame& e) {
                EXPECT_NE(e.describe_simple().find(L"video"), std::wstring::npos);
            }
        } else {
            EXPECT_THROW(saving.Save(target, kFrameFormatZOM), exception);
        }
        EXPECT_FALSE(window.runningWhenTaken);
        EXPECT_EQ(window.switches, c.switches);
        EXPECT_EQ(window.running, c.running);
        EXPECT_EQ(file_exists(target), c.written);
    }
}

TEST_F(FrameSaverTest, TheOpenFileIsRefusedByAnyNameBeforeAnythingIsAsked) {
    // Compared after each refusal, to show that the file was not truncated or overwritten before
    // the exception.
    const auto before = playertest::ReadBytes(window.open);
    // With a picture at hand, a BMP save has no other cause to fail than the name.
    window.picture.create32(4, 4);
    window.running = true;
    // One name differs in letter case, the other has a "." step in its path; comparing the strings
    // as they are would miss both.
    const std::wstring names[] = {In(L"OPEN.MKV"), folder.path() + L"\\.\\open.mkv"};
    for (const std::wstring& name : names)
        for (FrameFormat format : {kFrameFormatBMP, kFrameFormatZOM}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format));
            EXPECT_THROW(saving.Save(name, format), data_exception);
            // The count is not reset between rounds, so it must stay at zero over all four pairs
            // of name and format.
            EXPECT_EQ(window.asked, 0);
            EXPECT_TRUE(window.switches.empty());
            EXPECT_EQ(playertest::ReadBytes(window.open), before);
        }
}
