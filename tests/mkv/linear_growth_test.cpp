// The reader's work grows with the file: each crafted shape read at a count and at four times it
// gives about four times the element reads and four times the reader's other work (tracks reset by
// seeks, content encodings settled, cues walked, clusters let go, track entries walked, places
// looked at before they are followed), and what its account held at its peak stays within the
// rule of the heap: 64 MiB plus 32 bytes a byte of the file, never more than 700 MiB. Times are
// not measured here: the shapes' table through mkvdump gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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
    work.peak = parser->Memory().PeakBytes();
    return work;
}

// What a reading may hold for a file of that many bytes.
unsigned long long Rule(unsigned long long bytes) {
    return std::min((64ULL << 20) + 32 * bytes, MKV::mkvReaderMemoryLimit);
}

struct GrowthCase {
    const char* shape;
    unsigned long long count;  // and four times it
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
    // Linear, with room for the parts of a file that do not grow (its head, the last cluster).
    EXPECT_GE(large.elements, 3 * small.elements);
    EXPECT_LE(large.elements, 4 * small.elements + small.elements / 2 + 64)
        << small.elements << " elements read for " << n << ", " << large.elements << " for " << 4 * n;
    EXPECT_LE(large.operations, 4 * small.operations + small.operations / 2 + 64)
        << small.operations << " operations for " << n << ", " << large.operations << " for " << 4 * n;
    EXPECT_LE(small.peak, Rule(small.bytes)) << small.bytes << " bytes";
    EXPECT_LE(large.peak, Rule(large.bytes)) << large.bytes << " bytes";
}

// Every shape, at a count that reads in a moment; empty masters at 2000.
std::vector<GrowthCase> Cases() {
    const std::vector<GrowthCase> counts = {
        {"stripped_tracks", 2},   {"laced_tracks", 250},        {"one_frame_clusters", 5000},
        {"empty_cues", 5000},     {"tiny_clusters", 5000},      {"many_tracks", 500},
        {"many_encodings", 2500}, {"deep_unknown_sizes", 1000}, {"cues_at_voids", 500},
        {"cues_at_tags", 500},    {"cues_backwards", 500},      {"cues_inside_cluster", 100},
    };
    std::vector<GrowthCase> out;
    for (const shapes::Shape& shape : shapes::Shapes()) {
        GrowthCase c{shape.name.c_str(), 2000};
        for (const GrowthCase& given : counts)
            if (shape.name == given.shape) c.count = given.count;
        out.push_back(c);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LinearGrowth, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) {
                             return std::string(info.param.shape);
                         });

}  // namespace
