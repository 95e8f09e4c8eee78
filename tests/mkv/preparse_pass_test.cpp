// The pre-parse's way through a file: a Cues section the seek head lists is gone to only where a
// Cues element starts, each place once, and no part of the file is read twice in one pass; and
// the blocks and probes of the pre-parse find their track through the number index, which
// follows the track list from its first entry.

#include <gtest/gtest.h>

#include <memory>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_PreParsePass.h"
#include "support/mkv_crafted_shapes.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

// The ranges of what a pass read, as the pre-parse records them stretch by stretch.
TEST(PreParsePass, WhatWasReadIsKnownByPlaceAcrossStretchesAndWalks) {
    MKV::PreParsePass pass;
    pass.Start(100);
    pass.ReadingAt(100);
    pass.ReadUpTo(150);
    pass.ReadingAt(150);  // on from where the last element ended: the same stretch
    pass.ReadUpTo(200);
    pass.ReadingAt(300);  // a resynchronisation: a new stretch
    EXPECT_TRUE(pass.AlreadyRead(100));
    EXPECT_TRUE(pass.AlreadyRead(199));
    EXPECT_FALSE(pass.AlreadyRead(200));
    EXPECT_FALSE(pass.AlreadyRead(250));
    EXPECT_FALSE(pass.AlreadyRead(99));
    pass.ReadUpTo(400);
    // The stretch under way counts once its walk has ended; a later walk that reaches into an
    // earlier one joins it.
    EXPECT_FALSE(pass.AlreadyRead(350));
    pass.ReadingAt(180);
    pass.ReadUpTo(320);
    pass.ReadingAt(500);
    for (unsigned long long at : {100ULL, 180ULL, 250ULL, 319ULL, 399ULL})
        EXPECT_TRUE(pass.AlreadyRead(at)) << at;
    EXPECT_FALSE(pass.AlreadyRead(400));
    EXPECT_FALSE(pass.AlreadyRead(500));
}

struct OpenedShape {
    const char* shape;
    unsigned long long count;
    unsigned long long cues;  // cue entries the opening gathers
};

class PreParseOfListedPlaces : public ::testing::TestWithParam<OpenedShape> {};

// Every element read at most once a pass: an element takes two bytes at least, so the opening
// reads no more elements than half the file's bytes, and looks at each listed place once.
TEST_P(PreParseOfListedPlaces, ReadsEachElementOnceAndEachPlaceOnce) {
    KYV::TraceVisibilityChange quiet(false);
    const shapes::Shape* shape = shapes::FindShape(GetParam().shape);
    ASSERT_NE(shape, nullptr);
    const Bytes file = shapes::Build(*shape, GetParam().count);
    std::unique_ptr<Demuxer> demuxer;
    ASSERT_NO_THROW(demuxer = std::make_unique<Demuxer>(new KYV::MemoryByteStream(file)));
    MKV::ContainerParser* parser = demuxer->Parser();
    EXPECT_LE(parser->ElementsRead(), file.size() / 2);
    // A place looked at, and what follows each element passed over by its size checked; and the
    // opening's seek of every track to its start and each track entry's objects, at their weights.
    const unsigned long long entries = parser->Segment()->Tracks()->TrackEntryCount();
    EXPECT_LE(parser->Operations(), 4 * GetParam().count + 16 + MKV::ReaderMemory::kSeekStartUnits +
                                        entries * MKV::ReaderMemory::kTrackEntryUnits);
    EXPECT_EQ(parser->Segment()->Cues()->CueDataCount(), GetParam().cues);
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long time = 0, duration = 0;
    bool key = false;
    ASSERT_FALSE(demuxer->GetNextSample(1, &data, time, duration, key));
    EXPECT_EQ(data->size(), 1u);
    data->clear();
    delete data;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PreParseOfListedPlaces,
    ::testing::Values(OpenedShape{"cues_at_voids", 400, 0}, OpenedShape{"cues_at_tags", 400, 0},
                      OpenedShape{"cues_backwards", 400, 0}, OpenedShape{"cues_inside_cluster", 60, 0}),
    [](const ::testing::TestParamInfo<OpenedShape>& info) { return std::string(info.param.shape); });

// A Cues entry of the seek head is followed where a Cues element starts, and only there.
TEST(PreParseOfListedPlaces, OnlyAPlaceWhereCuesStandIsFollowed) {
    KYV::TraceVisibilityChange quiet(false);
    const Bytes tracks = Element(kTracksId, Track(1, 1, 40000000));
    const Bytes cluster = Cluster(0, {SimpleBlock(1, 0, true, {1}), SimpleBlock(1, 40, true, {2})});
    // The layout once, to learn the places, then again with the seek head naming them.
    auto build = [&](std::vector<std::pair<unsigned long long, unsigned long long>> listed,
                     std::vector<unsigned long long>* places) {
        SegmentBuilder segment;
        segment.Add(SeekHead(listed));
        const unsigned long long tracksAt = segment.Add(tracks);
        const unsigned long long clusterAt = segment.Add(cluster);
        const unsigned long long tagsAt = segment.Add(Element(kTagsId, {}));
        const unsigned long long cuesAt = segment.Add(Element(kCuesId, CuePoint(0, {{1, clusterAt}})));
        if (places != nullptr) *places = {tracksAt, clusterAt, clusterAt + 7, tagsAt, cuesAt};
        return segment.File();
    };
    struct Case {
        const char* what;
        size_t place;  // of the places above; beyond them, an offset past the file
        unsigned long long beyond;
        unsigned long long cues;
    };
    const Case cases[] = {
        {"the track list", 0, 0, 0},   {"the cluster", 1, 0, 0}, {"a block", 2, 0, 0},
        {"empty tags", 3, 0, 0},       {"the cues", 4, 0, 1},    {"past the end", 5, 1 << 20, 0},
        {"2^56 on", 5, 1ULL << 56, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned long long> places;
        const auto entries = [&](unsigned long long place) {
            return std::vector<std::pair<unsigned long long, unsigned long long>>(6, {kCuesId, place});
        };
        build(entries(0), &places);
        const unsigned long long place = c.place < places.size() ? places[c.place] : c.beyond;
        const Bytes file = build(entries(place), nullptr);
        Demuxer demuxer(new KYV::MemoryByteStream(file));
        MKV::ContainerParser* parser = demuxer.Parser();
        EXPECT_EQ(parser->Segment()->Cues()->CueDataCount(), c.cues);
        // The seek head lists the place six times: it is looked at once (beside the stream call
        // that finds the file's end, the opening's seek to the start and the track entry's
        // objects, at their weights).
        EXPECT_LE(parser->Operations(), 8u + MKV::ContainerReader::kStreamCallWork +
                                            MKV::ReaderMemory::kSeekStartUnits +
                                            parser->Segment()->Tracks()->TrackEntryCount() *
                                                MKV::ReaderMemory::kTrackEntryUnits);
        EXPECT_EQ(parser->Segment()->Tags()->Position(), UNKNOWN_VALUE);
    }
}

// The number index follows the track list from its first entry: a lookup during the pre-parse
// costs no walk over the entries, also when entries and lookups alternate, and it finds the first
// entry of a number.
TEST(TrackLookups, FindTheirEntryWithoutAWalkFromTheFirstTrackOn) {
    constexpr unsigned long long kTracks = 1500;
    Bytes entries;
    for (unsigned long long t = 1; t <= kTracks; ++t) shapes::Append(entries, shapes::AudioTrack(t));
    ParserOver parser(File({Element(kTracksId, entries)}));
    MKV::ReaderMemory::Scope scope(&parser->Memory());
    unsigned long long id = 0;
    unsigned long long lookups = 0;
    const unsigned long long before = parser->Operations();
    while (!parser->ReadElement(id)) {
        // The pre-parse is under way: after each element, the last entry's number and one beyond.
        ASSERT_EQ(parser->ParserState(), 0);
        if (parser.Seg().TracksCount() == 0) continue;
        MKV::MkvTracks* tracks = parser.Seg().Tracks();
        const unsigned long long count = tracks->TrackEntryCount();
        if (count == 0) continue;
        const unsigned long long number = tracks->TrackNumber(count - 1);
        if (number != UNKNOWN_VALUE) { EXPECT_EQ(tracks->TrackIndex(number), count - 1); }
        EXPECT_EQ(tracks->TrackIndex(kTracks + 1), count);
        lookups += 2;
    }
    MKV::MkvTracks* tracks = parser.Seg().Tracks();
    ASSERT_EQ(tracks->TrackEntryCount(), kTracks);
    EXPECT_GT(lookups, 4 * kTracks);
    // Beside each entry's objects, at their weight.
    EXPECT_LE(parser->Operations() - before, 2 * kTracks + kTracks * MKV::ReaderMemory::kTrackEntryUnits);
    EXPECT_EQ(tracks->TrackIndex(1), 0u);
    EXPECT_EQ(tracks->TrackIndex(kTracks), kTracks - 1);
}

TEST(TrackLookups, TheFirstEntryOfANumberIsFoundAlsoAfterANumberChanged) {
    ParserOver parser(File({Element(kTracksId, Track(5, 2) + Track(5, 1) + Track(6, 2))}));
    parser->Parse();
    MKV::MkvTracks* tracks = parser.Seg().Tracks();
    EXPECT_EQ(tracks->TrackIndex(5), 0u);
    EXPECT_EQ(tracks->TrackIndex(6), 2u);
    EXPECT_EQ(tracks->TrackIndex(7), 3u);
    // Set by hand, past the index: the lookups still find the entries as they are.
    tracks->TrackEntry(0)->TrackNumber()->Value() = 7;
    EXPECT_EQ(tracks->TrackIndex(5), 1u);
    EXPECT_EQ(tracks->TrackIndex(7), 0u);
}

}  // namespace
