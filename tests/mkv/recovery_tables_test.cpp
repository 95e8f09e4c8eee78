// Names, levels and the recovery grammar of the generated tables, checked against the
// transcribed element tables and the worked values.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "mkv/ZUNK_VELOMA_KYV_MKV_RecoveryTables.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace {

using T = MKV::MkvEbmlRecoveryTables;
// Reads the expected element rows from a Markdown table at run time and holds the generated
// catalog and the static lookups against them, then pins chosen answers as literals.
// TranscribedRows serves only the first test. In the lookups, U ends a child or successor list and
// also answers for an ID the tables do not know, while 0 is a real answer meaning none. Code that
// walks a list or follows the successor map has to keep these two apart.
const unsigned long long U = MKV::UNKNOWN_VALUE;

struct Row {
    std::wstring name;
    unsigned long long id;
    int level;
    std::string type;
};

// The element rows of the transcription: | `Class` | 0xID | "Name" | level | type | ...
std::vector<Row> TranscribedRows() {
    std::ifstream in(std::string(KYV_MKV_TEST_DATA) + "/element_tables.md");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Only rows whose first cell starts with a backquoted Mkv class name pass, which skips
        // headings, separators and prose.
        if (line.rfind("| `Mkv", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the class cell 0, so the ID is cell 1, the name 2, the
        // level 3 and the type 4.
        std::stringstream parts(line.substr(1));
        std::string cell;
        while (std::getline(parts, cell, '|')) {
            size_t a = cell.find_first_not_of(' ');
            // A cell of blanks only becomes an empty string and keeps its place, so later cells do
            // not shift.
            size_t b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        }
        Row row;
        // Cuts the quotes off: "EBML" with its quotes has 6 characters, and 4 are taken from
        // position 1. A row therefore needs a quoted name and at least five cells.
        std::string name = cells[2].substr(1, cells[2].size() - 2);
        // Widens character by character, which is enough for ASCII names.
        row.name.assign(name.begin(), name.end());
        row.id = std::stoull(cells[1], nullptr, 16);
        row.level = std::stoi(cells[3]);
        row.type = cells[4];
        rows.push_back(row);
    }
    return rows;
}

TEST(RecoveryTables, NamesLevelsAndTypesEqualTheTables) {
    std::vector<Row> rows = TranscribedRows();
    unsigned long long count = 0;
    const MKV::ElementInfo* catalog = MKV::ElementCatalog(&count);
    // Strictly rising IDs show both that the catalog is sorted and that no ID occurs twice.
    for (unsigned long long i = 1; i < count; ++i) EXPECT_LT(catalog[i - 1].id, catalog[i].id);
    // The catalog holds exactly the transcription's elements (block-header fields have no ID), so
    // a new element is one row in the schema and one in the transcription, with no count to keep.
    std::set<unsigned long long> transcribed, generated;
    for (const Row& row : rows)
        if (row.id != 0) transcribed.insert(row.id);
    for (unsigned long long i = 0; i < count; ++i) generated.insert(catalog[i].id);
    // If the table could not be opened there would be no rows, and the loop over them would pass
    // without checking anything.
    EXPECT_FALSE(transcribed.empty());
    EXPECT_EQ(generated, transcribed);
    for (const Row& row : rows) {
        if (row.id == 0) continue;  // block-header fields are not looked up by ID
        SCOPED_TRACE(testing::Message() << std::hex << row.id);
        EXPECT_EQ(std::wstring(*T::Name(row.id)), row.name);
        EXPECT_EQ(static_cast<int>(T::Level(row.id)), row.level);
        const MKV::ElementInfo* info = MKV::FindElementInfo(row.id);
        // An ASSERT, because the lines below dereference info.
        ASSERT_NE(info, nullptr);
        // Comparing two truth values tests both directions: a master must be typed as one, and
        // nothing else may be.
        EXPECT_EQ(info->type == MKV::ElementType::Master, row.type == "master");
        EXPECT_EQ(info->type == MKV::ElementType::Text, row.type == "text");
    }
}

TEST(RecoveryTables, NameAndLevelEdgeCases) {
    EXPECT_STREQ(*T::Name(0x1F43B675), L"Cluster");
    EXPECT_EQ(T::Level(0x1F43B675), MKV::kLevel1);
    EXPECT_STREQ(*T::Name(0x1A45DFA3), L"EBML");
    EXPECT_EQ(T::Level(0x1A45DFA3), MKV::kLevel0);
    EXPECT_STREQ(*T::Name(0x67C8), L"TagSimple");
    EXPECT_EQ(T::Level(0x67C8), MKV::kLevel3);
    EXPECT_STREQ(*T::Name(0x6922), L"ChapterProcessTime");
    EXPECT_EQ(T::Level(0x6922), MKV::kLevel6);
    // 0xEC (Void) and 0xBF (CRC-32) are real EBML IDs that may occur at many levels, yet they get
    // the same answer as 0 and U.
    for (unsigned long long unknown : {0ULL, 0xECULL, 0xBFULL, U}) {
        EXPECT_STREQ(*T::Name(unknown), L"unknown");
        EXPECT_EQ(T::Level(unknown), MKV::kLevelUnknown);
    }
    EXPECT_EQ(T::Name(0xAE), T::Name(0xAE));
    // Addresses are compared, not texts: the lookup gives a pointer to the class's own static
    // name.
    EXPECT_EQ(T::Name(0xAE), &MKV::MkvTrackEntry::m_name);
    EXPECT_EQ(T::Name(0xEC), T::Name(0xBF));  // both the one "unknown"
}

TEST(RecoveryTables, ChildLists) {
    const unsigned long long cluster[] = {0xE7, 0x5854, 0xA7, 0xAB, 0xA3, 0xA0, 0xAF, U};
    // Seven children, then U at index 7 as the end mark.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(T::ChildID(0x1F43B675, i), cluster[i]);
    for (unsigned long long noList : {0xA3ULL, 0ULL, U})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(T::ChildID(noList, i), U);
    // An index past the end or below 0 gives U, so a caller may count upwards until it meets U.
    EXPECT_EQ(T::ChildID(0x1F43B675, 99), U);
    EXPECT_EQ(T::ChildID(0x1F43B675, -1), U);
}

TEST(RecoveryTables, SuccessorLists) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(T::SuccessorID(0x4485, i), U);  // TagBinary
    EXPECT_EQ(T::SuccessorID(0x4D80, 0), 0x5741u);                        // MuxingApp, then WritingApp
    auto list = [](unsigned long long id) {
        std::vector<unsigned long long> out;
        // Relies on every list ending in U; without the end mark the loop would not stop.
        for (int i = 0; T::SuccessorID(id, i) != U; ++i) out.push_back(T::SuccessorID(id, i));
        return out;
    };
    std::vector<unsigned long long> video = list(0xE0);
    // Taking the last five needs a list of at least five entries. They are the ContentEncodings
    // that may follow Video in its track, then the top-level Cues, Attachments, Chapters and Tags.
    std::vector<unsigned long long> tail(video.end() - 5, video.end());
    EXPECT_EQ(tail,
              (std::vector<unsigned long long>{0x6D80, 0x1C53BB6B, 0x1941A469, 0x1043A770, 0x1254C367}));
    std::vector<unsigned long long> entry = list(0xAE);
    // A track entry may be followed by another one, so its own ID closes the list.
    EXPECT_EQ(entry.back(), 0xAEu);
    EXPECT_EQ(entry[entry.size() - 2], 0x1254C367u);
    // A master's own children come first, then what may follow it: here seven header fields, the
    // Segment and another EBML header.
    EXPECT_EQ(list(0x1A45DFA3), (std::vector<unsigned long long>{0x4286, 0x42F7, 0x42F2, 0x42F3, 0x4282,
                                                                 0x4287, 0x4285, 0x18538067, 0x1A45DFA3}));
    EXPECT_EQ(T::SuccessorID(0x12345, 0), U);
}

TEST(RecoveryTables, LikelySuccessorsAndSearchLengths) {
    EXPECT_EQ(T::NextLikelySuccessorID(0x63A2), 0x258688u);  // CodecPrivate gives CodecName
    EXPECT_EQ(T::NextLikelySuccessorID(0x1254C367), 0u);     // Tags: none known
    EXPECT_EQ(T::NextLikelySuccessorID(0), U);
    EXPECT_EQ(T::NextLikelySuccessorID(0x12345), U);
    EXPECT_EQ(T::NextLikelySuccessorID(0x47E6), 0xAEu);  // ContentSigHashAlgo gives TrackEntry
    EXPECT_EQ(T::SearchLength(0xB3), 64u);
    EXPECT_EQ(T::SearchLength(0xBA), 16u);
    // 0 is a stored length, unlike the U that an ID without an entry gets below.
    EXPECT_EQ(T::SearchLength(0x45A3), 0u);
    EXPECT_EQ(T::SearchLength(0xA3), 10240u);
    EXPECT_EQ(T::SearchLength(0xD7), 256u);
    EXPECT_EQ(T::SearchLength(0), U);
    // Following the map ends in 0 or in one of the three cycles.
    unsigned long long count = 0;
    const MKV::ElementInfo* catalog = MKV::ElementCatalog(&count);
    for (unsigned long long i = 0; i < count; ++i) {
        unsigned long long id = catalog[i].id;
        // The step cap is needed because the map has cycles. The walk also stops at 0, since
        // looking up 0 gives U and would spoil the check below.
        for (int step = 0; step < 300 && id != 0; ++step) id = T::NextLikelySuccessorID(id);
        EXPECT_TRUE(id == 0 || id == 0x1F43B675 || id == 0xE7 || id == 0xA3 || id == 0xA0 || id == 0xA1 ||
                    id == 0xBB || id == 0xB3 || MKV::FindElementInfo(id) != nullptr);
        // An ID missing from the map would have turned the walk into U, so each successor met must
        // itself have an entry.
        EXPECT_NE(id, U);
    }
}

}  // namespace
