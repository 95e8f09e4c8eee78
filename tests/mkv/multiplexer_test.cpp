// The multiplexer byte for byte: whole files built by hand (one frame; no frame), the records as
// the elements write them, the primary track, and the calling-order errors.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_test_support.h"
#include "support/mkv_written_file.h"

using namespace mkvtest;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An unsigned element at its fewest bytes.
Bytes Uint(unsigned long long id, unsigned long long value) {
    // The width starts at 1 so that zero still gets one payload byte, and the bound of 8 keeps the
    // shift below 64, where it would be undefined. 1000000 is 0x0F4240 and takes 3 bytes.
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) ++width;
    return Element(id, BigEndian(value, width));
}

// The bit pattern of the double is copied unchanged and then written highest byte first, at 8
// bytes for every value: 1.0 gives 3F F0 followed by six zero bytes.
Bytes Double(unsigned long long id, double value) {
    unsigned long long bits = 0;
    std::memcpy(&bits, &value, 8);
    return Element(id, BigEndian(bits, 8));
}

// A Seek entry with its position at 8 bytes.
Bytes SeekEntry(unsigned long long id, unsigned long long position) {
    // The size byte 0x92 stands for 18 payload bytes: 3 + 4 for the ID and 3 + 8 for the position.
    // That fits four-byte IDs only, and makes every entry 21 bytes long whatever the position is.
    return Bytes{0x4D, 0xBB, 0x92, 0x53, 0xAB, 0x84} + Id(id) + Bytes{0x53, 0xAC, 0x88} +
           BigEndian(position, 8);
}

// The size byte 0xA3 stands for 35 payload bytes, so the header is 40 bytes in all. The Segment ID
// therefore starts at offset 40, its 8-byte size at 44 and its payload at 52, which the offsets in
// the tests build on.
const Bytes kDefaultEbml = {0x1A, 0x45, 0xDF, 0xA3, 0xA3, 0x42, 0x86, 0x81, 0x01, 0x42,
                            0xF7, 0x81, 0x01, 0x42, 0xF2, 0x81, 0x04, 0x42, 0xF3, 0x81,
                            0x08, 0x42, 0x82, 0x88, 'm',  'a',  't',  'r',  'o',  's',
                            'k',  'a',  0x42, 0x87, 0x81, 0x01, 0x42, 0x85, 0x81, 0x01};

// The Info element of the default record: no file name, DateUTC 1 whatever the date text.
Bytes DefaultInfo() {
    // The order of the elements counts, because the tests compare whole files. The payload is 83
    // bytes, 88 with the ID and the one-byte size.
    return Element(0x1549A966,
                   Uint(0x2AD7B1, 1000000) + Uint(0x2AD7B2, 1000000000) + Double(0x4489, 0.0) +
                       Bytes{0x44, 0x61, 0x88, 0, 0, 0, 0, 0, 0, 0, 0x01} + Element(0x7BA9, Text("Segment")) +
                       Element(0x4D80, Text("ZUNK_VELOMA_KYV")) + Element(0x5741, Text("ZUNK_VELOMA_KYV")));
}

// Each call returns a fresh record that a test can change before registering it. The display size
// and MaxCache are left at their defaults on purpose, since SmallVideoEntry expects what the
// writer makes of them.
MKV::_TrackData SmallVideoTrack() {
    MKV::_TrackData track;
    track.trackNumber = 1;
    track.trackUID = 1;
    track.trackType = 1;
    track.codecID = "V_TEST";
    track.defaultDuration = 40000000;
    track.video.pixelWidth = 4;
    track.video.pixelHeight = 2;
    return track;
}

// SmallVideoTrack as its TrackEntry: the display size comes from the pixel size, MaxCache 0,
// TrackTimecodeScale and Gamma 1.0, no frame rate.
Bytes SmallVideoEntry() {
    // No display size was set, yet 0x54B0 and 0x54BA carry 4 and 2, the pixel width and height,
    // because the display unit 0x54B2 is 0.
    Bytes video = Uint(0x9A, 0) + Uint(0x53B8, 0) + Uint(0xB0, 4) + Uint(0xBA, 2) + Uint(0x54AA, 0) +
                  Uint(0x54BB, 0) + Uint(0x54CC, 0) + Uint(0x54DD, 0) + Uint(0x54B0, 4) + Uint(0x54BA, 2) +
                  Uint(0x54B2, 0) + Uint(0x54B3, 0) + Double(0x2FB523, 1.0);
    return Element(0xAE, Uint(0xD7, 1) + Uint(0x73C5, 1) + Uint(0x83, 1) + Uint(0xB9, 1) + Uint(0x88, 1) +
                             Uint(0x55AA, 0) + Uint(0x9C, 1) + Uint(0x6DE7, 0) + Uint(0x6DF8, 0) +
                             Uint(0x23E383, 40000000) + Double(0x23314F, 1.0) + Uint(0x55EE, 0) +
                             Element(0x22B59C, Text("eng")) + Element(0x86, Text("V_TEST")) + Uint(0xAA, 1) +
                             Element(0xE0, video));
}

// A multiplexer over a memory stream whose bytes land in `file` when the multiplexer closes it.
class WrittenByMultiplexer : public testing::Test {
protected:
    void Open(const MKV::_SegmentInfo& info = {}) {
        // The multiplexer takes over the stream once the open succeeds and deletes it, so no test
        // that uses this helper frees it.
        mux.OpenContainer(*new SinkStream(file), MKV::_EbmlHeader(), info);
    }
    // The entry of the track registered first, as written.
    Bytes EntryOf(MKV::_TrackData track) {
        // Needs Open first, and works once per test because it closes the container. The empty
        // frame is there because the track list goes to the file with the first frame; without one
        // it would be missing.
        mux.RegisterTrack(track);
        mux.WriteFrame(track.trackNumber, 0, 0, true, {});
        mux.CloseContainer();
        WrittenFile written(file);
        for (const WrittenElement& e : written.level1)
            if (e.id == 0x1654AE6B) {
                WrittenElement entry = written.Children(e).at(0);
                // The range runs from the first ID byte to the end of the payload, so the result
                // includes the entry's own header and compares directly with a built Element.
                return Bytes(file.begin() + entry.start, file.begin() + entry.data + entry.size);
            }
        return {};
    }

    // Declared before the multiplexer so that it is destroyed after it: a test that ends early
    // leaves the stream to the multiplexer's destructor, and the stream still refers to these
    // bytes.
    Bytes file;
    MKV::MKV_ContainerMultiplexer mux;
};

TEST_F(WrittenByMultiplexer, OneFrameFileByteForByte) {
    Open();
    MKV::_TrackData track = SmallVideoTrack();
    mux.RegisterTrack(track);
    mux.WriteFrame(1, 0, 40, true, {0xAA, 0xBB, 0xCC});
    mux.CloseContainer();

    // 40 bytes of EBML header, 4 of Segment ID and 8 of Segment size. Positions stored inside the
    // file count from here, not from the start of the file.
    const unsigned long long segmentStart = 52;
    Bytes info = DefaultInfo();
    Bytes tracks = Element(0x1654AE6B, SmallVideoEntry());
    // ClusterTimecode 0 and one SimpleBlock: 12 payload bytes behind an 8-byte size.
    Bytes cluster = Bytes{0x1F, 0x43, 0xB6, 0x75, 0x01, 0, 0, 0, 0, 0, 0, 0x0C, 0xE7, 0x81, 0x00} +
                    Bytes{0xA3, 0x87, 0x81, 0x00, 0x00, 0x80, 0xAA, 0xBB, 0xCC};
    // The Segment payload starts at 52 and the seek head takes 5 + 4 * 21 = 89 bytes, which gives
    // 141. Each later offset adds the size of the element before it, so Tracks starts at 141 + 88
    // = 229.
    const unsigned long long infoAt = 141;
    const unsigned long long tracksAt = infoAt + info.size();
    const unsigned long long clusterAt = tracksAt + tracks.size();
    const unsigned long long cuesAt = clusterAt + cluster.size();
    Bytes cues = Element(
        0x1C53BB6B, Element(0xBB, Uint(0xB3, 0) + Element(0xB7, Uint(0xF7, 1) + Uint(0xF1, clusterAt - 52))));
    // 0xD4 is a one-byte size of 84, four entries of 21 bytes. The entries follow the order of the
    // elements in the file.
    Bytes seekHead = Bytes{0x11, 0x4D, 0x9B, 0x74, 0xD4} + SeekEntry(0x1549A966, infoAt - segmentStart) +
                     SeekEntry(0x1654AE6B, tracksAt - segmentStart) +
                     SeekEntry(0x1F43B675, clusterAt - segmentStart) +
                     SeekEntry(0x1C53BB6B, cuesAt - segmentStart);
    Bytes body = seekHead + info + tracks + cluster + cues;
    // The leading 0x01 marks an 8-byte size whose value fills the other 7 bytes, so the Segment
    // size keeps its width however small the body is.
    Bytes expected = kDefaultEbml + Bytes{0x18, 0x53, 0x80, 0x67, 0x01} + BigEndian(body.size(), 7) + body;

    EXPECT_EQ(file, expected);
    EXPECT_EQ(seekHead.size(), 89u);
    EXPECT_EQ(BigEndian(infoAt - segmentStart, 8), BigEndian(89, 8));
    EXPECT_EQ(body.size(), file.size() - 52);
    EXPECT_EQ(mux.SegmentStartPosition(), segmentStart);
    // This position counts from the start of the file, unlike the cluster position in the Cues,
    // which is smaller by 52.
    EXPECT_EQ(mux.Segment()->Clusters()->FirstClusterPosition(), clusterAt);
}

// The track is registered but never reaches the file, since no frame triggers the writing of the
// list. Its seek entry and that of the cluster have nothing to point to.
TEST_F(WrittenByMultiplexer, AFileClosedWithoutFramesVoidsTheTracksAndClusterEntries) {
    Open();
    MKV::_TrackData track = SmallVideoTrack();
    mux.RegisterTrack(track);
    mux.CloseContainer();

    Bytes info = DefaultInfo();
    // 2 header bytes and 19 zero bytes make 21, exactly the length of a Seek entry. The seek head
    // thus keeps its 89 bytes and Info stays where it was written.
    Bytes voidEntry = Bytes{0xEC, 0x93} + Bytes(19, 0);
    Bytes seekHead = Bytes{0x11, 0x4D, 0x9B, 0x74, 0xD4} + SeekEntry(0x1549A966, 89) + voidEntry + voidEntry +
                     SeekEntry(0x1C53BB6B, 89 + info.size());
    // The Cues element is written even when it is empty, with 0x80 as a size of zero. It follows
    // Info directly, hence its position of 89 + info.size().
    Bytes body = seekHead + info + Bytes{0x1C, 0x53, 0xBB, 0x6B, 0x80};
    EXPECT_EQ(file, (kDefaultEbml + Bytes{0x18, 0x53, 0x80, 0x67, 0x01} + BigEndian(body.size(), 7) + body));
}

TEST_F(WrittenByMultiplexer, TheTopOfEveryFileUpToInfo) {
    MKV::_SegmentInfo info;
    info.segmentFilename = "a.mkv";
    info.dateUTC = "yesterday";
    Open(info);
    mux.CloseContainer();
    WrittenFile written(file);
    ASSERT_GE(written.level1.size(), 2u);
    EXPECT_EQ(written.segmentStart, 52u);
    EXPECT_EQ(written.level1[0].id, 0x114D9B74u);
    EXPECT_EQ(written.level1[1].id, 0x1549A966u);
    EXPECT_EQ(written.level1[1].start, 141u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 40), kDefaultEbml);
    EXPECT_EQ(Bytes(file.begin() + 52, file.begin() + 57), (Bytes{0x11, 0x4D, 0x9B, 0x74, 0xD4}));
    // The file name comes first in Info, then the scales; the date text is not looked at.
    EXPECT_EQ(Bytes(file.begin() + 141, file.begin() + 145), (Bytes{0x15, 0x49, 0xA9, 0x66}));
    Bytes name = Element(0x7384, Text("a.mkv"));
    // Info starts at 141 and has a 4-byte ID and a 1-byte size, so its first child is at 146.
    EXPECT_EQ(Bytes(file.begin() + 146, file.begin() + 146 + name.size()), name);
    Bytes date = {0x44, 0x61, 0x88, 0, 0, 0, 0, 0, 0, 0, 0x01};
    EXPECT_NE(std::search(file.begin(), file.end(), date.begin(), date.end()), file.end());
}

TEST_F(WrittenByMultiplexer, TheTrackRecordAsWritten) {
    Open();
    MKV::_TrackData track = SmallVideoTrack();
    EXPECT_EQ(EntryOf(track), SmallVideoEntry());
}

TEST_F(WrittenByMultiplexer, AnUnsetMaxCacheIsWrittenAsZero) {
    Open();
    MKV::_TrackData track = SmallVideoTrack();
    track.maxCache = MKV::UNKNOWN_VALUE;
    Bytes entry = EntryOf(track);
    Bytes zero = {0x6D, 0xF8, 0x81, 0x00};
    EXPECT_NE(std::search(entry.begin(), entry.end(), zero.begin(), zero.end()), entry.end());
}

TEST_F(WrittenByMultiplexer, EqualUrlTextsAreWrittenOnceInFirstOrder) {
    Open();
    MKV::_TrackData track = SmallVideoTrack();
    track.codecInfoURLs = {"A", "B", "A"};
    track.codecDownloadURLs = {"x", "x"};
    Bytes entry = EntryOf(track);
    // The search wants these bytes in one unbroken run that ends in the 0xAA element, so a
    // repeated text left between or after the lists would make it fail. Each list drops its own
    // repeats.
    Bytes urls = Element(0x3B4040, Text("A")) + Element(0x3B4040, Text("B")) + Element(0x26B240, Text("x")) +
                 Uint(0xAA, 1);
    EXPECT_NE(std::search(entry.begin(), entry.end(), urls.begin(), urls.end()), entry.end());
    Bytes third = Element(0x3B4040, Text("A")) + Element(0x3B4040, Text("B")) + Element(0x3B4040, Text("A"));
    EXPECT_EQ(std::search(entry.begin(), entry.end(), third.begin(), third.end()), entry.end());
}

TEST_F(WrittenByMultiplexer, DisplaySizesComeFromThePixelSizesOnlyInPixels) {
    Open();
    MKV::_TrackData track = SmallVideoTrack();
    track.video.displayUnit = 1;
    track.video.displayHeight = 9;
    Bytes entry = EntryOf(track);
    // With display unit 1 the pixel width 4 is not copied: the unset width is written as
    // UNKNOWN_VALUE at 8 bytes, while the height that was set stays 9.
    Bytes sizes =
        Bytes{0x54, 0xB0, 0x88} + BigEndian(MKV::UNKNOWN_VALUE, 8) + Uint(0x54BA, 9) + Uint(0x54B2, 1);
    EXPECT_NE(std::search(entry.begin(), entry.end(), sizes.begin(), sizes.end()), entry.end());
}

TEST_F(WrittenByMultiplexer, AnUnsetOutputSamplingFrequencyTakesTheSamplingFrequency) {
    Open();
    MKV::_TrackData track;
    track.trackNumber = 3;
    track.trackType = 2;
    track.audio.samplingFreq = 44100.0;
    // The unset mark is an integer constant, so it is converted to the double that the field
    // holds.
    track.audio.outputSamplingFreq = static_cast<double>(MKV::UNKNOWN_VALUE);
    Bytes entry = EntryOf(track);
    Bytes audio = Element(0xE1, Double(0xB5, 44100.0) + Double(0x78B5, 44100.0) + Uint(0x9F, 1) +
                                    Bytes{0x62, 0x64, 0x88} + BigEndian(MKV::UNKNOWN_VALUE, 8));
    // The audio element closes the entry, so the comparison takes the last bytes. Its final field
    // was not set and is written as UNKNOWN_VALUE at 8 bytes, not left out.
    EXPECT_EQ(Bytes(entry.end() - static_cast<long long>(audio.size()), entry.end()), audio);
}

TEST_F(WrittenByMultiplexer, SimpleBlocksOfOneAndTwoByteTrackNumbers) {
    Open();
    mux.WriteFrame(1, 0, 40, true, {});
    mux.WriteFrame(1, 40, 40, true, {0xAA, 0xBB, 0xCC});
    // 200 does not fit the 7 value bits of a one-byte track number, so it becomes 0x4000 + 200,
    // the bytes 40 C8. The block grows from 7 to 8 bytes.
    mux.WriteFrame(200, 40, 40, false, {0xAA, 0xBB, 0xCC});  // a track never registered
    mux.CloseContainer();
    Bytes key = {0xA3, 0x87, 0x81, 0x00, 0x28, 0x80, 0xAA, 0xBB, 0xCC};
    Bytes delta = {0xA3, 0x88, 0x40, 0xC8, 0x00, 0x28, 0x00, 0xAA, 0xBB, 0xCC};
    // The block times are offsets from ClusterTimecode 0, so 40 is 00 28, and the flag byte is
    // 0x80 for a key frame and 0x00 otherwise. The empty frame still makes a block of 4 bytes, and
    // the two frames of time 40 keep their calling order.
    Bytes both = Bytes{0xE7, 0x81, 0x00, 0xA3, 0x84, 0x81, 0x00, 0x00, 0x80} + key + delta;
    EXPECT_NE(std::search(file.begin(), file.end(), both.begin(), both.end()), file.end());
}

TEST_F(WrittenByMultiplexer, TheClusterSizeTakesEightBytesAlsoForSmallClusters) {
    Open();
    // 33 data bytes give a payload of 3 for the timecode, 2 + 4 for the block's headers and 33,
    // which is 42 or 0x2A. One size byte could hold that, but eight are expected.
    mux.WriteFrame(1, 0, 40, true, Bytes(33, 0x55));
    mux.CloseContainer();
    WrittenFile written(file);
    ASSERT_EQ(written.clusters.size(), 1u);
    unsigned long long at = written.clusters[0].position;
    EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 12),
              (Bytes{0x1F, 0x43, 0xB6, 0x75, 0x01, 0, 0, 0, 0, 0, 0, 0x2A}));
}

TEST_F(WrittenByMultiplexer, ThePrimaryTrackIsTheFirstVideoTrackAfterANonVideoFirst) {
    auto track = [](unsigned long long number, unsigned long long type) {
        MKV::_TrackData record;
        record.trackNumber = number;
        record.trackType = type;
        return record;
    };
    // A video track, type 1, takes over from a first track of another type, and a later video
    // track does not displace it: 5, 7, 9 gives 7. Without a video track the first one stays, and
    // type 17 counts as non-video.
    struct Case {
        std::vector<std::pair<unsigned long long, unsigned long long>> registered;  // number, type
        unsigned long long primary;
    } cases[] = {
        {{{5, 2}, {7, 1}, {9, 1}}, 7}, {{{7, 1}, {5, 2}}, 7}, {{{5, 2}, {6, 2}}, 5}, {{{4, 17}, {8, 1}}, 8}};
    for (const Case& c : cases) {
        std::vector<unsigned char> sink;
        MKV::MKV_ContainerMultiplexer multiplexer;
        // No stream is opened here: registering and choosing the primary track work in memory
        // alone.
        for (auto [number, type] : c.registered) {
            MKV::_TrackData record = track(number, type);
            multiplexer.RegisterTrack(record);
        }
        EXPECT_EQ(multiplexer.Segment()->Tracks()->PrimaryTrack(), c.primary);
        EXPECT_EQ(multiplexer.Segment()->Tracks()->TrackEntryCount(), c.registered.size());
    }
    MKV::MKV_ContainerMultiplexer multiplexer;
    // An unknown number is reported by an exception, also when the list is empty.
    EXPECT_THROW(multiplexer.Segment()->Tracks()->GetTrackByTrackNumber(3), std::out_of_range);
}

TEST_F(WrittenByMultiplexer, ARefusedFirstFrameStillWritesTheTracksAndLaterTracksNeverReachTheFile) {
    Open();
    MKV::_TrackData first = SmallVideoTrack();
    mux.RegisterTrack(first);
    try {
        // 32768 is one above the longest duration allowed. The refusal comes after the track list
        // has been written, which fixes that list at one entry.
        mux.WriteFrame(1, 0, 32768, true, {1});
        FAIL() << "a duration of 32768 ms was accepted";
    } catch (const KYV::matroska_invalid_data_exception& error) {
        EXPECT_NE(std::string(error.narrow_message()).find("frame duration too long [larger than 32767ms]"),
                  std::string::npos);
    }
    MKV::_TrackData second = SmallVideoTrack();
    second.trackNumber = 2;
    // The registration itself succeeds and frames of track 2 are still written, but the list in
    // the file is not written again.
    mux.RegisterTrack(second);
    mux.WriteFrame(2, 0, 40, true, {1});
    mux.CloseContainer();
    WrittenFile written(file);
    ASSERT_EQ(written.level1.size(), 5u);  // SeekHead, Info, Tracks, Cluster, Cues
    EXPECT_EQ(written.level1[2].id, 0x1654AE6Bu);
    EXPECT_EQ(written.Children(written.level1[2]).size(), 1u);
    ASSERT_EQ(written.clusters.size(), 1u);
    // The one block is that of track 2; the refused frame left nothing behind.
    EXPECT_EQ(written.clusters[0].blocks.size(), 1u);
}

TEST_F(WrittenByMultiplexer, TheSeekHeadPatchLeavesItsTraceLine) {
    Open();
    // Set up after Open, so the line found below comes from closing the container.
    TraceCapture trace;
    mux.CloseContainer();
    EXPECT_NE(trace.Text().find(L"  <SeekHeader update='true'>\n"), std::wstring::npos);
}

TEST(MultiplexerOrder, ASecondOpenIsRefusedAndTheFirstStreamStays) {
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    MKV::MKV_ContainerMultiplexer mux;
    mux.OpenContainer(*new SinkStream(first), MKV::_EbmlHeader(), MKV::_SegmentInfo());
    // Kept in a pointer because the refused open does not take the stream over, and the test has
    // to delete it itself.
    auto* other = new SinkStream(second);
    EXPECT_THROW(mux.OpenContainer(*other, MKV::_EbmlHeader(), MKV::_SegmentInfo()), KYV::io_exception);
    delete other;  // a refused stream stays the caller's
    mux.CloseContainer();
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 40), kDefaultEbml);
    EXPECT_TRUE(second.empty());
}

TEST(MultiplexerOrder, AfterCloseOnlyAFrameThatWritesFails) {
    std::vector<unsigned char> file;
    MKV::MKV_ContainerMultiplexer mux;
    mux.OpenContainer(*new SinkStream(file), MKV::_EbmlHeader(), MKV::_SegmentInfo());
    MKV::_TrackData track = SmallVideoTrack();
    mux.RegisterTrack(track);
    mux.WriteFrame(1, 0, 40, true, {1});
    mux.CloseContainer();
    // The message is checked as well as the type, because KYV::io_exception is also thrown for
    // other errors, such as a second open.
    auto expectNotOpen = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const KYV::io_exception& error) {
            EXPECT_NE(std::string(error.narrow_message()).find("No file has been opened"), std::string::npos);
        }
    };
    // Queued only: it ends after the split time and waits for the next cluster.
    mux.WriteFrame(1, 100, 40, true, {1});
    EXPECT_EQ(mux.Segment()->Clusters()->QueuedBlocks().size(), 1u);
    // This one lets the first go out, which writes.
    expectNotOpen([&] { mux.WriteFrame(1, 200, 0, true, {1}); });
    expectNotOpen([&] { mux.CloseContainer(); });
}

TEST(MultiplexerOrder, TheWriterOfAMultiplexerThatWasNeverClosedDeletesItsStream) {
    std::vector<unsigned char> file;
    // The counter runs on across tests, so only the difference from this value says anything.
    int destroyed = SinkStream::Destroyed();
    {
        MKV::MKV_ContainerMultiplexer mux;
        mux.OpenContainer(*new SinkStream(file), MKV::_EbmlHeader(), MKV::_SegmentInfo());
        mux.WriteFrame(1, 0, 40, true, {1});
    }
    // Checked after the inner scope has ended: the destructor alone must delete the stream, and
    // exactly once.
    EXPECT_EQ(SinkStream::Destroyed(), destroyed + 1);
    // The Segment size is still the unknown size: the file was not completed.
    EXPECT_EQ(Bytes(file.begin() + 44, file.begin() + 52),
              (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace

namespace {

// Records the counts of the block writes without reading the bytes.
class CountingStream : public KYV::MemoryByteStream {
public:
    // Only a reference is kept, so the vector must outlive the stream.
    explicit CountingStream(std::vector<unsigned long long>& counts) : m_counts(counts) {}
    using KYV::MemoryByteStream::Write;
    // The data pointer is left unnamed and is never followed, since the test passes memory that
    // cannot be read. Returning the full count reports the write as complete.
    unsigned long long Write(unsigned char const*, unsigned long long count) override {
        m_counts.push_back(count);
        m_position += count;
        return count;
    }
    // Answered from the running total, because the base class never receives the bytes.
    unsigned long long GetPosition() override { return m_position; }

private:
    std::vector<unsigned long long>& m_counts;
    unsigned long long m_position = 0;
};

TEST(WriterPieces, AFrameOfFiveGibibytesReachesTheStreamInPiecesBelowTwoToThe31) {
    // The ULL suffix is needed: 5 << 30 is 5368709120, more than 32 bits hold. A size cut to 32
    // bits would come out as 1 GiB, which the total at the end would reveal.
    const unsigned long long size = 5ULL << 30;
    // Reserved, never committed: the stream does not read the bytes.
    void* reserved = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    // Declared outside the block so that the counts are still there after the writer and its
    // stream are gone.
    std::vector<unsigned long long> counts;
    {
        MKV::ContainerWriter writer;
        writer.Open(*new CountingStream(counts));
        writer.Write(static_cast<const unsigned char*>(reserved), size);
        EXPECT_EQ(writer.GetCurrentPosition(), size);
    }
    // MEM_RELEASE requires a size of 0 and frees the whole reservation. The writer has ended by
    // then, so nothing still holds the pointer.
    VirtualFree(reserved, 0, MEM_RELEASE);
    unsigned long long total = 0;
    for (unsigned long long count : counts) {
        // The limit itself is excluded, so 5 GiB needs at least three pieces. Together with the
        // total, this shows that no piece is too large and that the sizes add up to the whole
        // frame.
        EXPECT_LT(count, 1ULL << 31);
        total += count;
    }
    EXPECT_EQ(total, size);
}

}  // namespace
