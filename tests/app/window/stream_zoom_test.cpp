// Stream zoom on the real main window: F3 steps through the stream's zoom levels, and the commands
// that rewrite the open file in place (display height of a legacy HWO stream, zoom-encoded flag,
// default zoom scale) change exactly their bytes, refuse what they must with an "Error" box and
// leave the file open again either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "devkit/media/SampleVideo.h"
#include "media/CodecPrivateDataRewrite.h"
#include "support/full_screen_fixture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

using Bytes = std::vector<unsigned char>;

// Binary mode keeps the runtime from translating line ends, so offsets and sizes are those on
// disk. A file that cannot be opened gives an empty vector, not an error.
Bytes ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Assembles four bytes, lowest first, so F0 00 00 00 reads as 240 whatever the alignment of the
// offset. There is no bounds check: offset + 3 must lie inside the vector.
uint32_t Word(const Bytes& bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// A fresh copy of a sample for each case: the commands rewrite it.
std::wstring WriteSample(const std::wstring& name, KYV::devkit::SampleContainer container,
                         unsigned int blockWidth = 8, unsigned int maxZoom = 0) {
    KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
    o.container = container;
    o.path = Folder().path(name);
    o.stream.width = kSampleWidth;
    o.stream.height = kSampleHeight;
    o.stream.frameCount = 12;
    o.stream.keyFrameInterval = 6;
    // These two arguments decide whether the sample can zoom. The defaults, 8 and 0, give a stream
    // flagged as zoom-encoded with scales 1 and 2; the cases that need a flat stream pass 16 and
    // 1.
    o.stream.blockWidth = blockWidth;
    o.stream.maxZoom = maxZoom;
    KYV::devkit::WriteSampleVideo(o);
    return o.path;
}

// Plain copies of two header values, so a test can compare them after the stream they came from is
// gone.
struct Record {
    bool zoomEncoded = false;
    unsigned int defaultScale = 0;
};

// Parses the file again through a stream of its own instead of asking the player, so the result
// shows what a command wrote to disk. The values are copied out before the stream is destroyed on
// return.
Record ReadRecord(const std::wstring& path) {
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream(KYV::GetCodecPrivateData(path, 0));
    const KYV::VelomaCodecPrivateData* record = stream->GetVELOMACodecPrivateData();
    return Record{record->GetZoomEncodedFlag(), record->GetZoomDefaultScale()};
}

class StreamZoomTest : public FullScreenTest {
protected:
    // Creates the window only if there is none, so one test can open several files in turn in the
    // same window. A failed ASSERT here leaves only this helper; the calling test runs on.
    void Open(const std::wstring& path) {
        if (!window->exists()) Create();
        window->open_file(path, true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
    }
    // Checks the end state: a file is open, under the same path, and the title shows it. That
    // alone does not tell a reopened file from one that stayed open; tests that care compare the
    // player pointer as well.
    void ExpectReopened(const std::wstring& path) {
        ASSERT_TRUE(window->file_is_open());
        EXPECT_EQ(window->file_path(), path);
        EXPECT_EQ(Caption(*window).find(path) != std::wstring::npos, true) << Caption(*window);
    }
};

TEST_F(StreamZoomTest, F3CyclesThroughTheStreamsZoomLevels) {
    Open(Sample());
    // The program's own accelerator table is used, so the case covers the binding of F3 to the
    // command as well as the command itself.
    HACCEL keys = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
    auto pressF3 = [&] {
        // The key is addressed to the player's window, as if that had the focus, and goes through
        // the main window's message handling, where the table turns it into a command.
        MSG message{Player(), WM_KEYDOWN, VK_F3, 0, 0, {}};
        window->process_message(message, keys);
        kyvtest::PumpMessages();
    };
    ASSERT_TRUE(window->player()->CanZoom());
    EXPECT_FALSE(Greyed(ID_VIEW_VELOMA_ZOOM));
    EXPECT_FALSE(Checked(ID_VIEW_VELOMA_ZOOM));
    pressF3();
    EXPECT_EQ(window->player()->CurrentZoomScale(), 2.0);
    EXPECT_EQ(window->player()->width(), 2 * kSampleWidth);
    EXPECT_EQ(window->player()->height(), 2 * kSampleHeight);
    EXPECT_TRUE(Checked(ID_VIEW_VELOMA_ZOOM));
    // With two levels the second press wraps round: 1.0 to 2.0, then back to 1.0.
    pressF3();
    EXPECT_EQ(window->player()->CurrentZoomScale(), 1.0);
    EXPECT_EQ(window->player()->width(), kSampleWidth);
    EXPECT_FALSE(Checked(ID_VIEW_VELOMA_ZOOM));
    DestroyAcceleratorTable(keys);

    // A stream without zoom levels ignores the command.
    const std::wstring flat = WriteSample(L"zoom_flat.mkv", KYV::devkit::SampleContainer::Matroska, 16, 1);
    Open(flat);
    ASSERT_FALSE(window->player()->CanZoom());
    EXPECT_TRUE(Greyed(ID_VIEW_VELOMA_ZOOM));
    Command(ID_VIEW_VELOMA_ZOOM);
    EXPECT_EQ(window->player()->CurrentZoomScale(), 1.0);
    ExpectNoNewBox();
}

TEST_F(StreamZoomTest, DisplayHeightIsPatchedInAnHwoCopyAndTheFileReopened) {
    const std::wstring hwo = WriteSample(L"display.hwo", KYV::devkit::SampleContainer::Hwo);
    const Bytes original = ReadAll(hwo);
    // Both words start out equal to the sample's height, 240. Only the one at offset 36, the
    // display height, may change; the one at 28 stays as the frame height that limits it.
    ASSERT_EQ(Word(original, 28), uint32_t(kSampleHeight));
    ASSERT_EQ(Word(original, 36), uint32_t(kSampleHeight));
    Open(hwo);
    // Kept to compare addresses after the refused entries: the same player object means the file
    // was not closed and opened again.
    KYV::DovivozEravereWindow* before = window->player();

    Command(ID_MODFILE_DISPLAY_SIZE);
    // The dialog object belongs to the zoom commands and outlives its window, so this reference
    // still serves after the dialog closes, when GetHwnd() is null, and when it opens again.
    KYV::UserParametersDialog& dialog = window->zoom_commands().display_size_dialog();
    ASSERT_NE(dialog.GetHwnd(), nullptr);
    EXPECT_EQ(Text(dialog.GetHwnd()), L"Set Display Height");
    EXPECT_EQ(Text(dialog.GetLabel(0)), L"Display height:");
    EXPECT_EQ(Text(dialog.GetField(0)), L"240");

    // The field's checks keep the dialog open and the file untouched.
    Enter(dialog, L"242");
    ExpectOneErrorBox(L"Display height must be a multiple of four.", dialog.GetHwnd());
    // Zero is a multiple of four, so it passes the first check and reaches the minimum check.
    Enter(dialog, L"0");
    ExpectOneErrorBox(L"Display height cannot be less than four pixels.", dialog.GetHwnd());
    EXPECT_EQ(window->player(), before);
    EXPECT_EQ(ReadAll(hwo), original);

    // 236 is 4 * 59 and below the frame height of 240, so it passes the field's checks and the
    // rewrite's own.
    Enter(dialog, L"236");
    ExpectNoNewBox();
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    const Bytes patched = ReadAll(hwo);
    // Equal sizes must be certain before the loop below indexes both vectors with one counter.
    ASSERT_EQ(patched.size(), original.size());
    EXPECT_EQ(Word(patched, 36), 236u);
    for (size_t i = 0; i < original.size(); ++i) {
        // Bytes 36 to 39 hold the patched word; a difference anywhere else fails the test.
        if (i < 36 || i >= 40) {
            ASSERT_EQ(patched[i], original[i]) << "byte " << i;
        }
    }
    ExpectReopened(hwo);
    EXPECT_EQ(window->player()->VideoFrameHeight(), 236);

    // Higher than the frame: refused, the file unchanged and open again.
    Command(ID_MODFILE_DISPLAY_SIZE);
    EXPECT_EQ(Text(dialog.GetField(0)), L"236");
    // 244 is 4 * 61, so the field accepts it. The refusal comes from the rewrite, which compares
    // it with the frame height of 240, not with the current display height of 236.
    Enter(dialog, L"244");
    ExpectOneErrorBox(L"display height must not exceed frame height");
    // Compared with the patched bytes, not the original ones: the refusal must leave the earlier
    // change to 236 in place.
    EXPECT_EQ(ReadAll(hwo), patched);
    ExpectReopened(hwo);
}

TEST_F(StreamZoomTest, DisplayHeightRefusesMatroskaAndAFileNoLongerOpen) {
    const std::wstring mkv = WriteSample(L"display.mkv", KYV::devkit::SampleContainer::Matroska);
    const Bytes original = ReadAll(mkv);
    Open(mkv);
    Command(ID_MODFILE_DISPLAY_SIZE);
    KYV::UserParametersDialog& dialog = window->zoom_commands().display_size_dialog();
    // OK is pressed on the value the dialog came up with, so the number is not at fault and the
    // container alone causes the refusal.
    Press(dialog, IDOK);
    ExpectOneErrorBox(L"unsupported file format");
    EXPECT_EQ(ReadAll(mkv), original);
    ExpectReopened(mkv);

    Command(ID_MODFILE_DISPLAY_SIZE);
    // The dialog does not block the main window, so the file can be closed under it. OK must then
    // notice that its file is gone and write nothing.
    Command(ID_FILE_CLOSE);
    Press(dialog, IDOK);
    ExpectOneErrorBox(L"The file this dialog was opened for is no longer open.");
    EXPECT_FALSE(window->file_is_open());
    EXPECT_EQ(ReadAll(mkv), original);

    // Without a file the command opens nothing.
    Command(ID_MODFILE_DISPLAY_SIZE);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST_F(StreamZoomTest, ZoomFlagIsRewrittenAndReadBack) {
    for (auto container : {KYV::devkit::SampleContainer::Matroska, KYV::devkit::SampleContainer::Hwo}) {
        const bool hwo = container == KYV::devkit::SampleContainer::Hwo;
        SCOPED_TRACE(hwo ? "hwo" : "mkv");
        const std::wstring path = WriteSample(hwo ? L"flag.hwo" : L"flag.mkv", container);
        ASSERT_TRUE(ReadRecord(path).zoomEncoded);
        Open(path);
        // Taken before the command, because the rewrite closes and reopens the file and the player
        // has to be placed again.
        const RECT player = ChildRect(Player());

        Command(ID_MODFILE_TOGGLE_ZOOM);
        ExpectNoNewBox();
        EXPECT_FALSE(ReadRecord(path).zoomEncoded);
        ExpectReopened(path);
        EXPECT_FALSE(window->player()->IsZoomEncoded());
        // The player is put back where it was.
        EXPECT_EQ(RectText(ChildRect(Player())), RectText(player));

        // Turning the flag back on is accepted here because the sample has a block width of 8; the
        // flat sample with 16 is refused.
        Command(ID_MODFILE_TOGGLE_ZOOM);
        ExpectNoNewBox();
        EXPECT_TRUE(ReadRecord(path).zoomEncoded);
        EXPECT_TRUE(window->player()->IsZoomEncoded());
    }
}

TEST_F(StreamZoomTest, TurningZoomOffWhileZoomedReopensAtTheOnlyScaleLeft) {
    const std::wstring path = WriteSample(L"zoomed.mkv", KYV::devkit::SampleContainer::Matroska);
    Open(path);
    Command(ID_VIEW_VELOMA_ZOOM);
    ASSERT_EQ(window->player()->CurrentZoomScale(), 2.0);
    Command(ID_MODFILE_TOGGLE_ZOOM);
    ExpectNoNewBox();
    EXPECT_FALSE(ReadRecord(path).zoomEncoded);
    ExpectReopened(path);
    // The player stood at 2.0 when the flag went, and a stream without zoom encoding has no such
    // level, so the old scale must not be carried over the reopening.
    EXPECT_EQ(window->player()->CurrentZoomScale(), 1.0);
    EXPECT_EQ(window->player()->width(), kSampleWidth);
}

TEST_F(StreamZoomTest, DefaultZoomScaleIsRewrittenAndReadBack) {
    const std::wstring path = WriteSample(L"default.mkv", KYV::devkit::SampleContainer::Matroska);
    ASSERT_EQ(ReadRecord(path).defaultScale, 1u);
    Open(path);
    // The rewrite commands have no menu items; their effect is the file's and the player's.
    for (unsigned int id : {ID_MODFILE_TOGGLE_ZOOM, ID_MODFILE_DEFAULT_ZOOM_100, ID_MODFILE_DEFAULT_ZOOM_200,
                            ID_MODFILE_DISPLAY_SIZE})
        EXPECT_FALSE(Exists(id));
    EXPECT_EQ(window->player()->DefaultZoomScale(), 1.0);

    Command(ID_MODFILE_DEFAULT_ZOOM_200);
    ExpectNoNewBox();
    // The file stores the scale as a whole number, 2, which the player reports as 2.0. Both are
    // checked, since the player's value shows the header was read again.
    EXPECT_EQ(ReadRecord(path).defaultScale, 2u);
    ExpectReopened(path);
    EXPECT_EQ(window->player()->DefaultZoomScale(), 2.0);

    Command(ID_MODFILE_DEFAULT_ZOOM_100);
    ExpectNoNewBox();
    EXPECT_EQ(ReadRecord(path).defaultScale, 1u);
    EXPECT_EQ(window->player()->DefaultZoomScale(), 1.0);
}

// A file the user marked read-only is never rewritten, whichever header command is asked: the
// command says why in its "Error" box, the file keeps every byte and is open again. (Wine run by
// root would let the writes through: the refusal is the program's own.)
TEST_F(StreamZoomTest, AReadOnlyFileIsNeverRewritten) {
    const std::wstring hwo = WriteSample(L"locked.hwo", KYV::devkit::SampleContainer::Hwo);
    const std::wstring mkv = WriteSample(L"locked.mkv", KYV::devkit::SampleContainer::Matroska);
    const struct {
        const char* name;
        // A reference to one of the two strings above, which must outlive the table. Rows share
        // the two files, so each row has to leave its file writable and unchanged.
        const std::wstring& path;
        unsigned int command;
    } cases[] = {{"display height", hwo, ID_MODFILE_DISPLAY_SIZE},
                 {"zoom flag", mkv, ID_MODFILE_TOGGLE_ZOOM},
                 {"zoom flag of a legacy stream", hwo, ID_MODFILE_TOGGLE_ZOOM},
                 {"default zoom 200", mkv, ID_MODFILE_DEFAULT_ZOOM_200},
                 {"default zoom 100", hwo, ID_MODFILE_DEFAULT_ZOOM_100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = ReadAll(c.path);
        // Set before the opening, so the row also shows that a read-only file opens normally and
        // only the rewrite is refused.
        ASSERT_TRUE(SetFileAttributesW(c.path.c_str(), FILE_ATTRIBUTE_READONLY));
        Open(c.path);
        Command(c.command);
        if (c.command == ID_MODFILE_DISPLAY_SIZE)
            Enter(window->zoom_commands().display_size_dialog(), L"236");
        const auto& all = boxes.Boxes();
        // Exactly one box more than those already accounted for; the assertion also guards the
        // index used below.
        ASSERT_EQ(all.size(), seen + 1) << testing::PrintToString(BoxTexts());
        EXPECT_EQ(all[seen].caption, L"Error");
        EXPECT_NE(all[seen].text.find(L"\"" + c.path + L"\": the file is read-only"), std::wstring::npos)
            << all[seen].text;
        // Moves the count past this row's box, so the next row again expects just one new one.
        seen = all.size();
        EXPECT_EQ(ReadAll(c.path), original);
        ExpectReopened(c.path);
        // Cleared for later rows that use the same file, and because Windows refuses to delete a
        // file with this attribute.
        ASSERT_TRUE(SetFileAttributesW(c.path.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}

TEST_F(StreamZoomTest, StreamsWithoutZoomRefuseAndStayUntouched) {
    const std::wstring path = WriteSample(L"flat.mkv", KYV::devkit::SampleContainer::Matroska, 16, 1);
    const Bytes original = ReadAll(path);
    ASSERT_FALSE(ReadRecord(path).zoomEncoded);
    Open(path);

    Command(ID_MODFILE_TOGGLE_ZOOM);
    ExpectOneErrorBox(L"Cannot set zoom encoding flag; blocksize is too large.");
    EXPECT_EQ(ReadAll(path), original);
    ExpectReopened(path);

    // A stream without zoom encoding has no default scale: the commands are greyed and do nothing,
    // not even the reopening.
    const KYV::DovivozEravereWindow* player = window->player();
    for (unsigned int id : {ID_MODFILE_DEFAULT_ZOOM_100, ID_MODFILE_DEFAULT_ZOOM_200}) {
        // These commands have no menu items to look at, so the window is asked for their state
        // directly.
        EXPECT_FALSE(window->command_enabled(id)) << id;
        Command(id);
    }
    ExpectNoNewBox();
    EXPECT_EQ(ReadAll(path), original);
    // The same player object shows that the file was not reopened.
    EXPECT_EQ(window->player(), player);
    // Asked of the command itself, the rewrite still refuses.
    window->zoom_commands().command_modfile_default_veloma_zoom_scale(2.0);
    ExpectNoNewBox();
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(window->player(), player);

    // Without a file the rewrites do nothing.
    Command(ID_FILE_CLOSE);
    for (unsigned int id : {ID_MODFILE_TOGGLE_ZOOM, ID_MODFILE_DEFAULT_ZOOM_100, ID_MODFILE_DEFAULT_ZOOM_200})
        Command(id);
    ExpectNoNewBox();
    EXPECT_FALSE(window->file_is_open());
    EXPECT_EQ(ReadAll(path), original);
}

}  // namespace
}  // namespace apptest
