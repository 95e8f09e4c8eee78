// The work budget's refusal and a stop end a reading where they are thrown: every place of the
// reader that takes a failure for damage (and recovers, passes over, looks elsewhere or opens the
// file on what was read) lets them through. Taken for damage, the reading would go on, hand out
// frames and meet the budget again at its next charge, later.
//
// Each case is a crafted file whose reading passes such places, read (the pre-parse, then every
// frame) once with the budget ending it at each of its charges in turn: the first charge, the
// second, and so on to the last. Whatever charge the ending lands at, the open or the pull throws
// it, no charge is made after it and no frame is handed out after it. Past the opening the loader
// reads each frame under a budget of its own and goes on with the next one when it is refused: the
// reader, pulled on once the budget is gone, hands out no more frames than the file holds, and
// ends. The charges are the ones the player's opening makes: the streams' bytes and the Matroska
// reader's own count, told to the budget of the opening armed on the thread.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "support/mkv_crafted_shapes.h"

using namespace mkvtest;

namespace {

enum class Ending { kRefusal, kStop };

// The charges of one reading, numbered from 1; at number endAt (0: never) the budget ends it.
struct Charges {
    KYV::ReaderWorkBudget* budget = nullptr;
    std::atomic<bool>* stop = nullptr;
    Ending ending = Ending::kRefusal;
    unsigned long long endAt = 0;
    unsigned long long made = 0;   // charges made (or tried) so far
    unsigned long long after = 0;  // charges tried after the one the budget ended the reading at
    bool Ended() const { return endAt != 0 && made >= endAt; }
};
Charges* g_charges = nullptr;

// Called at each charge, before the budget is charged.
void Tell() {
    Charges& c = *g_charges;
    ++c.made;
    if (c.endAt == 0 || c.made < c.endAt) return;
    if (c.made > c.endAt) {
        ++c.after;
        return;
    }
    if (c.ending == Ending::kStop) {
        *c.stop = true;  // the charge that follows throws the stop
        return;
    }
    // The rest of the allowance and one unit more: the budget refuses this charge.
    KYV::ChargeReaderWork(c.budget->Allowed() - c.budget->Spent() + 1);
}

void StreamCharge(uint64_t) { Tell(); }
void MatroskaCharge(unsigned long long units) {
    Tell();
    KYV::ChargeReaderWork(units);  // as the player's opening charges the reader's count
}

struct Outcome {
    unsigned long long charges = 0;
    unsigned long long after = 0;
    size_t frames = 0;
    size_t framesAfter = 0;  // frames handed out once the budget had ended the reading
    std::string thrown;      // what ended the reading: "", "refusal", "stop" or another failure
    size_t onward = 0;       // frames the reader handed out when pulled on after the ending
};

// As many frames as pulling on may hand out before it counts as a reading that does not end.
constexpr size_t kPullsOnward = 100000;

// Opens file (the pre-parse and the seek to its start) and pulls every frame of track 1, the
// budget ending the reading at charge endAt (0: never).
Outcome Read(const Bytes& file, StreamKind kind, Ending ending, unsigned long long endAt) {
    KYV::TraceVisibilityChange quiet(false);
    std::atomic<bool> stop{false};
    std::optional<KYV::ReaderWorkBudget> armed(std::in_place, KYV::string(L"crafted.mkv"));
    KYV::ReaderWorkBudget& budget = *armed;
    budget.StopWhen(stop);
    Charges charges{&budget, &stop, ending, endAt};
    g_charges = &charges;
    KYV::SetReaderWorkWatch(&StreamCharge);
    MKV::ReaderMemory::SetWorkWatch(&MatroskaCharge);
    Outcome out;
    std::unique_ptr<Puller> puller;
    try {
        puller = std::make_unique<Puller>(file, kind);
        while (std::optional<Frame> frame = puller->Pull(1)) {
            ++out.frames;
            if (charges.Ended()) ++out.framesAfter;
        }
    } catch (const KYV::reader_work_exceeded&) {
        out.thrown = "refusal";
    } catch (const KYV::reader_work_stopped&) {
        out.thrown = "stop";
    } catch (const KYV::exception& e) {
        out.thrown = e.narrow_message();
    }
    KYV::SetReaderWorkWatch(nullptr);
    MKV::ReaderMemory::SetWorkWatch(nullptr);
    g_charges = nullptr;
    out.charges = charges.made;
    out.after = charges.after;
    armed.reset();
    if (puller != nullptr && endAt != 0) {
        try {
            while (out.onward < kPullsOnward && puller->Pull(1)) ++out.onward;
        } catch (const KYV::exception&) {
            // The frame the ending cut may fail when read on: the reading ends there.
        }
    }
    return out;
}

// A case's file, or files: a place moved by shift bytes (0 to shifts - 1) across the end of the
// reader's window, so that the window is filled again inside the read looked at, wherever the read
// starts within a few bytes.
struct Case {
    const char* name;
    std::function<Bytes(int shift)> file;
    StreamKind kind = StreamKind::kMemory;
    int shifts = 1;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Bytes Void(size_t payload) { return Element(0xEC, Bytes(payload, 0)); }

// A Void whose size field takes 8 bytes: total bytes in all (at least 9).
Bytes VoidOf(size_t total) { return Id(0xEC) + Vint(total - 9, 8) + Bytes(total - 9, 0); }

// The bytes of an unknown-size Segment's opening: the EBML header, the Segment's ID and size.
size_t OpeningBytes() { return shapes::OpenSegment({}).size(); }

// A cluster of time code and one frame of track 1, each byte of it seed.
Bytes OneFrame(unsigned long long time, unsigned char seed) {
    return Cluster(time, {SimpleBlock(1, 0, true, Bytes{seed})});
}

void EndsAtEveryCharge(const Bytes& file, StreamKind kind, Ending ending);

class ReadingEndsWhereTheBudgetEndsIt : public testing::TestWithParam<std::tuple<Case, Ending>> {};

TEST_P(ReadingEndsWhereTheBudgetEndsIt, AtEveryCharge) {
    const auto& [c, ending] = GetParam();
    for (int shift = 0; shift < c.shifts; ++shift) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        EndsAtEveryCharge(c.file(shift), c.kind, ending);
        if (testing::Test::HasFailure()) return;
    }
}

void EndsAtEveryCharge(const Bytes& file, StreamKind kind, Ending ending) {
    const Outcome whole = Read(file, kind, ending, 0);
    ASSERT_EQ(whole.thrown, "") << "the file reads whole without an ending";
    ASSERT_GT(whole.frames, 0u);
    ASSERT_GT(whole.charges, 1u);
    const std::string expected = ending == Ending::kRefusal ? "refusal" : "stop";
    for (unsigned long long n = 1; n <= whole.charges; ++n) {
        const Outcome o = Read(file, kind, ending, n);
        EXPECT_EQ(o.thrown, expected) << "ended at charge " << n << " of " << whole.charges;
        EXPECT_EQ(o.after, 0u) << "charges after the ending at charge " << n << " of " << whole.charges;
        EXPECT_EQ(o.framesAfter, 0u) << "frames after the ending at charge " << n << " of " << whole.charges;
        EXPECT_LE(o.frames + o.onward, whole.frames) << "pulled on after the ending at charge " << n;
        if (testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingEndsWhereTheBudgetEndsIt,
    testing::Combine(
        testing::Values(
            // Many elements in the file's head, one of them damaged: the pre-parse's loop counts
            // every element read, its recovery reads on from the damage.
            Case{"HeadOfManyElements",
                 [](int) {
                     return shapes::OpenSegment(Element(kTracksId, shapes::AudioTrack(1)) +
                                                shapes::Repeated(Void(3), 120) + Bytes{0xAE, 0x9F} +
                                                shapes::Repeated(Void(3), 120) + OneFrame(0, 1) +
                                                OneFrame(10, 2));
                 }},
            // Clusters of a frame each followed by a stray whose size runs past its cluster, and
            // clusters of a damaged block before their frame: the pull's loop recovers from each.
            Case{"DamageInClusters",
                 [](int) {
                     const Bytes strays = shapes::StraysInClusters(60, Bytes{0xAE, 0x9F});
                     return strays + OneFrame(600, 0x77) + shapes::SpoiledBlocks(60);
                 }},
            // Frames beyond the reader's window, a file stream: the window is filled again inside
            // the reads of elements and of blocks.
            Case{"BeyondTheWindow",
                 [](int) {
                     Bytes clusters;
                     for (unsigned long long c = 0; c < 12; ++c)
                         clusters = clusters + Cluster(c * 10, {SimpleBlock(1, 0, true, Bytes(70001, 0x5A)),
                                                                SimpleBlock(1, 5, true, Bytes{0x33})});
                     return shapes::OpenSegment(Element(kTracksId, shapes::AudioTrack(1)) + clusters);
                 },
                 StreamKind::kFile},
            // Damage far from where the window stands: the recovery looks at its candidates
            // through the side window, each a read of the stream.
            Case{"RecoveryFarFromTheWindow",
                 [](int) {
                     const Bytes head = Element(kTracksId, shapes::AudioTrack(1)) + OneFrame(0, 1);
                     return shapes::OpenSegment(head + Void(300000) + Bytes{0xAE, 0x9F} +
                                                shapes::Repeated(Bytes{0x1F, 0x43, 0xB6, 0x75, 0x01}, 40) +
                                                OneFrame(10, 2) + OneFrame(20, 3));
                 }},
            // An empty master in the file's head, passed over by its size, whose size field lies
            // across the end of the window (the file's first 256 KiB).
            Case{"EmptyMasterAcrossTheWindowsEnd",
                 [](int shift) {
                     const Bytes tracks = Element(kTracksId, shapes::AudioTrack(1));
                     const size_t cues = MKV::ContainerReader::kWindowSize - 4 + shift - 4;
                     return shapes::OpenSegment(tracks + VoidOf(cues - OpeningBytes() - tracks.size()) +
                                                Element(kCuesId, {}) + OneFrame(0, 1) + OneFrame(10, 2));
                 },
                 StreamKind::kFile, 8},
            // A seek head that lists Cues behind the first cluster, beyond the window, where Voids
            // stand: the pre-parse looks at the ID at each place before it follows it.
            Case{"ListedPlacesBeyondTheWindow",
                 [](int) {
                     std::vector<std::pair<unsigned long long, unsigned long long>> listed(4, {kCuesId, 0});
                     const Bytes body = Element(kTracksId, shapes::AudioTrack(1)) + OneFrame(0, 1) +
                                        Void(300000);
                     const unsigned long long first = SeekHead(listed).size() + body.size();
                     for (unsigned long long i = 0; i < listed.size(); ++i) listed[i].second = first + 12 * i;
                     return shapes::OpenSegment(SeekHead(listed) + body + shapes::Repeated(Void(10), 4) +
                                                OneFrame(10, 2));
                 },
                 StreamKind::kFile}),
        testing::Values(Ending::kRefusal, Ending::kStop)),
    [](const testing::TestParamInfo<std::tuple<Case, Ending>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Ending::kRefusal ? "Refusal" : "Stop");
    });

}  // namespace
