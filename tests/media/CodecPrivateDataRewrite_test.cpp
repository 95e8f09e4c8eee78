// The in-place rewrite of a file's fractal record: only the record's bytes (or the legacy header's
// five words) change, the index picks the fractal track, refusals write nothing, and a byte
// stream that fails at any one step leaves the old file or the expected new one, nothing else.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/kyv_memory_bytestream.h"
#include "devkit/media/HwoFile.h"
#include "media/CodecPrivateDataRewrite.h"
#include "media/LittleEndian.h"
#include "support/MediaTestSupport.h"
#include "support/MkvFiles.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using namespace mediatest::mkvfiles;

namespace {

// The factory writes the record into bytes and also returns an object for it. Only the bytes are
// wanted here, so the object is deleted at once.
Bytes Record2(unsigned zoomScale, unsigned defaultScale, bool zoomFlag = true) {
    Bytes bytes;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(
        bytes, 24, 16, 4, 1, zoomScale, defaultScale, zoomFlag ? 1 : 0, 1, 0, 0);
    return bytes;
}

// The constructor fills bytes; the record object itself can go when the function returns.
Bytes Record1() {
    Bytes bytes;
    VelomaCodecPrivateDataVersion1 record(bytes, 648, 488, 640, 480, 24, 16, 4, 1, 2, 1, 1, 0, 0);
    return bytes;
}

// A stream description around record, with the same two picture sizes that Record1 stores: 640 by
// 480 and 648 by 488.
VELOMAVideoMediaStream Fractal(uint32_t id, const Bytes& record) {
    return VELOMAVideoMediaStream(id, kSubtypeFourCC, 2, Ratio<unsigned int>(25, 1), 640, 480, 648, 488, 5, 3,
                                  1, 1, kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
}

// A Matroska file from the project's own writer with a key frame and a second frame 40 later, one
// frame's time in milliseconds at 25 a second.
Bytes OurFile(const Bytes& record) {
    return WriteWithContainerWriter(Fractal(1, record),
                                    {{0, true, FrameBytes(200, 1)}, {40, false, FrameBytes(90, 2)}});
}

// Where the record lies in a file: the one place holding its bytes after a bitmap header.
size_t RecordOffset(const Bytes& file, const Bytes& record) {
    // Finds the first match only, so the record's bytes must not occur anywhere earlier in the
    // file.
    const auto found = std::search(file.begin(), file.end(), record.begin(), record.end());
    EXPECT_NE(found, file.end());
    return static_cast<size_t>(found - file.begin());
}

// The stream read back from path with its record changed: a new default zoom.
std::unique_ptr<VELOMAVideoMediaStream> WithDefaultZoom(const std::wstring& path, int index, unsigned zoom) {
    // Changes the record in memory only; the file stays as it is until SetCodecPrivateData gets
    // this stream. GetCodecPrivateData hands over ownership, hence the unique_ptr.
    std::unique_ptr<VELOMAVideoMediaStream> stream(GetCodecPrivateData(path, index));
    stream->GetVELOMACodecPrivateData()->SetZoomDefaultScale(zoom);
    return stream;
}

// Runs f and returns the text it threw as a bare wide string. Exceptions of other types pass
// through and fail the test, and a call that throws nothing gives a text that no expectation
// matches.
template <class F>
std::wstring BareText(F f) {
    try {
        f();
    } catch (const wchar_t* text) {
        return text;
    }
    return L"(nothing thrown)";
}

// A legacy file of three frames. The count given to HwoHeaderBytes has to agree with the number of
// chunks appended below.
Bytes LegacyFile(uint32_t zoomWord) {
    devkit::HwoHeader header;
    header.frameWidth = 64;
    header.frameHeight = 48;
    header.displayWidth = 60;
    header.displayHeight = 44;
    header.cropLeft = 2;
    header.cropTop = 1;
    header.zoom = zoomWord;
    // Each leading byte gets a value of its own, so that a stray write into them or a shift shows
    // up when whole files are compared.
    for (size_t i = 0; i < header.leading.size(); ++i)
        header.leading[i] = static_cast<unsigned char>(0xA0 + i);
    Bytes file = devkit::HwoHeaderBytes(header, 3);
    for (unsigned char i = 0; i < 3; ++i) {
        Bytes chunk = devkit::HwoChunk(FrameBytes(41, i));
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

}  // namespace

TEST(CodecPrivateDataRewrite, OnlyTheRecordBytesOfOurMatroskaFileChange) {
    kyvtest::TempFolder folder;
    const Bytes record = Record2(2, 1);
    const Bytes original = OurFile(record);
    const std::wstring path = folder.write(L"clip.mkv", original);

    auto stream = WithDefaultZoom(path, 0, 2);
    const Bytes updated = stream->GetVELOMACodecPrivateData()->GetCodecPrivateData();
    // If the new record equalled the old one, the comparisons below would pass without any write.
    ASSERT_NE(updated, record);
    SetCodecPrivateData(path, 0, *stream);

    const Bytes after = kyvtest::read_file(path);
    ASSERT_EQ(after.size(), original.size());
    Bytes expected = original;
    // The expected file is the old one with the new record laid over the same place. Comparing
    // whole files shows both that the record arrived and that no other byte moved.
    std::copy(updated.begin(), updated.end(),
              expected.begin() + static_cast<long>(RecordOffset(original, record)));
    EXPECT_EQ(after, expected);
    std::unique_ptr<VELOMAVideoMediaStream> again(GetCodecPrivateData(path, 0));
    EXPECT_EQ(again->GetCodecPrivateData(), updated);
    // Read again from the file, a default zoom of 2 gives a scaling ratio of 2 to 1.
    EXPECT_EQ(again->GetScalingRatio(), Ratio<unsigned long long>(2, 1));
}

// The index counts fractal tracks, not all tracks: the audio track is passed over, so 0 means
// track 2, 1 means track 3, and 2 is out of range for reading and writing alike.
TEST(CodecPrivateDataRewrite, IndexOnePicksTheSecondFractalTrackOnly) {
    kyvtest::TempFolder folder;
    const Bytes first = Record2(2, 1);
    const Bytes second = Record2(2, 2);
    MKV::_TrackData audio = Track(1, 2, "A_PCM/INT/LIT", {}, 0);
    // Both records start with the same bytes: a text search could not tell them apart.
    const Bytes original = WriteTracks(
        {{audio, {{0, true, {1}}}},
         {Track(2, 1, "V_MS/VFW/FOURCC", BitmapHeader(KYV2_Payload_FOURCC_CODE, first)), {{0, true, {2}}}},
         {Track(3, 1, "V_MS/VFW/FOURCC", BitmapHeader(KYV2_Payload_FOURCC_CODE, second)), {{0, true, {3}}}}},
        40.0);
    const std::wstring path = folder.write(L"two.mkv", original);

    std::unique_ptr<VELOMAVideoMediaStream> secondStream(GetCodecPrivateData(path, 1));
    EXPECT_EQ(secondStream->GetId(), 3u);
    EXPECT_EQ(BareText([&] { delete GetCodecPrivateData(path, 2); }), L"video stream not found");
    secondStream->GetVELOMACodecPrivateData()->SetZoomEncodedFlag(false);
    const Bytes updated = secondStream->GetVELOMACodecPrivateData()->GetCodecPrivateData();
    SetCodecPrivateData(path, 1, *secondStream);

    Bytes expected = original;
    std::copy(updated.begin(), updated.end(),
              expected.begin() + static_cast<long>(RecordOffset(original, second)));
    EXPECT_EQ(kyvtest::read_file(path), expected);
    std::unique_ptr<VELOMAVideoMediaStream> firstStream(GetCodecPrivateData(path, 0));
    // The first track's record must survive the change to the second.
    EXPECT_EQ(firstStream->GetCodecPrivateData(), first);
    EXPECT_EQ(BareText([&] { SetCodecPrivateData(path, 2, *firstStream); }), L"video stream not found");
}

// Each row pairs a stored record with a new one that may not replace it. In the first row both
// have zoom scale 4, so the refusal does not come from a change of scale. Whichever way the error
// is thrown, the file must hold its old bytes afterwards.
TEST(CodecPrivateDataRewrite, RefusalsWriteNothing) {
    kyvtest::TempFolder folder;
    struct Case {
        const char* what;
        Bytes stored;
        Bytes updated;
        std::wstring bare;  // empty: an error of the exception family
    } cases[] = {
        {"zoom scale 4 stored", Record2(4, 2), Record2(4, 1), L"cannot update file header"},
        {"version 1 stored, version 2 new", Record1(), Record2(2, 1), L""},
        {"version 2 stored, version 1 new", Record2(2, 1), Record1(), L"cannot update file header"},
    };
    for (const Case& c : cases) {
        const Bytes original = OurFile(c.stored);
        const std::wstring path = folder.write(L"refused.mkv", original);
        VELOMAVideoMediaStream stream = Fractal(1, c.updated);
        if (c.bare.empty()) {
            ExpectFailure<KYV::exception>([&] { SetCodecPrivateData(path, 0, stream); }, L"");
        } else {
            EXPECT_EQ(BareText([&] { SetCodecPrivateData(path, 0, stream); }), c.bare) << c.what;
        }
        EXPECT_EQ(kyvtest::read_file(path), original) << c.what;
    }
    // 200 zero bytes are neither a Matroska nor a legacy file, so there is no record to replace.
    const std::wstring wave = folder.write(L"a.wav", Bytes(200, 0));
    EXPECT_EQ(BareText([&] { SetCodecPrivateData(wave, 0, Fractal(1, Record2(2, 1))); }),
              L"unsupported file format");
}

// Only the words at 48, 56, 60, 64 and 68 may change; the one at 52, in their midst, must keep its
// value. The table gives the zoom word: 0 when the flag is off, even with a default scale of 4; 1
// for a default scale of 0; otherwise the default scale itself.
TEST(CodecPrivateDataRewrite, LegacyHeaderTakesTheFiveWordsOnly) {
    kyvtest::TempFolder folder;
    uint32_t word = 0;
    ASSERT_TRUE(devkit::HwoZoomWord(2, 1, word));
    const Bytes original = LegacyFile(word);
    struct Case {
        bool flag;
        unsigned defaultScale;
        uint32_t zoomWord;
    } cases[] = {{false, 4, 0}, {true, 0, 1}, {true, 4, 4}, {true, 8, 8}};
    for (const Case& c : cases) {
        // Written anew for each case, so that no case builds on the result of the one before.
        const std::wstring path = folder.write(L"legacy.hwo", original);
        std::unique_ptr<VELOMAVideoMediaStream> stream(GetCodecPrivateData(path, 0));
        VelomaCodecPrivateData* record = stream->GetVELOMACodecPrivateData();
        record->SetZoomEncodedFlag(c.flag);
        // At least as large as every default scale in the table.
        record->SetZoomScale(8);
        record->SetZoomDefaultScale(c.defaultScale);
        SetCodecPrivateData(path, 0, *stream);
        Bytes expected = original;
        PutLE32(expected.data() + 48, record->GetPixelDepth());
        PutLE32(expected.data() + 56, record->GetMaxBlockWidth());
        PutLE32(expected.data() + 60, record->GetMinBlockWidth());
        PutLE32(expected.data() + 64, c.zoomWord);
        PutLE32(expected.data() + 68, record->GetEncodeMethod());
        EXPECT_EQ(kyvtest::read_file(path), expected) << c.defaultScale;
    }
    // A zoom value the reader would refuse is refused before anything is written.
    const std::wstring path = folder.write(L"legacy.hwo", original);
    std::unique_ptr<VELOMAVideoMediaStream> stream(GetCodecPrivateData(path, 0));
    stream->GetVELOMACodecPrivateData()->SetZoomDefaultScale(3);
    EXPECT_EQ(BareText([&] { SetCodecPrivateData(path, 0, *stream); }), L"cannot update file header");
    EXPECT_EQ(kyvtest::read_file(path), original);
    // A legacy file has a single video stream, so 0 is its only index.
    EXPECT_EQ(BareText([&] { delete GetCodecPrivateData(path, 1); }), L"video stream not found");
}

namespace {

// A memory file that fails once, at its failAt-th operation (reads, writes, positioning and
// flushes counted together); a failing write first writes partial bytes.
class FaultyFile : public MemoryByteStream {
public:
    // failAt counts from 1; with -1 no operation ever matches and the file works normally, which
    // is how the clean runs use it.
    FaultyFile(Bytes bytes, long failAt, unsigned long long partial)
        : MemoryByteStream(std::move(bytes)), m_failAt(failAt), m_partial(partial) {}
    using MemoryByteStream::Read;
    using MemoryByteStream::SetPosition;
    using MemoryByteStream::Write;
    // The step comes first, so a failing read delivers nothing.
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        Step();
        return MemoryByteStream::Read(buffer, count);
    }
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override {
        // Does its own counting instead of calling Step, because part of the data has to land
        // before the error. If partial is at least count, the whole write lands and still reports
        // a failure.
        if (++m_count == m_failAt) {
            MemoryByteStream::Write(buffer, std::min(count, m_partial));
            throw_traced(io_exception(L"injected write failure", L"test", __LINE__, "Write"));
        }
        if (m_count < m_failAt || m_failAt < 0) m_lastWriteSize = count;
        return MemoryByteStream::Write(buffer, count);
    }
    void SetPosition(unsigned long long position) override {
        Step();
        MemoryByteStream::SetPosition(position);
    }
    void SetPosition(long long offset, SeekOrigin origin) override {
        Step();
        MemoryByteStream::SetPosition(offset, origin);
    }
    // Overrides nothing: the test passes it to SetCodecPrivateData as the flush callback, which
    // makes flushing one of the steps that can fail.
    void Flush() { Step(); }
    long Count() const { return m_count; }

private:
    // Counts first and compares afterwards, and the count never goes back. The failure thus
    // strikes once, and whatever the rewrite does next to restore the file works again.
    void Step() {
        if (++m_count == m_failAt) throw_traced(io_exception(L"injected failure", L"test", __LINE__, "Step"));
    }
    // The operation to fail, the first being 1.
    long m_failAt;
    // The most bytes a failing write still stores.
    unsigned long long m_partial;
    long m_count = 0;
    unsigned long long m_lastWriteSize = 0;
};

}  // namespace

// Runs the rewrite once undisturbed to learn its number of operations, then once for each
// operation with that one failing, for both file formats.
TEST(CodecPrivateDataRewrite, AFailureAtAnyStepLeavesTheOldOrTheNewFile) {
    const Bytes record = Record2(2, 1);
    Bytes updatedRecord = record;
    VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(updatedRecord);  // a check: a record
    VELOMAVideoMediaStream stream = Fractal(1, record);
    stream.GetVELOMACodecPrivateData()->SetZoomDefaultScale(2);
    // From here on this is the new record, the one the Matroska file must hold after a successful
    // rewrite.
    updatedRecord = stream.GetVELOMACodecPrivateData()->GetCodecPrivateData();

    uint32_t word = 0;
    ASSERT_TRUE(devkit::HwoZoomWord(2, 1, word));
    struct Kind {
        const char* name;
        Bytes original;
        Bytes expected;
    };
    Kind kinds[] = {{"matroska", OurFile(record), {}}, {"legacy", LegacyFile(word), {}}};
    kinds[0].expected = kinds[0].original;
    std::copy(updatedRecord.begin(), updatedRecord.end(),
              kinds[0].expected.begin() + static_cast<long>(RecordOffset(kinds[0].original, record)));
    {
        // The legacy result is taken from an undisturbed run and not built by hand; the test of
        // the five words checks their values.
        FaultyFile clean(kinds[1].original, -1, 0);
        SetCodecPrivateData(
            clean, [&] { clean.Flush(); }, 0, stream);
        kinds[1].expected = clean.data();
        ASSERT_NE(kinds[1].expected, kinds[1].original);
    }

    for (Kind& kind : kinds) {
        FaultyFile clean(kind.original, -1, 0);
        SetCodecPrivateData(
            clean, [&] { clean.Flush(); }, 0, stream);
        ASSERT_EQ(clean.data(), kind.expected) << kind.name;
        // Up to the failure a run goes through the same operations as the clean one, so each
        // failAt up to this count is reached.
        const long steps = clean.Count();
        int failures = 0;
        for (long failAt = 1; failAt <= steps; ++failAt) {
            // Matters only when the failing operation is a write; for others the four runs are the
            // same. The values go from nothing written to a good part of the data.
            for (unsigned long long partial : {0ULL, 1ULL, 20ULL, 40ULL}) {
                FaultyFile file(kind.original, failAt, partial);
                bool failed = false;
                try {
                    SetCodecPrivateData(
                        file, [&] { file.Flush(); }, 0, stream);
                } catch (const KYV::exception&) {
                    failed = true;
                } catch (const wchar_t*) {
                    failed = true;
                }
                failures += failed;
                const Bytes& after = file.data();
                // An error must mean that the file is as it was: the new bytes count as correct
                // only if the call reported success. A mixture of old and new fails in either
                // case.
                EXPECT_TRUE(after == kind.original || (after == kind.expected && !failed))
                    << kind.name << ": failure at step " << failAt << " of " << steps << " after " << partial
                    << " bytes";
            }
        }
        // Guards the loop itself: if no injected failure ever reached the caller, the checks above
        // would prove little.
        EXPECT_GT(failures, 0) << kind.name;
    }
}
