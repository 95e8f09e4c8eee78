// The element objects of the tree on the reader's memory account: what the head's entries, the
// held clusters and the block groups kept last cost it, and when they leave it; the track lookup
// by number.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "common/kyv_trace.h"
#include "support/mkv_crafted_shapes.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

// A generous bound on what the queues and nodes add to an object (slots, queue blocks, nodes).
constexpr unsigned long long kPerObjectOverhead = 128;

// count track entries, each holding its number.
Bytes NumberedEntries(int count) {
    Bytes entries;
    for (int i = 0; i < count; ++i) entries = entries + Master(kTrackEntryId, {Uint(0xD7, 1 + i % 100)});
    return File({Element(kTracksId, entries)});
}

TEST(ElementMemory, TrackEntriesChargeTheAccountPerEntry) {
    for (int count : {1000, 4000}) {
        ParserOver parser(NumberedEntries(count));
        parser->Parse();
        ASSERT_EQ(parser->Segment()->Tracks()->TrackEntryCount(), static_cast<unsigned long long>(count));
        const unsigned long long use = parser->ElementMemoryUse();
        EXPECT_GE(use, count * MKV::MadeBytes<MKV::MkvTrackEntry>()) << count;
        EXPECT_LE(use, count * (MKV::MadeBytes<MKV::MkvTrackEntry>() + kPerObjectOverhead)) << count;
        // Frame data has an account of its own.
        EXPECT_EQ(parser->ReaderMemoryUse(), 0u);
    }
}

// What an entry of a long list costs the account, whatever its class holds: a track entry of
// a number, a UID, a type and a codec ID (26 bytes in the file), and an empty content encoding
// (3 bytes), each measured as the growth from 1000 to 4000 of them. The parts that such entries
// do not hold (a track's video, audio and operation parts, an encoding's compression and
// encryption) are not made for them.
TEST(ElementMemory, AnEntryOfALongListCostsWhatItHoldsNotEveryPartItMayHold) {
    struct Case {
        const char* name;
        Bytes (*file)(int count);
        unsigned long long perEntry;  // the most one entry may cost, its queue slot included
    };
    const Case cases[] = {
        {"track entries",
         [](int count) {
             Bytes entries;
             for (int i = 0; i < count; ++i)
                 entries = entries + Master(kTrackEntryId, {Uint(0xD7, 1 + i % 100), Uint(0x73C5, 1 + i),
                                                            Uint(0x83, 2), Text(0x86, "A_TEST")});
             return File({Element(kTracksId, entries)});
         },
         2048},
        {"content encodings",
         [](int count) {
             const Bytes encodings = Element(0x6D80, shapes::Repeated(Element(0x6240, {}), count));
             return File({Element(kTracksId, Master(kTrackEntryId, {Uint(0xD7, 1), encodings}))});
         },
         256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long long use[2] = {};
        const int counts[2] = {1000, 4000};
        for (int i = 0; i < 2; ++i) {
            ParserOver parser(c.file(counts[i]));
            parser->Parse();
            use[i] = parser->ElementMemoryUse();
        }
        EXPECT_LE(use[1] - use[0], (counts[1] - counts[0]) * c.perEntry);
    }
}

// A part the file does not hold reads as its defaults and stays unmade; one it holds is made and
// read as before.
TEST(ElementMemory, APartIsMadeOnlyWhenTheFileHoldsIt) {
    const Bytes video = Element(0xE0, Uint(0xB0, 64) + Uint(0xBA, 48));
    const Bytes compression = ContentCompression(3, Bytes{0x47, 0x48});
    ParserOver parser(File({Element(kTracksId, Master(kTrackEntryId, {Uint(0xD7, 1), Uint(0x83, 1), video}) +
                                                   Master(kTrackEntryId, {Uint(0xD7, 2), Uint(0x83, 2)}) +
                                                   Master(kTrackEntryId, {Uint(0xD7, 3), Uint(0x83, 2), compression}) +
                                                   Master(kTrackEntryId, {Uint(0xD7, 4), Uint(0x83, 2),
                                                                          Master(0x6D80, {Master(0x6240, {})})}) +
                                                   Master(kTrackEntryId, {Uint(0xD7, 5), Uint(0x83, 2),
                                                                          Text(0x258688, "codec"), Uint(0x6DF8, 7)}))}));
    parser->Parse();
    MKV::MkvTrackEntry* withVideo = parser.Entry(0);
    MKV::MkvTrackEntry* plain = parser.Entry(1);
    MKV::MkvTrackEntry* stripped = parser.Entry(2);
    MKV::MkvTrackEntry* zlib = parser.Entry(3);
    EXPECT_TRUE(withVideo->HasTrackVideo());
    EXPECT_FALSE(withVideo->HasTrackAudio());
    EXPECT_EQ(withVideo->GetTrackData().video.pixelWidth, 64u);
    EXPECT_EQ(withVideo->GetTrackData().video.displayHeight, 48u);

    const MKV::_TrackData record = plain->GetTrackData();
    // Nor are the rarely held values of an entry made for its record: they read as defaults.
    EXPECT_FALSE(plain->HasCodecName());
    EXPECT_EQ(record.maxCache, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(record.codecDecodeAll, 1u);
    EXPECT_EQ(record.attachmentLink, MKV::UNKNOWN_VALUE);
    EXPECT_FALSE(plain->HasTrackVideo());
    EXPECT_FALSE(plain->HasTrackAudio());
    EXPECT_FALSE(plain->HasTrackOperation());
    EXPECT_EQ(record.video.pixelWidth, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(record.video.displayWidth, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(record.audio.samplingFreq, 8000.0);
    EXPECT_EQ(record.audio.channels, 1u);

    MKV::MkvTrackEntry* named = parser.Entry(4);
    const MKV::_TrackData namedRecord = named->GetTrackData();
    EXPECT_TRUE(named->HasCodecName());
    EXPECT_EQ(namedRecord.codecName, "codec");
    EXPECT_EQ(namedRecord.maxCache, 7u);
    EXPECT_EQ(namedRecord.codecDecodeAll, 1u);
    EXPECT_EQ(namedRecord.attachmentLink, MKV::UNKNOWN_VALUE);

    EXPECT_EQ(stripped->HeaderStrippingData(), (std::vector<unsigned char>{0x47, 0x48}));
    EXPECT_TRUE(stripped->ContentEncodings()->ContentEncoding(0)->HasContentCompression());
    // An empty encoding is a zlib compression of the frames by its defaults, without its parts.
    EXPECT_EQ(zlib->UnsupportedContentEncoding(), "zlib-compressed frames");
    EXPECT_FALSE(zlib->ContentEncodings()->ContentEncoding(0)->HasContentCompression());
    EXPECT_FALSE(zlib->ContentEncodings()->ContentEncoding(0)->HasContentEncryption());
}

// An empty master holds nothing that its parent would not hold without it: no object is made
// for it, whatever its kind, and it is read as an element all the same. Inside attachments,
// chapters and tags it is held as read, within their budget.
TEST(ElementMemory, EmptyMastersHoldNothing) {
    for (const shapes::EmptyMastersKind& kind : shapes::EmptyMastersKinds()) {
        SCOPED_TRACE(kind.name);
        const unsigned long long top = kind.parents.empty() ? kind.id : kind.parents.front();
        const bool unusedData = top == kAttachmentsId || top == kChaptersId || top == kTagsId;
        unsigned long long use[2] = {};
        unsigned long long elements[2] = {};
        size_t frames[2] = {};
        const int counts[2] = {100, 4000};
        for (int i = 0; i < 2; ++i) {
            KYV::TraceVisibilityChange quiet(false);
            Puller puller(shapes::EmptyMasters(kind, counts[i]));
            frames[i] = puller.PullAll(1).size();
            use[i] = puller->Memory().PeakBytes();
            elements[i] = puller->ElementsRead();
        }
        EXPECT_GE(frames[0], 1u);
        EXPECT_EQ(frames[1], frames[0]);
        EXPECT_GE(elements[1] - elements[0], static_cast<unsigned long long>(counts[1] - counts[0]));
        EXPECT_LE(use[1], use[0] + (unusedData ? MKV::ContainerParser::kUnusedDataBudget : 0));
    }
}

// Track 1, then count empty clusters, then one cluster with one frame.
Bytes EmptyClusters(int count) {
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 2)}));
    for (int i = 0; i < count; ++i) segment.Add(Bytes{0x1F, 0x43, 0xB6, 0x75, 0x80});
    segment.Add(Cluster(500, {SimpleBlock(1, 0, true, Bytes{1, 2, 3})}));
    return segment.File();
}

TEST(ElementMemory, TheClustersBehindTheReadPositionLeaveTheAccount) {
    unsigned long long held[2] = {};
    const int counts[2] = {1000, 4000};
    for (int i = 0; i < 2; ++i) {
        Puller puller(EmptyClusters(counts[i]));
        const unsigned long long head = puller->ElementMemoryUse();
        std::vector<Frame> frames = puller.PullAll(1);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].time, 500u);
        // The cluster being read is held, the empty ones before it are gone.
        held[i] = puller->ElementMemoryUse() - head;
        EXPECT_GE(held[i], sizeof(MKV::MkvCluster));
        EXPECT_LE(held[i], sizeof(MKV::MkvCluster) + 4 * kPerObjectOverhead);
        EXPECT_EQ(puller->Segment()->Clusters()->ClusterContainer().size(), 1u);
        // A seek empties the list; the file reads again from the start.
        puller.Seek(1, 0);
        EXPECT_LE(puller->ElementMemoryUse() - head, kPerObjectOverhead);
        EXPECT_EQ(puller.PullAll(1).size(), 1u);
    }
    EXPECT_EQ(held[0], held[1]);
}

// One cluster of groups block groups, each a Block of track 1 with references ReferenceBlocks.
Bytes GroupsWithReferences(int groups, int references) {
    Bytes more;
    for (int r = 0; r < references; ++r) more = more + ReferenceBlock(-1);
    Bytes blocks = Uint(0xE7, 0);
    for (int g = 0; g < groups; ++g) blocks = blocks + Group(1, static_cast<short>(g), Bytes{7, 7}, more);
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1)}));
    segment.Add(Element(kClusterId, blocks));
    return segment.File();
}

TEST(ElementMemory, ABlockGroupAndItsChildrenLeaveTheAccountWhenTheNextGroupReplacesIt) {
    unsigned long long use[2] = {};
    const int groups[2] = {5, 50};
    for (int i = 0; i < 2; ++i) {
        Puller puller(GroupsWithReferences(groups[i], 40));
        const unsigned long long head = puller->ElementMemoryUse();
        ASSERT_EQ(puller.PullAll(1).size(), static_cast<size_t>(groups[i]));
        use[i] = puller->ElementMemoryUse() - head;
        // The cluster and the last group with its references are held.
        EXPECT_GE(use[i],
                  sizeof(MKV::MkvCluster) + sizeof(MKV::MkvBlockGroup) + 40 * sizeof(MKV::MkvReferenceBlock));
    }
    EXPECT_EQ(use[0], use[1]);
}

TEST(ElementMemory, FrameDataAndElementsTogetherDecideWhetherABlockWaits) {
    Bytes blocks = Uint(0xE7, 0);
    for (short t : {0, 40, 80}) blocks = blocks + SimpleBlock(1, t, true, Bytes(2000, 5));
    const Bytes file = File({Master(kTracksId, {Track(1, 1)}), Element(kClusterId, blocks)});
    for (bool together : {false, true}) {
        Puller puller(file);
        MKV::MkvInputFrameBuffer& buffer = puller.Entry(1)->FrameBuffer();
        unsigned long long at = 0;
        // The cluster and the first two blocks, which a track always takes with their data.
        for (int i = 0; i < 2; ++i) puller->Segment()->Clusters()->GetNextSample(puller.get(), at);
        const unsigned long long elements = puller->ElementMemoryUse();
        ASSERT_GT(elements, 0u);
        // Frame data and element objects together at the limit, or one byte past it; the frame
        // data alone stays below it.
        const unsigned long long limit = puller->ReaderMemoryLimit();
        puller->AdjustReaderMemoryUsed(
            static_cast<long long>(limit - elements - puller->ReaderMemoryUse() + (together ? 1 : 0)));
        ASSERT_LT(puller->ReaderMemoryUse(), limit);
        puller->Segment()->Clusters()->GetNextSample(puller.get(), at);
        ASSERT_EQ(buffer.size(), 3u);
        // Over the limit the third block waits as a position.
        EXPECT_EQ(buffer.DataBytes(), together ? 4000u : 6000u) << together;
    }
}

// count entries of a repeated master, each holding one text or bytes leaf of size bytes.
struct LeafCase {
    const char* name;
    unsigned long long holderId;  // the level-1 master
    unsigned long long entryId;   // its repeated child
    unsigned long long numberId;  // a number of the entry (track number, file UID)
    unsigned long long leafId;    // the leaf inside each entry
    bool text;
};

Bytes LeavesFile(const LeafCase& c, int count, size_t size) {
    Bytes entries;
    for (int i = 0; i < count; ++i) {
        const Bytes leaf = c.text ? Text(c.leafId, std::string(size, static_cast<char>('a' + i % 26)))
                                  : Element(c.leafId, Bytes(size, static_cast<unsigned char>(i)));
        entries = entries + Element(c.entryId, Uint(c.numberId, i + 1) + leaf);
    }
    return File({Element(c.holderId, entries)});
}

TEST(ElementMemory, LargeTextAndBytesValuesHeldAtOnceChargeTheAccountAndAreRefusedPastIt) {
    const LeafCase cases[] = {
        {"codec private data", kTracksId, kTrackEntryId, 0xD7, 0x63A2, false},
        {"codec name", kTracksId, kTrackEntryId, 0xD7, 0x258688, true},
        {"attached file description", kAttachmentsId, 0x61A7, 0x46AE, 0x467E, true},
    };
    const int count = 48;
    const size_t size = 20000;
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same entries with one-byte values: what the objects cost (and 1 byte each).
        ParserOver small(LeavesFile(c, count, 1));
        small->Parse();
        const unsigned long long objects = small->ElementMemoryUse();
        ParserOver large(LeavesFile(c, count, size));
        large->Parse();
        const unsigned long long values = large->ElementMemoryUse() - objects;
        EXPECT_GE(values, count * (size - 1));
        EXPECT_LE(values, count * (size + kPerObjectOverhead));

        // With the account this close to its limit the objects still fit, the values do not: the
        // file is refused by the parser instead of holding them.
        ParserOver refused(LeavesFile(c, count, size));
        refused->ChargeElementMemory(refused->ReaderMemoryLimit() - objects - count * size / 2, false);
        try {
            refused->Parse();
            ADD_FAILURE() << "not refused";
        } catch (const KYV::matroska_invalid_file_exception& e) {
            EXPECT_NE(e.describe().find(L"exceed the reader's memory limit"), std::wstring::npos);
        }
        EXPECT_LE(refused->ElementMemoryUse(), refused->ReaderMemoryLimit() + size + kPerObjectOverhead);
    }
}

struct LookupCase {
    unsigned long long number;
    unsigned long long index;  // 4: no entry has it
};

TEST(TrackLookup, ByNumberFindsTheFirstEntryBeforeAndAfterTheIndexIsMade) {
    const Bytes file = File({Master(kTracksId, {Track(5, 1), Track(3, 2), Track(5, 2), Track(9, 1)})});
    const LookupCase cases[] = {{5, 0}, {3, 1}, {9, 3}, {7, 4}, {0, 4}, {MKV::UNKNOWN_VALUE, 4}};
    ParserOver parser(file);
    parser->Parse();  // makes the index
    MKV::MkvTracks* tracks = parser->Segment()->Tracks();
    ASSERT_EQ(tracks->TrackEntryCount(), 4u);
    for (const LookupCase& c : cases) {
        EXPECT_EQ(tracks->TrackIndex(c.number), c.index) << c.number;
        if (c.index < 4)
            EXPECT_EQ(tracks->GetTrackByTrackNumber(c.number), tracks->TrackEntry(c.index)) << c.number;
        else
            EXPECT_THROW(tracks->GetTrackByTrackNumber(c.number), std::out_of_range) << c.number;
    }
    // An entry added later is found too: the index stands only for the entries it was made of.
    tracks->AddTrackEntry()->TrackNumber()->Value() = 7;
    EXPECT_EQ(tracks->TrackIndex(7), 4u);
    EXPECT_EQ(tracks->TrackIndex(5), 0u);
    tracks->IndexTrackNumbers();
    EXPECT_EQ(tracks->TrackIndex(7), 4u);
    EXPECT_EQ(tracks->TrackIndex(11), 5u);
}

}  // namespace

namespace {

// Attachments, chapters and tags are data the player never uses: past their budget they are passed
// over by their size, and what the tree holds of them stays bounded however many the file holds.
TEST(ElementMemory, AttachmentsChaptersAndTagsAreHeldUpToTheirBudget) {
    for (const char* name : {"named_tags", "numbered_chapters"}) {
        SCOPED_TRACE(name);
        const shapes::Shape* shape = shapes::FindShape(name);
        ASSERT_NE(shape, nullptr);
        KYV::TraceVisibilityChange quiet(false);
        Puller puller(shapes::Build(*shape, 40000));
        EXPECT_EQ(puller.PullAll(1).size(), 1u);
        EXPECT_LE(puller->Memory().PeakBytes(), MKV::ContainerParser::kUnusedDataBudget + (1ULL << 20));
        // The first of them are in the tree, as read.
        MKV::MkvSegment* segment = puller->Segment();
        const unsigned long long held = std::string(name) == "named_tags"
                                            ? segment->Tags()->Tag()->TagSimpleCount()
                                            : segment->Chapters()->EditionEntry()->ChapterAtomCount();
        EXPECT_GT(held, 1000u);
        EXPECT_LT(held, 40000u);
    }
}

}  // namespace

namespace {

// A track list of a whole audio track, then count track entries damaged alike: each holds one
// byte that is no element (AE 81 00), which the recovery passes over.
Bytes DamagedEntries(unsigned long long count) {
    return File(
        {Element(kTracksId, shapes::AudioTrack(1) + shapes::Repeated(Bytes{0xAE, 0x81, 0x00}, count))});
}

// count track entries as a real file's: a number, a type and a codec ID each.
Bytes AudioEntries(int count) {
    Bytes entries;
    for (int i = 0; i < count; ++i)
        entries =
            entries + Master(kTrackEntryId, {Uint(0xD7, 1 + i), Uint(0x83, 2), Text(0x86, "A_PCM/INT/LIT")});
    return File({Element(kTracksId, entries)});
}

}  // namespace

// What one track entry of a long list takes of the entries' own budget, measured as the growth
// from 2,000 to 8,000 of them (the list's own storage in, the file's head out): little enough
// that a 1.1 MB file of the shapes' audio entries (about 25,000) and a file of 20,000 video
// tracks as muxers write them are held whole.
TEST(ElementMemory, ATrackEntryTakesLittleEnoughOfTheEntriesBudget) {
    struct Case {
        const char* name;
        Bytes (*entry)(unsigned long long number);
        unsigned long long tracks;  // how many such entries the budget must hold
    };
    const Case cases[] = {
        {"an audio entry of the shapes", [](unsigned long long n) { return shapes::AudioTrack(n); }, 25000},
        {"a video entry",
         [](unsigned long long n) {
             return Master(kTrackEntryId,
                           {Uint(0xD7, n), Uint(0x73C5, n), Uint(0x83, 1), Uint(0x9C, 0), Text(0x22B59C, "und"),
                            Text(0x86, "V_MS/VFW/FOURCC"), Uint(0x23E383, 40000000),
                            Element(0xE0, Uint(0xB0, 1920) + Uint(0xBA, 1080) + Uint(0x54B0, 1920) +
                                              Uint(0x54BA, 1080))});
         },
         20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned long long counts[2] = {2000, 8000};
        unsigned long long held[2] = {};
        for (int i = 0; i < 2; ++i) {
            Bytes entries;
            for (unsigned long long n = 1; n <= counts[i]; ++n) shapes::Append(entries, c.entry(n));
            ParserOver parser(File({Element(kTracksId, entries)}));
            parser->Parse();
            ASSERT_EQ(parser->Segment()->Tracks()->TrackEntryCount(), counts[i]);
            held[i] = parser->TrackEntriesHeld();
        }
        const unsigned long long perEntry = (held[1] - held[0]) / (counts[1] - counts[0]);
        EXPECT_LE(perEntry, MKV::ContainerParser::kTrackEntriesBudget / c.tracks);
    }
}

// The shapes' many tracks at 1.1 MB (24,959 audio entries) are held within the entries' budget,
// and each track reads as written.
TEST(ElementMemory, TheManyTracksShapeAtAMegabyteOpens) {
    constexpr unsigned long long kTracks = 24959;
    const Bytes file = shapes::ManyTracks(kTracks);
    ASSERT_GE(file.size(), 1090000u);
    ParserOver parser(file);
    parser->Parse();
    ASSERT_EQ(parser->Segment()->Tracks()->TrackEntryCount(), kTracks);
    EXPECT_LE(parser->TrackEntriesHeld(), MKV::ContainerParser::kTrackEntriesBudget);
    for (unsigned long long i : {0ull, kTracks / 2, kTracks - 1}) {
        const MKV::_TrackData& record = parser.Entry(i)->GetTrackData();
        EXPECT_EQ(record.trackNumber, i + 1);
        EXPECT_EQ(record.codecID, "A_PCM/INT/LIT");
        EXPECT_EQ(record.audio.bitDepth, 8u);
    }
}

// Track entries cost hundreds of bytes of objects for the three bytes of a damaged one: a file of
// 1 MB of them held 85 MiB of objects before the file's own bound refused it. The entries have a
// budget of their own, which refuses such a file at half that, and which the 20,000 tracks of a
// real file stay within.
TEST(ElementMemory, TrackEntriesWholeOrDamagedAreHeldWithinABudgetOfTheirOwn) {
    {
        constexpr int kCount = 2000;
        ParserOver parser(AudioEntries(kCount));
        parser->Parse();
        ASSERT_EQ(parser->Segment()->Tracks()->TrackEntryCount(), static_cast<unsigned long long>(kCount));
        // Each entry is counted as it is made, with what it holds.
        const unsigned long long held = parser->TrackEntriesHeld();
        EXPECT_GE(held, kCount * MKV::MadeBytes<MKV::MkvTrackEntry>());
        EXPECT_LT(held * 10, MKV::ContainerParser::kTrackEntriesBudget) << "20,000 tracks would not fit";
    }
    const Bytes damaged = DamagedEntries(1000000 / 3);
    ASSERT_GE(damaged.size(), 1000000u);
    ParserOver parser(damaged);
    std::wstring refusal;
    try {
        parser->Parse();
    } catch (const KYV::matroska_invalid_file_exception& e) {
        refusal = e.describe();
    }
    EXPECT_NE(refusal.find(L"track entries exceed"), std::wstring::npos) << testing::PrintToString(refusal);
    // Refused once the entries passed their budget: what the reading held at its peak is that
    // budget and what one more entry and the reader's lists add, well below the file's own bound.
    EXPECT_GT(parser->TrackEntriesHeld(), MKV::ContainerParser::kTrackEntriesBudget);
    EXPECT_LE(parser->Memory().PeakBytes(), MKV::ContainerParser::kTrackEntriesBudget + (4ull << 20));
    EXPECT_LT(parser->Memory().PeakBytes(), parser->ElementMemoryBound());
}
