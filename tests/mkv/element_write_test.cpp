// Sizing and writing elements, byte for byte: leaves, the EBML header, the Info element, the
// seek entry with its patch and its Void, the empty-master form and every partial write.

#include <gtest/gtest.h>

#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

// The eight bytes that MKV::UNKNOWN_VALUE gives when written as a number. Number elements that
// were never set show them as their payload, and so does the placeholder of a seek entry.
const Bytes kUnknown8 = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// What an element writes, and its size (with the header flag) beforehand.
template <typename E>
Bytes Written(E& element, unsigned long long* size = nullptr) {
    MemoryWriteContext context;
    // The size is taken before the write, as a parent must know it to write its own header first;
    // asking afterwards could hide a size that depends on state the write leaves behind.
    if (size != nullptr) *size = element.ElementSize(&context, true);
    element.ElementWrite(&context);
    return context.Written();
}

// Checks the exact bytes and also that the size announced beforehand equals what was written. A
// difference there would put a wrong length into the header of a parent element.
template <typename E>
void ExpectWrites(E& element, const Bytes& expected) {
    unsigned long long size = 0;
    Bytes bytes = Written(element, &size);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(size, bytes.size());
}

// A number is written even when it is zero or was never set. Each expected string is the ID, a
// size whose top bit marks a one-byte field (0x81 is 1, 0x88 is 8), then the payload.
TEST(LeafWrites, NumbersAreAlwaysWritten) {
    MKV::MkvEBMLVersion version;
    ExpectWrites(version, {0x42, 0x86, 0x81, 0x01});
    MKV::MkvClusterTimecode zero;
    zero.Value() = 0;
    // Zero still takes one payload byte; it is not shortened to an empty payload.
    ExpectWrites(zero, {0xE7, 0x81, 0x00});
    MKV::MkvSeekID unknown;
    ExpectWrites(unknown, Bytes{0x53, 0xAB, 0x88} + kUnknown8);
    MKV::MkvDuration duration;
    ExpectWrites(duration, {0x44, 0x89, 0x88, 0, 0, 0, 0, 0, 0, 0, 0});
    MKV::MkvReferenceBlock reference;
    reference.Value() = -1;
    // Signed numbers use the fewest bytes that keep the sign: -1 fits in the single byte 0xFF.
    ExpectWrites(reference, {0xFB, 0x81, 0xFF});
}

// Unlike the other integers, a date is not shortened: 1 is padded with zero bytes in front, and -2
// is sign-extended to FF ... FE.
TEST(LeafWrites, TheDateTakesEightBytesWhateverItsValue) {
    MKV::MkvDateUTC date;
    date.Value() = 1;
    ExpectWrites(date, {0x44, 0x61, 0x88, 0, 0, 0, 0, 0, 0, 0, 0x01});
    date.Value() = -2;
    ExpectWrites(date, {0x44, 0x61, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
}

TEST(LeafWrites, EmptyTextsAndBytesAreLeftOut) {
    MKV::MkvTitle title;
    ExpectWrites(title, {});
    title.Value() = "abc";
    ExpectWrites(title, {0x7B, 0xA9, 0x83, 'a', 'b', 'c'});
    // 127 is the first length that does not fit a one-byte size: it would be 0xFF, which EBML
    // reserves for an unknown size. So the size becomes 0x40 0x7F and the total is 2 + 2 + 127 =
    // 131.
    title.Value() = std::string(127, 'x');
    unsigned long long size = 0;
    Bytes bytes = Written(title, &size);
    EXPECT_EQ(size, 131u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4),
              (Bytes{0x7B, 0xA9, 0x40, 0x7F}));  // 127 needs two bytes
    MKV::MkvCodecPrivate priv;
    ExpectWrites(priv, {});
    priv.Value() = {1, 2};
    ExpectWrites(priv, {0x63, 0xA2, 0x82, 1, 2});
    MKV::MkvSimpleBlock block;
    ExpectWrites(block, {});
}

// Zero means "no link" here and leaves the element out, unlike other numbers. A link that was
// never set holds the unknown value, not zero, and is therefore written.
TEST(LeafWrites, AnAttachmentLinkOfZeroIsLeftOut) {
    MKV::MkvTrackAttachmentLink link;
    ExpectWrites(link, Bytes{0x74, 0x46, 0x88} + kUnknown8);
    link.Value() = 0;
    ExpectWrites(link, {});
}

TEST(MasterWrites, TheDefaultEbmlHeaderIsFortyBytes) {
    MKV::MkvEBML ebml;
    // The payload is six one-byte numbers of 4 bytes each and the 11 bytes of the "matroska" text:
    // 24 + 11 = 35, coded as 0x80 | 35 = 0xA3. With the four ID bytes and one size byte that makes
    // 40.
    ExpectWrites(ebml, {0x1A, 0x45, 0xDF, 0xA3, 0xA3,  // header, payload 35
                        0x42, 0x86, 0x81, 0x01, 0x42, 0xF7, 0x81, 0x01, 0x42, 0xF2, 0x81, 0x04,
                        0x42, 0xF3, 0x81, 0x08, 0x42, 0x82, 0x88, 'm',  'a',  't',  'r',  'o',
                        's',  'k',  'a',  0x42, 0x87, 0x81, 0x01, 0x42, 0x85, 0x81, 0x01});
    // Sizing this element works without a context. The three checks after it read places that the
    // write recorded in the element: it started at 0, and its payload starts behind the 5 header
    // bytes.
    EXPECT_EQ(ebml.ElementSize(nullptr, false), 35u);
    EXPECT_EQ(ebml.Position(), 0u);
    EXPECT_EQ(ebml.ElementDataPosition(), 5u);
    EXPECT_EQ(ebml.ElementLength(), 35u);
}

TEST(MasterWrites, TheDefaultInfoPayload) {
    MKV::MkvInfo info;
    // The payload adds up as 7 + 8 + 11 + 11 = 37, coded as 0xA5. Integers take the fewest bytes
    // that hold them, while the duration and the date keep 8.
    ExpectWrites(info, Bytes{0x15, 0x49, 0xA9, 0x66, 0xA5} +                        // payload 37
                           Bytes{0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40} +        // 1000000 in 3 bytes
                           Bytes{0x2A, 0xD7, 0xB2, 0x84, 0x3B, 0x9A, 0xCA, 0x00} +  // 1000000000 in 4
                           Bytes{0x44, 0x89, 0x88, 0, 0, 0, 0, 0, 0, 0, 0} +        // 0.0 in 8
                           Bytes{0x44, 0x61, 0x88} + kUnknown8);                    // DateUTC in 8
    EXPECT_EQ(info.ElementLength(), 37u);
}

// Both translations are written with their children, in the order they were added. The first has a
// payload of 4 + 4 + 11 = 19 (0x93), its empty ID being left out; the second has 11 + 4 = 15
// (0x8F).
TEST(MasterWrites, InfoWritesItsChapterTranslationsInFull) {
    MKV::MkvInfo info;
    info.TimecodeScale()->Value() = 1;
    info.TimecodeScaleDenominator()->Value() = 1;
    info.DateUTC()->Value() = 0;
    MKV::MkvChapterTranslate* first = info.AddChapterTranslate();
    first->AddChapterTranslateEditionUID()->Value() = 5;
    first->AddChapterTranslateEditionUID()->Value() = 6;
    info.AddChapterTranslate()->ChapterTranslateID()->Value() = {0xAB};
    unsigned long long size = 0;
    Bytes bytes = Written(info, &size);
    Bytes translations = Bytes{0x69, 0x24, 0x93} + Bytes{0x69, 0xFC, 0x81, 5} + Bytes{0x69, 0xFC, 0x81, 6} +
                         Bytes{0x69, 0xBF, 0x88} + kUnknown8 + Bytes{0x69, 0x24, 0x8F} +
                         Bytes{0x69, 0xBF, 0x88} + kUnknown8 + Bytes{0x69, 0xA5, 0x81, 0xAB};
    // The translations are searched for as one unbroken run, so a match also proves that nothing
    // stands between the two. They come before the time scales, whatever order the fields were set
    // in.
    auto at = std::search(bytes.begin(), bytes.end(), translations.begin(), translations.end());
    EXPECT_EQ(at - bytes.begin(), 5);  // right after the Info header
    EXPECT_EQ(size, bytes.size());
}

TEST(MasterWrites, ALevelOneMasterRecordsWhereItWasWrittenOnce) {
    MemoryWriteContext context;
    context.Writer()->WriteElement(0xEC, 0ULL, 0);  // 3 bytes before it
    MKV::MkvTracks tracks;
    tracks.ElementWrite(&context);
    // The first write starts behind the 3 bytes already there. The second starts at 8, yet the
    // recorded place stays 3, so a seek entry made from it keeps pointing at the first copy.
    EXPECT_EQ(tracks.WrittenPosition(), 3u);
    tracks.ElementWrite(&context);
    EXPECT_EQ(tracks.WrittenPosition(), 3u);
    EXPECT_EQ(context.Written(),
              (Bytes{0xEC, 0x81, 0x00, 0x16, 0x54, 0xAE, 0x6B, 0x80, 0x16, 0x54, 0xAE, 0x6B, 0x80}));
}

// The entry is 3 header bytes, 7 for the ID element (3 + 4) and 11 for the position element (3 +
// 8), 21 in all. The position is held at a fixed 8 bytes so that a later patch cannot change the
// length of the entry.
TEST(SeekEntries, TheInfoEntryIsTwentyOneBytesAndPatchesInPlace) {
    MemoryWriteContext context;
    MKV::MkvInfo info;
    EXPECT_EQ(info.ElementSeekSize(&context), 21u);
    info.WritePositionInSeekHead(&context, MKV::UNKNOWN_VALUE);
    Bytes placeholder = {0x4D, 0xBB, 0x92, 0x53, 0xAB, 0x84, 0x15, 0x49, 0xA9, 0x66, 0x53,
                         0xAC, 0x88, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(context.Written(), placeholder);
    // The remembered place is that of the position element (0x53 0xAC), not of its value; the
    // value starts 3 bytes later, at 13.
    EXPECT_EQ(info.SeekEntryPlace(), 10u);
    // More output behind the entry makes the patch go back and return. If the writer stayed at the
    // patched place, the next write would overwrite what follows.
    context.Writer()->WriteElement(0xEC, 0ULL, 0);
    info.WritePositionInSeekHead(&context, 0x1234);
    Bytes patched = placeholder;
    std::copy_n(Bytes{0, 0, 0, 0, 0, 0, 0x12, 0x34}.begin(), 8, patched.begin() + 13);
    EXPECT_EQ(context.Written(), (patched + Bytes{0xEC, 0x81, 0x00}));
    EXPECT_EQ(context.Writer()->GetCurrentPosition(), 24u);  // back at the end
}

// Seek positions count from the start of the segment's payload, not of the file. The cues land at
// 3 + 21 = 24, and with the segment starting at 2 the entry must say 22.
TEST(SeekEntries, DetermineValuePatchesTheWrittenPositionInTheSegment) {
    MemoryWriteContext context;
    context.SegmentStartPosition() = 2;
    context.Writer()->WriteElement(0xEC, 0ULL, 0);
    MKV::MkvCues cues;
    cues.WritePositionInSeekHead(&context, MKV::UNKNOWN_VALUE);
    cues.ElementWrite(&context);
    EXPECT_EQ(cues.WrittenPosition(), 24u);
    cues.WritePositionInSeekHead(&context, MKV::DETERMINE_VALUE);
    const Bytes& out = context.Written();
    // The entry starts at 3 and its value 13 bytes further on, so the patched number fills bytes
    // 16 to 23.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 24), (Bytes{0, 0, 0, 0, 0, 0, 0, 22}));
    EXPECT_EQ(Bytes(out.begin() + 24, out.end()), (Bytes{0x1C, 0x53, 0xBB, 0x6B, 0x80}));
}

// The placeholder was written but the element never was, so there is no position to patch in. The
// whole entry turns into a Void of 1 + 1 + 19 = 21 bytes, and the element behind it keeps its
// place.
TEST(SeekEntries, AnElementNeverWrittenLeavesAVoidOfTheSameLength) {
    MemoryWriteContext context;
    MKV::MkvTracks tracks;
    tracks.WritePositionInSeekHead(&context, MKV::UNKNOWN_VALUE);
    context.Writer()->WriteElement(0xE7, 7ULL, 0);
    tracks.WritePositionInSeekHead(&context, MKV::DETERMINE_VALUE);
    EXPECT_EQ(context.Written(), (Bytes{0xEC, 0x93} + Bytes(19, 0) + Bytes{0xE7, 0x81, 0x07}));
    EXPECT_EQ(context.Writer()->GetCurrentPosition(), 24u);
}

// A real position can go only into an entry that was first reserved with UNKNOWN_VALUE. Without
// one the call throws before it writes a byte.
TEST(SeekEntries, APatchWithoutAnEntryIsRefused) {
    MemoryWriteContext context;
    MKV::MkvInfo info;
    EXPECT_THROW(info.WritePositionInSeekHead(&context, 100), KYV::data_exception);
    EXPECT_TRUE(context.Written().empty());
}

TEST(SeekEntries, EveryFourByteIdTakesTwentyOneBytes) {
    for (unsigned long long id : {0x1549A966ULL, 0x1654AE6BULL, 0x1F43B675ULL, 0x1C53BB6BULL}) {
        MemoryWriteContext context;
        EXPECT_EQ(MKV::ElementSeekSize(&context, id), 21u);
        // The caller keeps the slot between the two calls: the first reserves the entry, the
        // second patches it. The output therefore stays at 21 bytes instead of growing to 42.
        unsigned long long slot = 0;
        MKV::WritePositionInSeekHead(&context, slot, id, MKV::UNKNOWN_VALUE);
        EXPECT_EQ(context.Written().size(), 21u);
        MKV::WritePositionInSeekHead(&context, slot, id, 77);
        EXPECT_EQ(context.Written().size(), 21u);
    }
    MemoryWriteContext context;
    // The entry shrinks with the ID: a one-byte ID saves three bytes, 21 - 3 = 18.
    EXPECT_EQ(MKV::ElementSeekSize(&context, 0xE7), 18u);
}

// The lengths sit at the edges of the size field. 2 is the smallest Void, an ID and a size of
// zero. 128 is the last that a one-byte size can fill, 1 + 1 + 126; 129 would need a payload of
// 127, which one byte cannot express, so the size field has to be wider.
TEST(SeekEntries, VoidsOfAnyLength) {
    for (unsigned long long length : {2ULL, 21ULL, 128ULL, 129ULL, 20000ULL}) {
        MemoryWriteContext context;
        MKV::WriteVoid(&context, 0, length);
        EXPECT_EQ(context.Written().size(), length);
        MKV::ContainerReader reader;
        // Reading the Void back shows that its size field covers the whole requested length;
        // counting the bytes written would not catch a wrong size.
        reader.Open(new KYV::MemoryByteStream(context.Written()));
        unsigned long long id = 0;
        unsigned long long size = 0;
        reader.ReadID(id);
        unsigned long long payload = reader.ReadContainer(size);
        EXPECT_EQ(id, 0xECu);
        EXPECT_EQ(payload + size, length);
    }
}

template <typename E>
class EmptyMasterForm : public testing::Test {};

using EmptyMasters =
    testing::Types<MKV::MkvClusterSilentTracks, MKV::MkvBlockAdditions, MKV::MkvBlockMore, MKV::MkvSlices,
                   MKV::MkvTimeSlice, MKV::MkvReferenceFrame, MKV::MkvTrackTranslate, MKV::MkvTrackOperation,
                   MKV::MkvTrackCombinePlanes, MKV::MkvTrackPlane, MKV::MkvTrackJoinBlocks,
                   MKV::MkvContentEncodings, MKV::MkvContentEncoding, MKV::MkvContentCompression,
                   MKV::MkvContentEncryption, MKV::MkvCueReference, MKV::MkvAttachments, MKV::MkvAttachedFile,
                   MKV::MkvChapters, MKV::MkvEditionEntry, MKV::MkvChapterAtom, MKV::MkvChapterTrack,
                   MKV::MkvChapterDisplay, MKV::MkvChapterProcess, MKV::MkvChapterProcessCommand,
                   MKV::MkvTags, MKV::MkvTag, MKV::MkvTagTargets, MKV::MkvTagSimple>;
TYPED_TEST_SUITE(EmptyMasterForm, EmptyMasters);

// Runs once for each master in the list, built with its defaults. The expected output is the
// type's own ID and 0x80, a one-byte size of zero, so a master that begins to write a child fails
// here by name.
TYPED_TEST(EmptyMasterForm, WritesItsHeaderWithPayloadZero) {
    TypeParam master;
    MemoryWriteContext context;
    EXPECT_EQ(master.ElementSize(&context, false), 0u);
    Bytes expected = Id(TypeParam::m_id) + Bytes{0x80};
    EXPECT_EQ(master.ElementSize(&context, true), expected.size());
    master.ElementWrite(&context);
    EXPECT_EQ(context.Written(), expected);
    EXPECT_EQ(master.ElementLength(), 0u);
}

// Filled children change neither the bytes nor the size of these masters. Both must leave the
// children out alike, or the parent's size would no longer match its content.
TEST(EmptyMasterFormWithChildren, ChildrenAreNeverWritten) {
    MKV::MkvAttachments attachments;
    attachments.AddAttachedFile()->FileName()->Value() = "a.txt";
    ExpectWrites(attachments, {0x19, 0x41, 0xA4, 0x69, 0x80});
    MKV::MkvClusterSilentTracks silent;
    for (int i = 0; i < 3; ++i) silent.AddClusterSilentTrackNumber()->Value() = i;
    ExpectWrites(silent, {0x58, 0x54, 0x80});
    MKV::MkvTrackTranslate translate;
    translate.AddTrackTranslateEditionUID();
    translate.TrackTranslateTrackID()->Value() = {1};
    ExpectWrites(translate, {0x66, 0x24, 0x80});
    MKV::MkvTags tags;
    tags.AddTag()->AddTagSimple()->TagName()->Value() = "n";
    ExpectWrites(tags, {0x12, 0x54, 0xC3, 0x67, 0x80});
}

// The timecode and the block group are set but do not appear. Once both blocks are filled, the
// payload is 4 + 3 = 7 bytes (0x87).
TEST(PartialWrites, AClusterWritesOnlyItsSimpleAndEncryptedBlocks) {
    MKV::MkvCluster cluster(1234);
    cluster.ClusterTimecode()->Value() = 5;
    cluster.AddBlockGroup()->Block()->Value() = {9};
    ExpectWrites(cluster, {0x1F, 0x43, 0xB6, 0x75, 0x80});
    cluster.SimpleBlock()->Value() = {1, 2};
    cluster.EncryptedBlock()->Value() = {3};
    ExpectWrites(cluster, {0x1F, 0x43, 0xB6, 0x75, 0x87, 0xA3, 0x82, 1, 2, 0xAF, 0x81, 3});
    // Unlike the other level-one masters tested here, a cluster does not record where it was
    // written, even after two writes.
    EXPECT_EQ(cluster.WrittenPosition(), MKV::UNKNOWN_VALUE);
}

// The duration and the reference are left out of the size as well: 0x83 covers just the 3 bytes of
// the block element.
TEST(PartialWrites, ABlockGroupWritesOnlyItsBlock) {
    MKV::MkvBlockGroup group;
    group.BlockDuration()->Value() = 40;
    group.AddReferenceBlock()->Value() = -1;
    group.Block()->Value() = {7};
    ExpectWrites(group, {0xA0, 0x83, 0xA1, 0x81, 7});
}

// Sizes nest from the inside out: track and cluster position take 3 + 4 = 7 (0x87), the point 3 +
// 2 + 7 = 12 (0x8C), the cues 2 + 12 = 14 (0x8E). A cue time of zero is still written, and 300
// takes two bytes, 0x01 0x2C.
TEST(PartialWrites, CueTrackPositionsWriteTrackAndClusterPositionOnly) {
    MKV::MkvCues cues;
    MKV::MkvCuePoint* point = cues.AddCuePoint();
    point->CueTime()->Value() = 0;
    MKV::MkvCueTrackPositions* positions = point->AddCueTrackPositions();
    positions->CueTrack()->Value() = 1;
    positions->CueClusterPosition()->Value() = 300;
    positions->CueBlockNumber()->Value() = 4;
    positions->CueDuration()->Value() = 40;
    positions->AddCueReference();
    ExpectWrites(cues, {0x1C, 0x53, 0xBB, 0x6B, 0x8E, 0xBB, 0x8C, 0xB3, 0x81, 0x00, 0xB7, 0x87, 0xF7, 0x81,
                        0x01, 0xF1, 0x82, 0x01, 0x2C});
}

TEST(PartialWrites, VideoLeavesOutTheOldStereoModeAndTheFrameRate) {
    MKV::MkvTrackVideo video;
    // The size with defaults is the yardstick: setting the two fields must not move it. The search
    // for their IDs then checks the written bytes themselves.
    unsigned long long plain = video.ElementSize(nullptr, false);
    video.OldStereoMode()->Value() = 3;
    video.VideoFrameRate()->Value() = 25.0;
    EXPECT_EQ(video.ElementSize(nullptr, false), plain);
    Bytes bytes = Written(video);
    for (Bytes id : {Bytes{0x53, 0xB9}, Bytes{0x23, 0x83, 0xE3}})
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), id.begin(), id.end()), bytes.end());
}

TEST(PartialWrites, AudioDefaults) {
    MKV::MkvTrackAudio audio;
    // The payload is 10 + 11 + 3 + 11 = 35 (0xA3). The first number is 8000.0 as an 8-byte float,
    // the second 0.0, then one channel; the last was never set and shows the unknown value.
    ExpectWrites(audio, Bytes{0xE1, 0xA3} + Bytes{0xB5, 0x88, 0x40, 0xBF, 0x40, 0, 0, 0, 0, 0} +
                            Bytes{0x78, 0xB5, 0x88, 0, 0, 0, 0, 0, 0, 0, 0} + Bytes{0x9F, 0x81, 0x01} +
                            Bytes{0x62, 0x64, 0x88} + kUnknown8);
}

// The same entry is written as video (1), audio (2), subtitle (17) and with no type set. The type
// alone decides whether a video or an audio part is written; the last two types get neither.
TEST(PartialWrites, ATrackEntryWritesItsPartByTrackType) {
    for (unsigned long long type : {1ULL, 2ULL, 17ULL, MKV::UNKNOWN_VALUE}) {
        SCOPED_TRACE(type);
        MKV::MkvTrackEntry entry;
        entry.TrackType()->Value() = type;
        entry.TrackOffset()->Value() = -5;
        entry.AddTrackOverlay();
        entry.AddTrackTranslate();
        entry.TrickTrackUID()->Value() = 1;
        entry.TrickTrackSegmentUID()->Value() = {1};
        entry.ContentEncodings()->AddContentEncoding();
        entry.TrackName()->Value() = "";
        unsigned long long size = 0;
        Bytes bytes = Written(entry, &size);
        EXPECT_EQ(size, bytes.size());
        // The recorded length is the payload: the whole size without the one-byte ID and the size
        // field, whose own width depends on that length.
        EXPECT_EQ(entry.ElementLength(), size - 1 - MKV::GetCodedUInt64Size(entry.ElementLength()));
        // Looks for a byte pattern anywhere in the output. It knows nothing of element borders, so
        // patterns for elements that must be present include size and payload bytes to avoid a
        // chance match.
        auto has = [&](Bytes id) {
            return std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) != bytes.end();
        };
        EXPECT_EQ(has({0x9A, 0x81, 0x00}), type == 1);              // the video part's first child
        EXPECT_EQ(has({0xB5, 0x88, 0x40, 0xBF}), type == 2);        // the audio part's first child
        EXPECT_FALSE(has({0x53, 0x7F}));                            // TrackOffset
        EXPECT_FALSE(has({0x6F, 0xAB}));                            // TrackOverlay
        EXPECT_FALSE(has({0x66, 0x24}));                            // TrackTranslate
        EXPECT_FALSE(has({0x6D, 0x80}));                            // ContentEncodings
        EXPECT_FALSE(has({0x53, 0x6E}));                            // an empty TrackName
        EXPECT_TRUE(has({0x22, 0xB5, 0x9C, 0x83, 'e', 'n', 'g'}));  // the default language is written
    }
}

// A list without entries still writes its header. Each entry gets its place during the write, so
// the places are checked only afterwards.
TEST(PartialWrites, ATrackListWritesEveryEntry) {
    MKV::MkvTracks tracks;
    ExpectWrites(tracks, {0x16, 0x54, 0xAE, 0x6B, 0x80});
    MKV::MkvTracks two;
    two.AddTrackEntry()->TrackType()->Value() = 17;
    two.AddTrackEntry()->TrackType()->Value() = 17;
    unsigned long long size = 0;
    Bytes bytes = Written(two, &size);
    EXPECT_EQ(size, bytes.size());
    // The second entry starts where the first ends, and the list ends with the second.
    EXPECT_EQ(two.TrackEntry(1)->Position(), two.TrackEntry(0)->NextElementPosition());
    EXPECT_EQ(two.TrackEntry(1)->NextElementPosition(), bytes.size());
    // Positions count from the start of the output, so the second entry's place can index the
    // bytes directly and must hit its ID.
    EXPECT_EQ(bytes[two.TrackEntry(1)->Position()], 0xAE);
}

}  // namespace

namespace {

// True only if a type has both calls, checked at compile time without writing anything. A type
// that has just one of them also counts as not writable.
template <typename E>
concept Writable = requires(E e, MKV::ElementWriteContext* mux) {
    e.ElementWrite(mux);
    e.ElementSize(mux, true);
};

// Separate from Writable because the two do not go together: the seek head has a seek entry size
// but no write of its own, and the cluster the reverse.
template <typename E>
concept SeekEntries = requires(E e, MKV::ElementWriteContext* mux) {
    e.ElementSeekSize(mux);
};

// The segment and the seek head are written by the multiplexer itself, the block-header fields
// never; the cluster keeps its seek entry in the cluster list.
static_assert(!Writable<MKV::MkvSegment> && !Writable<MKV::MkvSeekHeader>);
// These asserts fail the build, not a test run, if one of the types gains a write function.
static_assert(!Writable<MKV::MkvFrameTrackNumber> && !Writable<MKV::MkvFrameFlag> &&
              !Writable<MKV::MkvElementLacing>);
static_assert(Writable<MKV::MkvInfo> && Writable<MKV::MkvCluster> && Writable<MKV::MkvTagBinary>);
// The elements that can be listed in a seek head. Cluster and track entry are checked below as the
// counterexamples, so the call cannot slip into a base shared by all elements unnoticed.
static_assert(SeekEntries<MKV::MkvSeekHeader> && SeekEntries<MKV::MkvInfo> && SeekEntries<MKV::MkvTracks> &&
              SeekEntries<MKV::MkvCues> && SeekEntries<MKV::MkvAttachments> &&
              SeekEntries<MKV::MkvChapters> && SeekEntries<MKV::MkvTags>);
static_assert(!SeekEntries<MKV::MkvCluster> && !SeekEntries<MKV::MkvTrackEntry>);

}  // namespace
