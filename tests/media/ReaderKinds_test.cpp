// The rows of media/ReaderKindRows.h, taken one by one: each kind's stored number is pinned here,
// and each kind's reading through its own maker counts every byte of a small file of the kind
// as the reader's work (common/kyv_reader_work.h), so that a reader that reads past the counted
// streams (a plain fread) fails here, naming its kind. A new row fails both until it is named.
#include <gtest/gtest.h>

#include <png.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/kyv_file_bytestream.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "media/MediaStream.h"
#include "media/ReaderKinds.h"
#include "media/VideoMediaStream.h"
#include "media/MediaSample.h"
#include "support/HeaderText.h"
#include "support/HwoWriter.h"
#include "support/ImageFiles.h"
#include "support/MkvFiles.h"
#include "support/WaveWriter.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

// The numbers the kinds are stored as: a row's number never changes, and a new row's number is
// pinned here once it is given.
const std::map<std::string, int> kStoredNumbers = {{"LegacyHWO", 1}, {"MKV", 2},  {"WAVE", 3},
                                                   {"XMLHeader", 5}, {"BMP", 6},  {"TIFF", 7},
                                                   {"DNG", 8},       {"DPX", 9},  {"PNG", 10}};

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Matroska() {
    using namespace mediatest::mkvfiles;
    Bytes record;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(record, 24, 16, 4, 1, 4, 2, 1, 1, 0, 0);
    VELOMAVideoMediaStream stream(1, kSubtypeFourCC, 3, Ratio<unsigned int>(25, 1), 640, 480, 648, 488, 5, 3, 1, 1,
                                  kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
    return WriteWithContainerWriter(stream, {{0, true, FrameBytes(300, 1)},
                                             {40, false, FrameBytes(200, 2)},
                                             {80, false, FrameBytes(250, 3)}});
}

Bytes Wave() {
    mediatest::WaveFormat format;
    format.channels = 1;
    format.avgBytesPerSec = 100;
    format.blockAlign = 2;
    return mediatest::PcmWave(format, 1000);
}

// A small file of each kind, named as its reader expects; an empty name: the kind is not read.
struct Fixture {
    std::wstring name;
    std::function<Bytes()> bytes;
    const char* notRead = nullptr;  // why nothing of the file is read
};

const std::map<std::string, Fixture> kFixtures = {
    {"LegacyHWO", {L"clip.hwo", [] { return mediatest::WriteHwo({}, mediatest::HwoFrames({1, 0, 0, 1})); }}},
    {"MKV", {L"clip.mkv", Matroska}},
    {"WAVE", {L"sound.wav", Wave}},
    {"XMLHeader", {L"sequence.xml", [] { return AsBytes(mediatest::FractalHeaderXml()); }}},
    {"BMP", {L"still_1.bmp", [] { return mediatest::BmpBytes(8, 2, 24); }}},
    {"TIFF", {L"still_1.tif", [] { return mediatest::TiffBytes(2, 2, 3, false); }}},
    {"DNG", {L"still_1.dng", [] { return mediatest::DngBytes({}); }}},
    {"DPX", {L"still_1.dpx", [] { return Bytes(2048, 0); }, "DPX is never read: its probe gives no stream"}},
    {"PNG", {L"still_1.png", [] { return mediatest::PngBytes(4, 2, PNG_COLOR_TYPE_RGBA, 8); }}},
};

}  // namespace

TEST(ReaderKinds, EveryKindsStoredNumberIsPinned) {
    std::map<std::string, int> rows;
    for (const ReaderKind& row : ReaderKinds()) {
        rows[row.name] = row.kind;
        EXPECT_TRUE(kStoredNumbers.count(row.name) == 1)
            << "the stored number of kind " << row.name << " (" << row.kind << ") is not pinned in this test";
    }
    EXPECT_EQ(rows, kStoredNumbers);
    EXPECT_EQ(FindReaderKind(kByteStreamUnknown), nullptr);
    EXPECT_EQ(FindReaderKind(kByteStreamUnassigned), nullptr);
}

// The opening and the reading of the samples count at least every byte of the file once, and a
// still image's samples, each a file read anew, count at least the bytes they deliver.
TEST(ReaderKinds, EveryKindsReadingCountsEveryByteItReads) {
    kyvtest::TempFolder folder;
    for (const ReaderKind& row : ReaderKinds()) {
        const auto fixture = kFixtures.find(row.name);
        if (fixture == kFixtures.end()) {
            ADD_FAILURE() << "kind " << row.name << " has no fixture in this test";
            continue;
        }
        const Bytes bytes = fixture->second.bytes();
        const std::wstring path = folder.write(fixture->second.name, bytes);
        uint64_t opening = 0;
        uint64_t reading = 0;
        uint64_t delivered = 0;
        {
            kyvtest::ReaderWorkCount count;
            std::vector<IByteStream*> streams{new FileByteStream(path, bytestream::mode_read)};
            std::unique_ptr<IMediaContainerReader> reader;
            try {
                reader.reset(row.make(streams));
            } catch (const exception& e) {
                ADD_FAILURE() << "kind " << row.name << " did not open: " << mediatest::Narrow(e.describe_simple());
            }
            for (IByteStream* stream : streams) delete stream;  // those the maker did not keep
            if (reader == nullptr) continue;
            opening = count.units();
            count.reset();
            MediaStreamCollection& collection = reader->GetStreams();
            for (size_t i = 0; i < collection.size(); ++i) {
                IMediaStreamReader* samples = reader->GetMediaStreamReader(*collection[i]);
                fuzzsupport::SwallowFailures([&] {
                    while (std::unique_ptr<IMediaSample> sample{samples->GetNextSample()})
                        delivered += sample->GetDataSize();
                });
            }
            reading = count.units();
        }
        if (fixture->second.notRead != nullptr) {
            EXPECT_EQ(opening + reading, 0u) << row.name << ": " << fixture->second.notRead;
            continue;
        }
        EXPECT_GE(opening + reading, bytes.size())
            << "kind " << row.name << " read its " << bytes.size() << "-byte file counting " << opening + reading;
        if (row.probe != nullptr) {
            EXPECT_GE(reading, delivered) << "kind " << row.name << " delivered " << delivered
                                          << " bytes of samples counting " << reading;
        }
    }
}
