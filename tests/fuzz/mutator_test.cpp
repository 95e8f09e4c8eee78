// The driver's inputs: deterministic by seed and iteration, seeds first, bounded in size, and
// the EBML-aware edits land on element headers.

#include <gtest/gtest.h>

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

}  // namespace
