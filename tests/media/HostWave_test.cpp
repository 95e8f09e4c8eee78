// Cases registered only when the host-side test (host/wave_peers.sh) names a list of WAVE files
// that ffmpeg made, with what ffprobe and ffmpeg's raw output say they hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/kyv_file_bytestream.h"
#include "media/AudioMediaStream.h"
#include "media/AudioParser.h"
#include "media/LittleEndian.h"
#include "media/MediaContainerFactory.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

// Holds one parsed list line. The four numbers are the expected header values, and the file at
// `raw` supplies the expected audio bytes.
struct HostCase {
    std::string name;
    std::wstring wave, raw;
    unsigned int rate = 0, channels = 0, bits = 0, tag = 0;
};

// Converts char by char without decoding, so only ASCII paths come through intact.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A file that cannot be opened gives an empty buffer rather than an error, which is why TestBody
// first asserts that the raw data is not empty.
Bytes ReadWhole(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HostWaveTest : public testing::Test {
public:
    explicit HostWaveTest(HostCase c) : m_case(std::move(c)) {}

    void TestBody() override {
        const Bytes raw = ReadWhole(m_case.raw);
        ASSERT_FALSE(raw.empty());
        std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
            {new FileByteStream(m_case.wave, bytestream::mode_read)}));
        ASSERT_EQ(reader->GetNumberOfMediaStreams(), 1u);
        auto* stream = dynamic_cast<AudioMediaStream*>(reader->GetStreams()[0]);
        ASSERT_NE(stream, nullptr);
        const Bytes block = stream->GetCodecPrivateData();
        // The fixed fields read below end at byte 16, so this check has to come before them.
        ASSERT_GE(block.size(), 18u);
        const uint16_t tag = GetLE16(&block[0]);
        // An extensible block names its format in the first two bytes of its sub-format GUID.
        EXPECT_EQ(tag == 0xFFFE ? GetLE16(&block[24]) : tag, m_case.tag);
        EXPECT_EQ(GetLE16(&block[2]), m_case.channels);
        EXPECT_EQ(GetLE32(&block[4]), m_case.rate);
        EXPECT_EQ(GetLE16(&block[14]), m_case.bits);
        const uint32_t perSecond = GetLE32(&block[8]);
        // For 44100 Hz, 2 channels and 16 bits this is 176400 bytes. The value then serves as the
        // size of a one-second piece.
        EXPECT_EQ(perSecond, m_case.rate * m_case.channels * m_case.bits / 8);
        // Integer division drops a trailing part of a second: 441000 raw bytes at 176400 per
        // second give 2, so 88200 samples are expected.
        const uint64_t wholeSeconds = raw.size() / perSecond;
        EXPECT_EQ(stream->GetNumberOfSamplesPerSecond().Numerator(), m_case.rate);
        EXPECT_EQ(stream->GetNumberOfSamples(), m_case.rate * wholeSeconds);

        IMediaStreamReader* audio = reader->GetMediaStreamReader(*stream);
        Bytes read;
        uint64_t index = 0;
        // A null sample ends the stream. Each sample returned belongs to the caller, hence the
        // unique_ptr.
        while (IMediaSample* sample = audio->GetNextSample()) {
            std::unique_ptr<IMediaSample> owned(sample);
            // Pieces start on whole seconds, so piece 2 must be stamped 2000000000 ns.
            EXPECT_EQ(sample->GetTimeStamp().TotalNanoseconds(), index * 1000000000ull);
            read.insert(read.end(), sample->GetData(), sample->GetData() + sample->GetDataSize());
            ++index;
        }
        // Rounds up, because a partial last second is still delivered as a shorter piece: 441000
        // bytes make 3 pieces, the last of 88200 bytes.
        EXPECT_EQ(index, (raw.size() + perSecond - 1) / perSecond);
        EXPECT_TRUE(read == raw) << "the pieces differ from ffmpeg's raw output";

        // Positions clamp to the whole seconds of the file.
        const uint64_t at = wholeSeconds < 1 ? wholeSeconds : 1;
        // The loop above has run the reader to its end, so this also checks that it can go back. A
        // file shorter than one second seeks to 0.
        audio->SetPosition(mediatest::Seconds(static_cast<double>(at)));
        std::unique_ptr<IMediaSample> piece(audio->GetNextSample());
        ASSERT_NE(piece, nullptr);
        // Second 1 starts at byte 176400 in the example above. Only the length of the returned
        // piece is compared.
        EXPECT_TRUE(std::equal(piece->GetData(), piece->GetData() + piece->GetDataSize(),
                               raw.begin() + at * perSecond));
    }

private:
    HostCase m_case;
};

// One line per file: name|wave path|raw path|sample rate|channels|bits per sample|format tag.
bool RegisterHostWaveCases() {
    const char* list = std::getenv("KYV_MEDIA_HOST_WAVE_CASES");
    // Without the variable nothing is registered, so an ordinary run has no HostWave cases.
    if (list == nullptr) return false;
    std::ifstream in(std::filesystem::path(Widen(list)));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, wave, raw, rate, channels, bits, tag;
        std::getline(fields, name, '|');
        std::getline(fields, wave, '|');
        std::getline(fields, raw, '|');
        std::getline(fields, rate, '|');
        std::getline(fields, channels, '|');
        std::getline(fields, bits, '|');
        std::getline(fields, tag, '|');
        // The tag is parsed with base 0, so both 1 and 0x0001 work, while the other numbers are
        // decimal. std::stoul throws on a field without a number, so each line needs all four.
        HostCase c{name,
                   Widen(wave),
                   Widen(raw),
                   static_cast<unsigned>(std::stoul(rate)),
                   static_cast<unsigned>(std::stoul(channels)),
                   static_cast<unsigned>(std::stoul(bits)),
                   static_cast<unsigned>(std::stoul(tag, nullptr, 0))};
        // The factory runs later, when the test is executed, so it captures `c` by value; the loop
        // variable is gone by then. GoogleTest deletes the fixture it returns.
        testing::RegisterTest("HostWave", c.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [c]() -> testing::Test* { return new HostWaveTest(c); });
    }
    return true;
}

// Initialising this constant runs the registration during static initialisation, since cases must
// be registered before RUN_ALL_TESTS.
[[maybe_unused]] const bool g_hostCasesRegistered = RegisterHostWaveCases();

}  // namespace
