// The container parser: the pre-parse, the element loop, the parser's state, its memory account
// and statistic; the generated dispatch with its list children, probes, skips, unknown IDs and
// CRC-32 elements.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementWalk.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_parse_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

// Every element of a tree as "ID=value" (masters as "ID{" and "}"), positions left out.
class ValueList : public MKV::ElementVisitor {
public:
    // The walk appends in visiting order, so two lists are equal when both trees hold the same
    // elements with the same values in the same nesting.
    std::vector<std::string> items;
    void Enter(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&) override {
        Add(id, "{");
    }
    void Leave(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&) override {
        // The closing brace carries no ID, which lets a caller count the masters by counting the
        // "}" entries.
        items.push_back("}");
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               unsigned long long v) override {
        Add(id, "=" + std::to_string(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               long long v) override {
        Add(id, "=" + std::to_string(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               double v) override {
        Add(id, "=" + std::to_string(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               const std::string& v) override {
        Add(id, "=" + v);
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               const Bytes& v) override {
        // Only the length of a binary value is kept, so two payloads of equal size with different
        // bytes look the same in the list.
        Add(id, "=" + std::to_string(v.size()) + " bytes");
    }

private:
    // std::hex acts on the ID alone, because rest is already text when it arrives: ID 0x2AD7B1
    // with the value 1000 becomes "2ad7b1=1000".
    void Add(unsigned long long id, const std::string& rest) {
        std::ostringstream text;
        text << std::hex << id << rest;
        items.push_back(text.str());
    }
};

// Walks the EBML header as well as the segment, so the list covers both trees. The objects are
// filled by parsing, so run Parse() on the parser first.
std::vector<std::string> Values(ParserOver& parser) {
    ValueList list;
    MKV::WalkElements(parser->EBML(), parser.get()->Segment(), list);
    return list.items;
}

TEST(Parse, FindsTheHeaderAfterLeadingBytesAndReadsTheHead) {
    Bytes bytes = Concat({Bytes(10, 0x55), File({Master(kInfoId, {Uint(0x2AD7B1, 5)})})});
    ParserOver parser(bytes);
    // False is also what Parse() returns when the pre-parse breaks off early, as a later test
    // shows, so the result alone does not tell a full pass from a partial one.
    EXPECT_FALSE(parser->Parse());
    EXPECT_EQ(parser->EBML()->Position(), 10u);
    // Positions count from the first byte of the stream, so the 10 leading bytes shift the segment
    // start by 10 as well.
    EXPECT_EQ(parser->SegmentStartPosition(), 10 + SegmentPayloadStart());
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 5u);
    EXPECT_EQ(parser->ParserState(), 1);
}

TEST(Parse, AHeaderOnlyAfterByte1024IsNotFound) {
    // The ID starts at byte 1030, six bytes past the search limit of 1024. The file is longer than
    // the limit, so the search gives up at its limit and does not run into the end of the file.
    ParserOver parser(Concat({Bytes(1030, 0x55), File({})}));
    try {
        parser->Parse();
        FAIL();
    } catch (const KYV::matroska_invalid_file_exception& e) {
        EXPECT_NE(e.describe().find(L"EBML tag not found"), std::wstring::npos);
    }
    // The state goes to 1 once the pre-parse is through; a failure to find the header leaves it at
    // 0.
    EXPECT_EQ(parser->ParserState(), 0);
}

TEST(Parse, AShortFileWithoutAHeaderEndsWithTheEndOfFileError) {
    // 600 bytes end before the 1024-byte search limit is used up. The failure then comes from the
    // reader's search and has another exception type than a header missing from a longer file, so
    // a caller has to expect both.
    ParserOver parser(Bytes(600, 0x55));
    try {
        parser->Parse();
        FAIL();
    } catch (const KYV::matroska_invalid_data_exception& e) {
        EXPECT_NE(e.describe().find(L"Encountered end of file while searching for an element"),
                  std::wstring::npos);
    }
}

TEST(Parse, WithoutAReaderNothingIsRead) {
    // The constructor accepts a null reader; the missing reader is reported by Parse().
    MKV::ContainerParser parser(nullptr);
    try {
        parser.Parse();
        FAIL();
    } catch (const KYV::io_exception& e) {
        EXPECT_NE(e.describe().find(L"Reader has to be instantiated"), std::wstring::npos);
    }
}

TEST(Parse, AFileOfAnEbmlHeaderAloneOpensEmptyAndSetsTheStatistic) {
    // The collection is reached through static calls and shared by the whole process, so the test
    // compares with the count found here and not with a fixed number.
    size_t before = KYV::StatCollection::GetStatCount();
    {
        // The inner braces end the parser's life before the last check, which needs its two
        // statistics to be gone again.
        ParserOver parser(EbmlHeader());
        EXPECT_EQ(KYV::StatCollection::GetStatCount(), before + 2);  // pre-parse time, memory buffer
        parser->Parse();
        EXPECT_EQ(parser.Seg().TracksCount(), 0u);
        EXPECT_EQ(parser->EBML()->DocType()->Value(), "matroska");
        bool set = false;
        // The statistic is looked up by name, and one recorded value is required: the statistic
        // exists from construction on, so finding the name alone would not show that Parse() has
        // set it.
        for (const auto& [id, statistic] : KYV::StatCollection::GetAllStats())
            if (statistic->GetStatName() == KYV::kStatPreParseTimeElapsed && statistic->GetValueCount() == 1)
                set = true;
        EXPECT_TRUE(set);
    }
    EXPECT_EQ(KYV::StatCollection::GetStatCount(), before);
}

TEST(Parse, AFailureThatEndsThePreParseIsSwallowedAndTraced) {
    // The capture and the changed visibility have to be in place before Parse(), since the trace
    // line is written during that call.
    TraceCapture trace;
    KYV::TraceVisibilityChange visible(true);
    // A tag whose leaf fails, in tags of unknown size: nothing ahead to resume at.
    Bytes bytes = File(
        {Master(kInfoId, {Uint(0x2AD7B1, 7)}),
         UnknownSizeMaster(
             kTagsId,
             {UnknownSizeMaster(0x7373, {UnknownSizeMaster(0x67C8, {Concat({Id(0x4484), Vint(9, 1)})})})})});
    // The failing leaf claims 9 bytes of payload and the file ends right behind its size field.
    // The masters around it have unknown sizes, so they give no end position from which reading
    // could go on.
    ParserOver parser(bytes);
    // The failure does not reach the caller: the result and the state are those of a full pass,
    // and the Info read earlier keeps its 7. The trace is the one sign checked here that something
    // went wrong.
    EXPECT_FALSE(parser->Parse());
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 7u);
    EXPECT_EQ(parser->ParserState(), 1);
    EXPECT_NE(trace.Text().find(L"Pre-parse ended"), std::wstring::npos);
}

TEST(Parse, ADestroyedParserLetsNothingOutWhenItsStatisticIsGone) {
    // This copy of the map is what tells the parser's own statistics from those that were there
    // before it.
    auto before = KYV::StatCollection::GetAllStats();
    auto parser = std::make_unique<ParserOver>(EbmlHeader());
    // The statistics are gathered first and removed in a second loop, so nothing is removed while
    // the first loop is still going over the collection.
    std::vector<KYV::StatDefinition*> added;
    for (const auto& [id, statistic] : KYV::StatCollection::GetAllStats())
        if (before.count(id) == 0) added.push_back(statistic);
    for (KYV::StatDefinition* statistic : added) KYV::StatCollection::RemoveStatistic(statistic);
    EXPECT_NO_THROW(parser.reset());
}

TEST(ReadElement, AStopRequestEndsOneCallAndIsCleared) {
    ParserOver parser(File({}));
    // ReadElement() is called directly here, without Parse(), so the test has the reader measure
    // the end of the file itself.
    parser.Reader().SeekEOF();
    parser.Reader().StopParsing();
    // The 7 is a marker: the stopped call has to overwrite it with 0 and not leave the caller with
    // an old ID.
    unsigned long long id = 7;
    EXPECT_TRUE(parser->ReadElement(id));
    EXPECT_EQ(id, 0u);
    // Asking the reader for the stop flag also clears it, so this second call reads on and returns
    // the EBML header that the first one left untouched.
    EXPECT_FALSE(parser->ReadElement(id));
    EXPECT_EQ(id, kEbmlId);
}

TEST(ReadElement, AnElementOutOfContextIsPassedOverOrRecoveredInTheSameCall) {
    // A cluster-level element inside the EBML header: passed over by its size, which fits, as an
    // element the table does not know would be.
    Bytes version = Uint(0x4287, 2);
    // The stray 0xE7 element stands between two valid ones, so the value behind it shows whether
    // reading went on at the right byte.
    Bytes bytes = Concat({Master(kEbmlId, {Uint(0x4286, 1), Uint(0xE7, 5), version}),
                          Segment({Master(kInfoId, {Uint(0x2AD7B1, 9)})})});
    ParserOver parser(bytes);
    parser.Reader().SeekEOF();
    unsigned long long id = 0;
    EXPECT_FALSE(parser->ReadElement(id));  // EBML
    EXPECT_FALSE(parser->ReadElement(id));  // EBMLVersion
    EXPECT_FALSE(parser->ReadElement(id));  // ClusterTimecode: passed over
    // The ID is still reported for an element that was passed over; the caller can't tell from it
    // that no value was stored.
    EXPECT_EQ(id, 0xE7u);
    // The reader stands on the first byte of the next element, so the following call starts there
    // with its ID.
    EXPECT_EQ(parser.Reader().GetCurrentPosition(), Find(bytes, version));
    parser.ReadAll();
    EXPECT_EQ(parser->EBML()->DocTypeVersion()->Value(), 2u);
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 9u);
    // One whose size runs past the header is refused and recovered: the recovery finds the Segment.
    Bytes past = Concat({Master(kEbmlId, {Uint(0x4286, 1), Id(0xE7), Vint(40, 1), version}),
                         Segment({Master(kInfoId, {Uint(0x2AD7B1, 9)})})});
    // Here 0xE7 claims 40 bytes, but only the small version element is left in the header, so
    // skipping by size would land inside the segment.
    ParserOver recovered(past);
    recovered.Reader().SeekEOF();
    EXPECT_FALSE(recovered->ReadElement(id));
    EXPECT_FALSE(recovered->ReadElement(id));
    EXPECT_FALSE(recovered->ReadElement(id));
    EXPECT_EQ(id, 0xE7u);
    // The recovery jumps over the version element as well and goes on at the Segment, so the rest
    // of the header is lost while the Info behind it is still read.
    EXPECT_EQ(recovered.Reader().GetCurrentPosition(), Find(past, Id(kSegmentId)));
    recovered.ReadAll();
    EXPECT_EQ(recovered.Seg().Info()->TimecodeScale()->Value(), 9u);
}

TEST(ContainerParser, TheMemoryAccountNeverGoesBelowZero) {
    ParserOver parser(EbmlHeader());
    // The limit is 700 * 1024 * 1024 bytes.
    EXPECT_EQ(parser->ReaderMemoryLimit(), 734003200u);
    EXPECT_EQ(parser->AdjustReaderMemoryUsed(1000), 1000u);
    EXPECT_EQ(parser->AdjustReaderMemoryUsed(-400), 600u);
    // 600 - 1000 is held at 0. Without that clamp an unsigned total would wrap to a huge number
    // and look like a reader far over its limit.
    EXPECT_EQ(parser->AdjustReaderMemoryUsed(-1000), 0u);
    // Setting replaces the total, while adjusting adds a signed difference to it and returns the
    // new total.
    parser->SetReaderMemoryUsed(5);
    EXPECT_EQ(parser->ReaderMemoryUse(), 5u);
    EXPECT_EQ(parser->FillPosition(), nullptr);
}

TEST(ContainerParser, BeforeTheSegmentPositionsInTheSegmentAreFilePositions) {
    ParserOver parser(File({}));
    // Parse() has not run, so no segment start is known and the position comes back unchanged.
    parser.Reader().SetCurrentElementPosition(33);
    EXPECT_EQ(parser->CurrentElementPositionInSegment(), 33u);
    // SegmentStartPosition() returns a reference, so it can be assigned. With the start at 30,
    // file position 33 becomes 33 - 30 = 3.
    parser->SegmentStartPosition() = 30;
    EXPECT_EQ(parser->CurrentElementPositionInSegment(), 3u);
}

TEST(Dispatch, ListChildrenGetANewEntryEachAndTheirChildrenGoToTheLast) {
    ParserOver parser(File({Master(kInfoId, {Uint(0x2AD7B1, 1)}), Master(kInfoId, {Uint(0x2AD7B1, 2)}),
                            Master(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 1)}),
                                               Master(kTrackEntryId, {Uint(0xD7, 2), Uint(0x83, 2)})})}));
    parser->Parse();
    ASSERT_EQ(parser.Seg().InfoCount(), 2u);
    EXPECT_EQ(parser.Seg().Info(0)->TimecodeScale()->Value(), 1u);
    EXPECT_EQ(parser.Seg().Info(1)->TimecodeScale()->Value(), 2u);
    ASSERT_EQ(parser.Seg().Tracks()->TrackEntryCount(), 2u);
    // The first entry has no TrackType. UNKNOWN_VALUE shows that the 2 read for the second entry
    // did not end up in the first.
    EXPECT_EQ(parser.Entry(0)->TrackType()->Value(), UNKNOWN_VALUE);
    EXPECT_EQ(parser.Entry(1)->TrackNumber()->Value(), 2u);
    EXPECT_EQ(parser.Entry(1)->TrackType()->Value(), 2u);
}

TEST(Dispatch, AProbeLeavesListsAndValuesAsTheyWere) {
    // The first three belong to lists, where a normal read would add an entry; the last two are
    // single values that differ from the stored or default ones.
    Bytes probes = Concat(
        {Master(kTrackEntryId, {}), Uint(0x63C5, 9), Element(0x4444, {1}), Uint(0xD7, 9), Uint(0xB9, 0)});
    Bytes bytes = Concat({File({Master(kInfoId, {Element(0x4444, {5})}),
                                Master(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 3)})}),
                                Master(kTagsId, {Master(0x7373, {Master(0x63C0, {Uint(0x63C5, 4)})})})}),
                          probes});
    ParserOver parser(bytes);
    parser->Parse();
    // The probes are the last bytes of the file, so they start at the file size less their own
    // size.
    unsigned long long at = bytes.size() - probes.size();
    while (at < bytes.size()) {
        unsigned long long id = parser.At(at);
        // At() has placed the reader behind the ID. The probe still has to consume size and
        // payload, because the loop takes its next start from the reader's position and would not
        // end if that stood still.
        parser->ReadElementPayload(id, MKV::kElementStateProbe);
        at = parser.Reader().GetCurrentPosition();
    }
    EXPECT_EQ(parser.Seg().Tracks()->TrackEntryCount(), 1u);
    EXPECT_EQ(parser.Seg().Tags()->Tag()->TagTargets()->TagTrackUIDCount(), 1u);
    EXPECT_EQ(parser.Seg().Info()->SegmentFamilyCount(), 1u);
    EXPECT_EQ(parser.Entry()->TrackNumber()->Value(), 3u);
    // The file holds no such flag, so the 1 is the default; a probe that stored its value would
    // have turned it to 0.
    EXPECT_EQ(parser.Entry()->TrackFlagEnabled()->Value(), 1u);
}

TEST(Dispatch, VoidAndCrc32AreSkippedBySize) {
    Bytes void0 = Bytes{0xEC, 0x80};
    // The size byte 0xFF is the all-ones pattern that means "unknown" for a master. For a Void it
    // has to be taken as the plain number 127, or the Duration behind it is missed.
    Bytes void127 = Concat({Bytes{0xEC, 0xFF}, Bytes(127, 0xEE)});
    Bytes crc = Bytes{0xBF, 0x84, 1, 2, 3, 4};
    // A value follows the skipped elements in both places, and it is read correctly only if the
    // skip ended on the exact byte.
    ParserOver parser(File({Master(kInfoId, {crc, void0, Uint(0x2AD7B1, 4), void127, Float(0x4489, 2.0)})}));
    parser->Parse();
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 4u);
    EXPECT_EQ(parser.Seg().Info()->Duration()->Value(), 2.0);
    // A Void of size 0 leaves the reader right after its size field.
    ParserOver single(void0);
    single.At(0);
    single->ReadElementPayload(0xEC, MKV::kElementStateNormal);
    EXPECT_EQ(single.Reader().GetCurrentPosition(), 2u);
}

TEST(Dispatch, AMasterOfUnknownSizeReachesItsObject) {
    ParserOver parser(File({UnknownSizeMaster(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 4)})})}));
    parser->Parse();
    EXPECT_EQ(parser.Entry()->TrackNumber()->Value(), 4u);
    // The length stays UNKNOWN_VALUE after the children are read; it is not replaced by a computed
    // one, so code using it as a size must check for this value first.
    EXPECT_EQ(parser.Seg().Tracks()->ElementLength(), UNKNOWN_VALUE);
}

TEST(Dispatch, ASingleElementReadOnceStandsAgainstARepetition) {
    Bytes bytes =
        File({Master(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 4), Text(0x86, "A"), Uint(0xD7, 5),
                                                        Master(0xE0, {Uint(0xB0, 8)}),
                                                        Master(0xE0, {Uint(0xB0, 9)}), Uint(0x83, 1)})})});
    ParserOver parser(bytes);
    parser->Parse();
    // The first value wins: the later 5 is dropped, and so is the second video master with its
    // width of 9.
    EXPECT_EQ(parser.Entry()->TrackNumber()->Value(), 4u);
    EXPECT_EQ(parser.Entry()->TrackVideo()->VideoPixelWidth()->Value(), 8u);
    EXPECT_EQ(parser.Entry()->TrackType()->Value(), 1u);  // read on after the repetitions
    // The same element read again from its own place is read.
    unsigned long long at = parser.Entry()->TrackNumber()->Position();
    // A repetition is recognised by its position. Reading from the stored position is a re-read of
    // the same element and is let through.
    parser.At(at);
    parser->ReadElementPayload(0xD7, MKV::kElementStateNormal);
    EXPECT_EQ(parser.Entry()->TrackNumber()->Position(), at);
    // The position names the first byte of the ID, so the end is 3 further on: one byte each for
    // ID, size and value.
    EXPECT_EQ(parser.Reader().GetCurrentPosition(), at + 3);
}

TEST(Dispatch, UnknownElementsThatFitTheirMasterArePassedOver) {
    // FlagHearingImpaired (0x55AB) and a Colour master (0x55B0) of newer files, and a CRC-32.
    ParserOver parser(File({Master(
        kTracksId, {Master(kTrackEntryId,
                           {Bytes{0xBF, 0x84, 9, 9, 9, 9}, Uint(0xD7, 2), Uint(0x55AB, 1),
                            Master(0xE0, {Uint(0xB0, 16), Master(0x55B0, {Uint(0x55B9, 1)}), Uint(0xBA, 9)}),
                            Uint(0x83, 1)})})}));
    // A known element stands behind each unknown one, at both nesting levels, so a skip of the
    // wrong length would show in the height or the track type. The child 0x55B9 goes with its
    // unknown parent.
    parser->Parse();
    EXPECT_EQ(parser.Entry()->TrackNumber()->Value(), 2u);
    EXPECT_EQ(parser.Entry()->TrackVideo()->VideoPixelHeight()->Value(), 9u);
    EXPECT_EQ(parser.Entry()->TrackType()->Value(), 1u);
}

TEST(Dispatch, AnUnknownElementReachingPastItsMasterIsRefused) {
    Bytes bytes =
        File({Master(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 2), Concat({Id(0x55AB), Vint(50, 1)}),
                                                        Text(0x86, "V"), Uint(0x83, 1)})})});
    // The unknown element claims 50 bytes where only the codec ID and the track type are left in
    // the entry. Passing over it by size would swallow both and leave the master.
    ParserOver parser(bytes);
    parser->Parse();
    // Refused in context, the recovery resumed at the next likely element.
    EXPECT_EQ(parser.Entry()->CodecID()->Value(), "V");
    EXPECT_EQ(parser.Entry()->TrackType()->Value(), 1u);
}

TEST(Dispatch, AClusterEndsThePreParseWhenTheSeekHeadListsNoCues) {
    // No SeekHead is among the elements given, so nothing tells the pre-parse that Cues lie behind
    // the cluster.
    Bytes file =
        File({Master(kInfoId, {Uint(0x2AD7B1, 3)}), Master(kClusterId, {Uint(0xE7, 0)}),
              Master(kCuesId, {Master(0xBB, {Uint(0xB3, 0)})}), Master(kTagsId, {Master(0x7373, {})})});
    ParserOver parser(file);
    parser->Parse();
    // The pass stopped right after the cluster's header: neither the Cues nor the Tags were read.
    EXPECT_EQ(parser.Seg().TagsCount(), 0u);
    // Cues() gives an object even though no Cues element was read, so the entry count is what
    // shows that there are none.
    EXPECT_EQ(parser.Seg().Cues()->CueDataCount(), 0u);
    // Cluster locations are kept relative to the start of the segment's payload, hence the
    // subtraction from the file position.
    EXPECT_EQ(parser.Seg().SeekHeader()->ClustersStartLocationsContainer()->FirstLocation(),
              Find(file, Id(kClusterId)) - SegmentPayloadStart());
    EXPECT_EQ(parser->ParserState(), 1u);
}

// Each level-1 master of the twin starts with a CRC-32 and holds an element our table does not know.
Bytes Level1Elements(bool withCrcAndUnknown) {
    // The four payload bytes are fixed and not computed from the data, so the twin parses only if
    // the CRC-32 is not checked. Empty Bytes add nothing to a Concat, which keeps both variants in
    // one expression.
    Bytes crc = withCrcAndUnknown ? Bytes{0xBF, 0x84, 0xDE, 0xAD, 0xBE, 0xEF} : Bytes{};
    Bytes unknown = withCrcAndUnknown ? Uint(0x56AA, 6500) : Bytes{};  // CodecDelay
    // The unknown element stands at the start, in the middle or at the end of different masters.
    // The seek position 70 is the same fixed number in both files, so the value lists can match
    // although the real offsets differ.
    return Concat(
        {Master(kSeekHeadId,
                {crc, Master(kSeekId, {Element(0x53AB, Id(kInfoId)), Uint(0x53AC, 70)}), unknown}),
         Master(kInfoId, {crc, Uint(0x2AD7B1, 1000), unknown, Text(0x4D80, "m")}),
         Master(kTracksId,
                {crc, Master(kTrackEntryId, {crc, Uint(0xD7, 1), unknown, Text(0x22B59C, "ger")}), unknown}),
         Master(kAttachmentsId, {crc, Master(0x61A7, {Text(0x466E, "n"), unknown}), unknown}),
         Master(kChaptersId, {crc, Master(0x45B9, {unknown, Master(0xB6, {Uint(0x73C4, 5)})})}),
         Master(kTagsId, {crc, Master(0x7373, {unknown, Master(0x67C8, {Text(0x45A3, "T")})}), unknown})});
}

TEST(Dispatch, Crc32AndUnknownElementsInEveryLevel1ElementChangeNoValue) {
    Bytes plainElements = Level1Elements(false);
    Bytes twinElements = Level1Elements(true);
    // The segment is put together by hand with an 8-byte size field, so the headers of both files
    // have the same length whatever the payload.
    ParserOver plain(Concat({EbmlHeader(), Id(kSegmentId), Vint(plainElements.size(), 8), plainElements}));
    ParserOver twin(Concat({EbmlHeader(), Id(kSegmentId), Vint(twinElements.size(), 8), twinElements}));
    plain->Parse();
    twin->Parse();
    std::vector<std::string> values = Values(plain);
    EXPECT_EQ(values, Values(twin));
    // The count keeps two equal but empty lists from passing: EBML and Segment, plus 13 masters
    // from SeekHead down to the simple tag, make 15.
    EXPECT_EQ(std::count(values.begin(), values.end(), "}"), 15);  // every master of the plain file
    EXPECT_EQ(twin.Entry()->TrackLanguage()->Value(), "ger");
    EXPECT_EQ(twin.Seg().Tags()->Tag()->TagSimple()->TagName()->Value(), "T");
}

}  // namespace
