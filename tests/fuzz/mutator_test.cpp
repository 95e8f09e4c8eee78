// The driver's inputs: deterministic by seed and iteration, seeds first, bounded in size, and
// the EBML-aware edits land on element headers.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fuzz/driver/FuzzMutator.h"

namespace {

using KYV::fuzz::Bytes;

KYV::fuzz::TargetInfo Target(bool ebml) {
    KYV::fuzz::TargetInfo t;
    t.name = "test";
    t.ebmlAware = ebml;
    t.maxInputSize = 4096;
    return t;
}

const std::vector<Bytes> kCorpus = {Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x86, 0x81, 0x01},
                                    Bytes(300, 0x55), Bytes{}};

TEST(FuzzInputs, TheSeedsComeFirstThenMutations) {
    auto t = Target(false);
    for (uint64_t i = 0; i < kCorpus.size(); ++i)
        EXPECT_EQ(KYV::fuzz::MakeInput(kCorpus, t, 9, i), kCorpus[i]);
    std::set<Bytes> distinct;
    for (uint64_t i = 3; i < 200; ++i) distinct.insert(KYV::fuzz::MakeInput(kCorpus, t, 9, i));
    EXPECT_GT(distinct.size(), 150u);
}

TEST(FuzzInputs, ASeedAndAnIterationGiveTheSameInput) {
    for (bool ebml : {false, true}) {
        auto t = Target(ebml);
        for (uint64_t i = 0; i < 500; ++i)
            ASSERT_EQ(KYV::fuzz::MakeInput(kCorpus, t, 42, i), KYV::fuzz::MakeInput(kCorpus, t, 42, i)) << i;
        int same = 0;
        for (uint64_t i = 3; i < 100; ++i)
            same += KYV::fuzz::MakeInput(kCorpus, t, 42, i) == KYV::fuzz::MakeInput(kCorpus, t, 43, i);
        EXPECT_LT(same, 10);  // another seed, other inputs
    }
}

TEST(FuzzInputs, InputsStayWithinTheTargetsLimit) {
    auto t = Target(true);
    for (uint64_t i = 0; i < 2000; ++i) EXPECT_LE(KYV::fuzz::MakeInput(kCorpus, t, 5, i).size(), 4096u);
}

TEST(FuzzInputs, EbmlEditsChangeHeaders) {
    // An EBML header of one child: every edit changes something of its first 10 bytes, or
    // removes or doubles an element.
    const Bytes original = kCorpus[0];
    int changed = 0;
    for (uint64_t s = 0; s < 200; ++s) {
        Bytes data = original;
        KYV::fuzz::Rng rng(s);
        ASSERT_TRUE(KYV::fuzz::MutateEbml(data, rng));
        changed += data != original;
    }
    EXPECT_GT(changed, 150);
    Bytes nothing = {0x00, 0x00};
    KYV::fuzz::Rng rng(1);
    EXPECT_FALSE(KYV::fuzz::MutateEbml(nothing, rng));
}

// A small Matroska-like document: an EBML header, then a segment of unknown size holding a track
// list and a cluster of three blocks.
Bytes Document() {
    return Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x86, 0x81, 0x01,                    // EBML header
                 0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // segment
                 0x16, 0x54, 0xAE, 0x6B, 0x85, 0xAE, 0x83, 0xD7, 0x81, 0x01,              // tracks
                 0x1F, 0x43, 0xB6, 0x75, 0x95, 0xE7, 0x81, 0x00,  // cluster, its time code
                 0xA3, 0x84, 0x81, 0x00, 0x00, 0x80, 0xA3, 0x84, 0x81, 0x00, 0x01, 0x80,
                 0xA3, 0x84, 0x81, 0x00, 0x02, 0x80};
}

// The most copies of one run of 1 to 64 bytes standing back to back in data.
size_t MostCopies(const Bytes& data) {
    size_t most = 1;
    for (size_t period = 1; period <= 64; ++period) {
        size_t run = 0;
        for (size_t i = 0; i + period < data.size(); ++i) {
            run = data[i] == data[i + period] ? run + 1 : 0;
            most = std::max(most, run / period + 1);
        }
    }
    return most;
}

// The most of the given headers (their size fields read again from data, in place) whose payloads
// end at one place.
size_t MostSharedEnds(const Bytes& data, const std::vector<KYV::fuzz::EbmlElementHeader>& headers) {
    std::map<uint64_t, size_t> ends;
    size_t most = 0;
    for (const auto& h : headers) {
        const size_t at = h.start + h.idLength;
        uint64_t size = data[at] & (0xFF >> h.sizeLength);
        for (size_t i = 1; i < h.sizeLength; ++i) size = (size << 8) | data[at + i];
        most = std::max(most, ++ends[h.payload + size]);
    }
    return most;
}

// The most element heads of one ID and the unknown size standing back to back.
size_t MostNestedHeads(const Bytes& data) {
    const auto headers = KYV::fuzz::EbmlHeaders(data);
    size_t most = 0, run = 0;
    for (size_t i = 0; i < headers.size(); ++i) {
        const auto& h = headers[i];
        const bool unknown = h.size == (1ULL << (7 * h.sizeLength)) - 1;
        const bool same = i > 0 && headers[i - 1].payload == h.start &&
                          std::equal(data.begin() + static_cast<long long>(h.start),
                                     data.begin() + static_cast<long long>(h.payload),
                                     data.begin() + static_cast<long long>(headers[i - 1].start));
        run = unknown ? (same ? run + 1 : 1) : 0;
        most = std::max(most, run);
    }
    return most;
}

// Amplifications make the three shapes from a small input, bytes plain or EBML, and never grow it
// by more than they are allowed.
TEST(FuzzInputs, AmplificationsRepeatAimAndNest) {
    const Bytes document = Document();
    Bytes plain(200);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 37 + 11);
    const auto headers = KYV::fuzz::EbmlHeaders(document);
    const size_t documentEnds = MostSharedEnds(document, headers);
    int repeated = 0, aimed = 0, nested = 0, plainRepeated = 0;
    for (uint64_t s = 0; s < 600; ++s) {
        Bytes data = document;
        KYV::fuzz::Rng rng(s);
        KYV::fuzz::Amplify(data, rng, true, 4096);
        ASSERT_LE(data.size(), document.size() + 4096) << s;
        repeated += MostCopies(data) >= 8;
        // Aiming rewrites size fields in place: the headers stand where they stood.
        aimed += data.size() == document.size() && MostSharedEnds(data, headers) >= documentEnds + 2;
        nested += MostNestedHeads(data) >= 4;
        Bytes bytes = plain;
        KYV::fuzz::Rng again(s);
        KYV::fuzz::Amplify(bytes, again, false, 4096);
        ASSERT_LE(bytes.size(), plain.size() + 4096) << s;
        plainRepeated += MostCopies(bytes) >= 8;
    }
    EXPECT_GT(repeated, 20);
    EXPECT_GT(aimed, 20);
    EXPECT_GT(nested, 20);
    EXPECT_GT(plainRepeated, 20);
}

// The driver's inputs include amplified ones, deterministic like the rest.
TEST(FuzzInputs, SomeInputsAreAmplified) {
    auto t = Target(true);
    t.maxInputSize = 1 << 20;
    const std::vector<Bytes> corpus = {Document()};
    int large = 0;
    for (uint64_t i = 1; i < 400; ++i) {
        const Bytes input = KYV::fuzz::MakeInput(corpus, t, 7, i);
        ASSERT_EQ(input, KYV::fuzz::MakeInput(corpus, t, 7, i));
        large += input.size() > 4 * Document().size();
    }
    EXPECT_GT(large, 5);
}

}  // namespace
