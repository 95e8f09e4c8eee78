// Memory and thread sizing from the machine's figures, and the value lists built on them.
#include <gtest/gtest.h>

#include <vector>

#include "app/prefs/ChoiceLists.h"
#include "app/prefs/MemorySizing.h"
#include "player/FrameCacheBudget.h"
#include "ui/kyv_data_property.h"

using namespace KYV::shell;

namespace {

// The ull suffix keeps products such as 512 * kGiB in 64 bits. In a 32-bit int, 2 * kGiB would
// already overflow, being 2^31.
constexpr uint64_t kGiB = 1ull << 30;

// The leading true is memoryKnown, so even zero bytes given here count as a measured amount,
// unlike unknown_memory below, which stands for a query that failed.
MachineFigures machine(uint64_t bytes, unsigned int processors = 4) { return {true, bytes, processors}; }
MachineFigures unknown_memory(unsigned int processors = 4) { return {false, 0, processors}; }

// The cast is not checked at run time, so only lists made of IntegerProperty items may be passed:
// here bufferSizes and fontSizes.
std::vector<int> integers(const KYV::ChoiceList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(static_cast<const KYV::IntegerProperty*>(list.GetItem(i))->GetValue());
    return out;
}

std::vector<KYV::string> names(const KYV::ChoiceList& list) {
    std::vector<KYV::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        KYV::string name;
        out.push_back(list.GetItemName(i, name));
    }
    return out;
}

// These values open every buffer list whatever the memory limit. The last is 72, so the doubling
// tail starts above it, at 96, and a limit of 72 or less adds nothing.
const std::vector<int> kFixed = {1, 2, 4, 6, 8, 12, 16, 20, 24, 32, 40, 48, 56, 64, 72};

std::vector<int> fixed_then(std::vector<int> tail) {
    std::vector<int> out = kFixed;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

}  // namespace

// The rows agree with a read-ahead of 1/32 of the memory in MiB, held between 64 and 512, and a
// largest buffer of half the memory. 8 GiB is 8192 MiB, giving 256 and 4096. The last row is 3189
// whole MiB: 3189 / 32 = 99.6 gives 99, and 3189 / 2 = 1594.5 gives 1594. The clamp applies to the
// read-ahead alone, as 1 GiB still allows a buffer of 512.
TEST(MemorySizing, ReadAheadAndLargestBufferFollowThePhysicalMemory) {
    struct Row {
        MachineFigures machine;
        int readAhead;
        uint64_t maxBuffer;
    };
    const Row rows[] = {
        {machine(8 * kGiB), 256, 4096},
        {machine(2 * kGiB), 64, 1024},
        {machine(64 * kGiB), 512, 32768},
        {machine(16 * kGiB), 512, 8192},
        {machine(1 * kGiB), 64, 512},               // clamped up
        {machine(512 * kGiB), 512, 262144},         // clamped down
        {unknown_memory(), 128, 4096},              // a failed query
        {machine(3 * kGiB + 123456789), 99, 1594},  // whole MiB, then the fraction, rounding down
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine.totalPhysicalBytes);
        int buffer = 0, threads = 0;
        CalcPerformance(row.machine, buffer, threads);
        EXPECT_EQ(buffer, row.readAhead);
        EXPECT_EQ(DetectMaxBufferSizeMB(row.machine), row.maxBuffer);
    }
}

// Memory stays at 8 GiB in each row, so the processor count is the only input that varies.
TEST(MemorySizing, DecodingThreadsAreTheProcessorsUpToEight) {
    const std::pair<unsigned int, int> rows[] = {{16, 8}, {4, 4},  {8, 8}, {9, 8},
                                                 {1, 1},  {64, 8}, {0, 1}};  // a failed count still decodes
    for (const auto& [processors, threads] : rows) {
        int buffer = 0, count = 0;
        CalcPerformance(machine(8 * kGiB, processors), buffer, count);
        EXPECT_EQ(count, threads) << processors;
    }
}

TEST(MemorySizing, TheMaximumBufferOfTheLargestMemoryStaysBelowItsCeiling) {
    // 2^64 - 1 bytes in MiB, halved: 2^43 - 1, under the ceiling 0xFFFFFFFFFFF.
    EXPECT_EQ(DetectMaxBufferSizeMB(machine(~0ull)), 0x7FFFFFFFFFFull);
    // Zero bytes with memoryKnown set gives zero, not the 4096 that a failed query falls back to.
    EXPECT_EQ(DetectMaxBufferSizeMB(machine(0)), 0u);
}

TEST(MemorySizing, TheFunctionsWithoutFiguresAskTheReplaceableSource) {
    // The setter returns the source it replaces, and that one must be put back, or later tests in
    // this process would see 2 GiB and 16 processors. The checks in between are EXPECTs because a
    // failing ASSERT would leave the test before the restore.
    const MachineFiguresSource previous = SetMachineFiguresSource([] {
        return MachineFigures{true, 2 * kGiB, 16};
    });
    // The frame cache's rule and its table are the player's (FrameCacheBudget_test.cpp).
    EXPECT_EQ(MachineFrameCacheSizeMB(), KYV::FrameCacheSizeForMemoryMB(true, 2 * kGiB));
    EXPECT_EQ(DetectMaxBufferSizeMB(), 1024u);
    int buffer = 0, threads = 0;
    // 2048 MiB / 32 gives the 64 below, and 16 processors are cut to 8.
    CalcPerformance(buffer, threads);
    EXPECT_EQ(buffer, 64);
    EXPECT_EQ(threads, 8);
    SetMachineFiguresSource(previous);
    // The real machine answers something sane.
    const MachineFigures real = QueryMachineFigures();
    EXPECT_TRUE(real.memoryKnown);
    EXPECT_GT(real.totalPhysicalBytes, 0u);
    EXPECT_GE(real.processorCount, 1u);
}

TEST(ChoiceLists, BufferSizesDoubleUpToTheMemoryLimit) {
    struct Row {
        int32_t limit;
        std::vector<int> sizes;
    };
    // The tail doubles from 96 while it stays within the limit, and the limit itself then closes
    // the list. For 8192 the step after 6144 would be 12288, so 8192 is added instead. A limit of
    // 80 lies below the first step and stands alone, while 97 follows directly after 96.
    const Row rows[] = {
        {8192, fixed_then({96, 192, 384, 768, 1536, 3072, 6144, 8192})},
        {4096, fixed_then({96, 192, 384, 768, 1536, 3072, 4096})},  // a failed memory query
        {3072, fixed_then({96, 192, 384, 768, 1536, 3072})},        // a doubled value is not repeated
        {72, kFixed},
        {50, kFixed},
        {80, fixed_then({80})},
        {96, fixed_then({96})},
        {97, fixed_then({96, 97})},
        {-1, kFixed},  // a limit beyond 32 bits taken as signed
    };
    for (const Row& row : rows) {
        ChoiceLists lists(row.limit);
        EXPECT_EQ(integers(lists.bufferSizes), row.sizes) << row.limit;
    }
    // Index 13 is the read-ahead property's default choice.
    EXPECT_EQ(integers(ChoiceLists(8192).bufferSizes)[13], 64);
}

TEST(ChoiceLists, TheDefaultListsFollowTheMachine) {
    const MachineFiguresSource previous = SetMachineFiguresSource([] { return MachineFigures{false, 0, 4}; });
    ChoiceLists lists;
    // The sizes are worked out while the lists are constructed, so the source can be restored
    // before the check and a failure cannot leave it replaced.
    SetMachineFiguresSource(previous);
    EXPECT_EQ(integers(lists.bufferSizes), fixed_then({96, 192, 384, 768, 1536, 3072, 4096}));
}

TEST(ChoiceLists, FacesSizesAndEnumerations) {
    ChoiceLists lists(8192);
    EXPECT_EQ(names(lists.fontNames),
              (std::vector<KYV::string>{L"Arial", L"Comic Sans MS", L"Franklin Gothic Medium", L"Georgia",
                                        L"Lucida Sans Unicode", L"Microsoft Sans Serif", L"Segoe UI",
                                        L"Tahoma", L"Times New Roman", L"Trebuchet MS", L"Verdana"}));
    EXPECT_EQ(integers(lists.fontSizes),
              (std::vector<int>{9, 10, 11, 12, 14, 16, 18, 20, 24, 30, 36, 42, 48, 56, 64, 72}));
    // The table holds references into lists, which therefore has to outlive it.
    struct Enumeration {
        const KYV::EnumeratedChoiceList& list;
        std::vector<KYV::string> names;
    };
    const Enumeration enumerations[] = {
        {lists.textProtections, {L"None", L"Shadowed", L"Outlined", L"Blocked"}},
        {lists.controlPositions, {L"Bottom", L"Top"}},
        {lists.logFormats, {L"HTML", L"Text (tab delimited)"}},
    };
    for (const Enumeration& e : enumerations) {
        EXPECT_EQ(names(e.list), e.names);
        // The number stored for a choice equals its position, which lets the preference keep 1 for
        // "Shadowed" and a combo box index of 2 select "Outlined". Reordering a list would change
        // what stored numbers mean.
        for (int i = 0; i < e.list.GetCount(); ++i) EXPECT_EQ(e.list.GetItemData(i), i);
    }
}
