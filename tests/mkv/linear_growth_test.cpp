// The reader's work grows with the file: each crafted shape read at a count and at four times it
// gives about four times the element reads and four times the reader's other work (tracks reset by
// seeks, content encodings settled, cues walked, clusters let go, track entries walked, places
// looked at before they are followed, the steps of the location index's walk, the bytes a recovery
// looks at and its probes, stream calls), and what its account held at its peak stays within the
// rule of the heap: 64 MiB plus 32 bytes a byte of the file, never more than 700 MiB. The work is
// bounded from below as well: each unit of a shape costs what it does (its elements and the work
// done for it), so work done but not counted fails as surely as work that grows faster than the
// file. Times are not measured here: the shapes' table through mkvdump gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "support/mkv_crafted_shapes.h"

using namespace mkvtest;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

struct Work {
    unsigned long long bytes = 0;
    unsigned long long elements = 0;
    unsigned long long operations = 0;
    unsigned long long work = 0;  // the one count: elements and operations
    unsigned long long peak = 0;
    unsigned long long frames = 0;
    unsigned long long trackErrors = 0;  // tracks whose pull failed (their frames cannot be read)
};

// Frames a track may give before the drive moves on: the counts are in the elements, not in the
// frames of one track.
constexpr unsigned long long kFramesPerTrack = 100000;

// One frame of the track; false at its end or its error (counted).
bool PullOne(Demuxer& demuxer, unsigned long long number, Work& work) {
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long time = 0, duration = 0;
    bool key = false;
    try {
        if (demuxer.GetNextSample(number, &data, time, duration, key)) return false;
    } catch (const KYV::exception&) {
        ++work.trackErrors;
        return false;
    }
    data->clear();
    delete data;
    ++work.frames;
    return true;
}

// Reads the file as mkvdump does: every track sought to its start and pulled to its end, or all
// of them in turn.
Work Read(const Bytes& file, bool interleaved) {
    KYV::TraceVisibilityChange quiet(false);
    Demuxer demuxer(new KYV::MemoryByteStream(file));
    unsigned long long count = 0;
    demuxer.GetNumberOfTracks(count);
    std::vector<unsigned long long> numbers;
    for (unsigned long long i = 0; i < count; ++i)
        numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
    Work work;
    work.bytes = file.size();
    if (interleaved) {
        std::vector<bool> done(numbers.size(), false);
        for (bool any = true; any;) {
            any = false;
            for (size_t i = 0; i < numbers.size(); ++i) {
                if (!done[i] && PullOne(demuxer, numbers[i], work))
                    any = true;
                else
                    done[i] = true;
            }
        }
    } else {
        for (unsigned long long number : numbers) {
            demuxer.Seek(0, number);
            for (unsigned long long f = 0; f < kFramesPerTrack && PullOne(demuxer, number, work); ++f) {
            }
        }
    }
    MKV::ContainerParser* parser = demuxer.Parser();
    work.elements = parser->ElementsRead();
    work.operations = parser->Operations();
    work.work = parser->Work();
    work.peak = parser->Memory().PeakBytes();
    return work;
}

// What a reading may hold for a file of that many bytes.
unsigned long long Rule(unsigned long long bytes) {
    return std::min((64ULL << 20) + 32 * bytes, MKV::mkvReaderMemoryLimit);
}

struct GrowthCase {
    const char* shape;
    unsigned long long count;     // and four times it
    unsigned long long unitWork;  // what one unit of the shape costs at least
};

class LinearGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(LinearGrowth, FourTimesTheElementsCostAboutFourTimesTheWork) {
    const shapes::Shape* shape = shapes::FindShape(GetParam().shape);
    ASSERT_NE(shape, nullptr);
    const unsigned long long n = GetParam().count;
    Work small, large;
    ASSERT_NO_THROW(small = Read(shapes::Build(*shape, n), shape->interleaved));
    ASSERT_NO_THROW(large = Read(shapes::Build(*shape, 4 * n), shape->interleaved));
    // Every shape ends with a frame, which is delivered, or its track refused as it cannot be read
    // (the encodings of many_encodings compress its frames).
    EXPECT_GT(small.frames + small.trackErrors, 0u);
    EXPECT_EQ(large.trackErrors, small.trackErrors);
    EXPECT_GE(large.frames, small.frames);
    // The shapes of damage and strays in clusters give every whole frame, one a cluster.
    const std::string name = GetParam().shape;
    if (name == "misplaced_in_clusters" || name == "damaged_in_clusters" || name == "spoiled_blocks") {
        EXPECT_EQ(small.frames, n);
        EXPECT_EQ(large.frames, 4 * n);
    }
    // Linear, with room for the parts of a file that do not grow (its head, the last cluster).
    EXPECT_GE(large.elements, 3 * small.elements);
    EXPECT_LE(large.elements, 4 * small.elements + small.elements / 2 + 64)
        << small.elements << " elements read for " << n << ", " << large.elements << " for " << 4 * n;
    EXPECT_LE(large.operations, 4 * small.operations + small.operations / 2 + 64)
        << small.operations << " operations for " << n << ", " << large.operations << " for " << 4 * n;
    EXPECT_EQ(large.work, large.elements * MKV::ReaderMemory::kElementReadUnits + large.operations);
    EXPECT_LE(large.work, 4 * small.work + small.work / 2 + 64)
        << small.work << " units of work for " << n << ", " << large.work << " for " << 4 * n;
    // Every unit's work is counted: 3n more units cost 3n times a unit's work at least.
    EXPECT_GE(large.work - small.work, 3 * n * GetParam().unitWork)
        << small.work << " units of work for " << n << ", " << large.work << " for " << 4 * n;
    EXPECT_LE(small.peak, Rule(small.bytes)) << small.bytes << " bytes";
    EXPECT_LE(large.peak, Rule(large.bytes)) << large.bytes << " bytes";
}

// Every shape, at a count that reads in a moment (empty masters at 2000), with what its unit
// costs: its elements, and
//   a cluster let go (one_frame_clusters, tiny_clusters, empty_clusters, misplaced_in_clusters,
//   spoiled_blocks, damaged_in_clusters);
//   a place the seek head lists: looked at, and the location index's step to it (cues_*);
//   an element passed over by its size: what follows it looked at (the Voids of cues_at_voids, the
//   stray track entry of misplaced_in_clusters, the spoiled block of spoiled_blocks);
//   a recovery: the bytes it looks at and its probes (damaged_in_clusters);
//   a seek head: its entry's elements (cluster_seek_heads);
//   a track sought, an encoding settled, a laced block's frames (many_tracks, many_encodings,
//   laced_tracks, stripped_tracks).
// An empty master is one element, held by nothing; attachments, chapters and tags past their
// budget one element and what follows it looked at.
std::vector<GrowthCase> Cases() {
    const std::vector<GrowthCase> given = {
        {"stripped_tracks", 2, 200},        {"laced_tracks", 250, 11},
        {"one_frame_clusters", 5000, 4},    {"empty_cues", 5000, 5},
        {"tiny_clusters", 5000, 2},         {"many_tracks", 500, 13},
        {"many_encodings", 2500, 2},        {"deep_unknown_sizes", 1000, 9},
        {"cues_at_voids", 500, 8},          {"cues_at_tags", 500, 7},
        {"cues_backwards", 500, 8},         {"cues_inside_cluster", 100, 17},
        {"misplaced_in_clusters", 2000, 6}, {"damaged_in_clusters", 2000, 10},
        {"spoiled_blocks", 2000, 8},        {"named_tags", 2000, 2},
        {"numbered_chapters", 2000, 2},     {"repeated_seek_heads", 2000, 4},
        {"empty_clusters", 2000, 2},        {"cluster_seek_heads", 2000, 5},
    };
    std::vector<GrowthCase> out;
    for (const shapes::Shape& shape : shapes::Shapes()) {
        // One recovery whose candidates read no elements: amplified_shapes_test reads these, through
        // a file, by their work and processor time.
        if (shape.name == "far_recovery_candidates" || shape.name == "dense_far_recovery_candidates")
            continue;
        GrowthCase c{shape.name.c_str(), 2000, 1};
        for (const GrowthCase& g : given)
            if (shape.name == g.shape) c = g;
        out.push_back(c);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LinearGrowth, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) {
                             return std::string(info.param.shape);
                         });

}  // namespace
