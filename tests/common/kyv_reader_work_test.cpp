// The readers' work count of the common core: what the byte streams deliver, a rescan again, and
// the rows the bitmap loader fills.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "common/kyv_bitmap.h"
#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_memory_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "support/kyv_bitmap_fixture.h"
#include "support/kyv_io_test_support.h"
#include "support/kyv_reader_work_count.h"

using namespace KYV;

namespace {

struct StreamCase {
    const char* name;
    std::function<std::unique_ptr<IByteStream>(const kyvtest::Bytes&, const kyvtest::TempFolder&)> open;
};

const StreamCase kStreams[] = {
    {"memory", [](const kyvtest::Bytes& bytes,
                  const kyvtest::TempFolder&) { return std::make_unique<MemoryByteStream>(bytes); }},
    {"file",
     [](const kyvtest::Bytes& bytes, const kyvtest::TempFolder& folder) {
         return std::make_unique<FileByteStream>(folder.write(L"f.bin", bytes), bytestream::mode_read);
     }},
};

}  // namespace

TEST(ReaderWork, ByteStreamsCountWhatTheyDeliverAndARescanAgain) {
    const kyvtest::Bytes bytes(1000, 0x5A);
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        kyvtest::TempFolder folder;
        std::unique_ptr<IByteStream> stream = c.open(bytes, folder);
        stream->SetPartialReadPolicy(true);
        kyvtest::Bytes buffer(2000);
        kyvtest::ReaderWorkCount work;
        EXPECT_EQ(stream->Read(buffer.data(), 600), 600u);
        EXPECT_EQ(work.units(), 600u);
        stream->SetPosition(100);
        EXPECT_EQ(stream->Read(buffer.data(), 2000), 900u);  // only what it delivered
        EXPECT_EQ(work.units(), 1500u);
        unsigned int value = 0;
        stream->SetPosition(0);
        stream->Read(value);  // the typed reads pass the block read
        EXPECT_EQ(work.units(), 1504u);
    }
}

// The read-ahead stream's source counts each fill (a refill after a seek elsewhere at its whole
// size), and handing queued bytes out is a copy that counts again: reading the file twice through
// it costs each byte at least twice a time.
TEST(ReaderWork, TheReadAheadStreamCountsItsFillsAndWhatItHandsOut) {
    const kyvtest::Bytes bytes(1000, 0x5A);
    kyvtest::TempFolder folder;
    BufferedByteStream stream(new FileByteStream(folder.write(L"r.bin", bytes), bytestream::mode_read), 4096);
    stream.SetPartialReadPolicy(true);
    kyvtest::Bytes buffer(100);
    kyvtest::ReaderWorkCount work;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(stream.Read(buffer.data(), 100), 100u);
    stream.SetPosition(100);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(stream.Read(buffer.data(), 100), 100u);
    // 1,500 bytes handed out, each filled from the source first.
    EXPECT_GE(work.units(), 3000u);
}

TEST(ReaderWork, NothingIsToldWithoutAWatch) {
    {
        kyvtest::ReaderWorkCount work;
        CountReaderWork(3);
        EXPECT_EQ(work.units(), 3u);
    }
    MemoryByteStream stream(kyvtest::Bytes(10, 1));
    unsigned char buffer[10];
    stream.Read(buffer, 10);
    kyvtest::ReaderWorkCount after;
    EXPECT_EQ(after.units(), 0u);
}

// Each row of pixels counts its bytes, which the loader reads past any byte stream, and its pixels.
TEST(ReaderWork, TheBitmapLoaderCountsEachRowItFills) {
    struct Case {
        uint16_t bitsPerPixel;
        uint32_t rowBytes;
    };
    for (const Case c : {Case{24, 24}, Case{8, 8}, Case{1, 4}}) {
        SCOPED_TRACE(c.bitsPerPixel);
        kyvtest::BmpLayout s;
        s.width = 7;
        s.height = 5;
        s.bitsPerPixel = c.bitsPerPixel;
        if (c.bitsPerPixel <= 8) {
            s.colorsUsed = 1u << c.bitsPerPixel;
            s.palette.assign(4 * s.colorsUsed, 0x40);
        }
        s.pixels.assign(c.rowBytes * 5, 0x11);
        kyvtest::ScratchFile file(L"work.bmp");
        file.write(kyvtest::make_bmp(s));
        CBitmap bitmap;
        kyvtest::ReaderWorkCount work;
        ReaderWorkBudget budget(file.wide());
        ASSERT_TRUE(bitmap.Load(file.wide()));
        EXPECT_EQ(work.units(), 5u * (c.rowBytes + 7));
        // The file it opens widens the budget of the opening under way by its size.
        EXPECT_EQ(budget.Allowed(),
                  ReaderWorkBudget::kConstant + kyvtest::make_bmp(s).size() * ReaderWorkBudget::kPerFileByte);
    }
}

// Run-length data counts each pair, the pixels a run puts and the absolute indices it reads: a
// run of 255 pixels from two bytes costs its pixels, and the work follows what is written.
TEST(ReaderWork, TheBitmapLoaderCountsEachRunItExpands) {
    kyvtest::BmpLayout s;
    s.width = 8;
    s.height = 4;
    s.bitsPerPixel = 8;
    s.compression = 1;  // BI_RLE8
    s.colorsUsed = 256;
    s.palette.assign(4 * 256, 0x40);
    // A run of 255 (clipped to the picture), the end of a row, three absolute indices and their
    // pad byte, a move of (1, 1), and the end.
    s.pixels = {255, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 0, 1};
    // Each pair counts 2, a run its pixels, an escape its second byte (which bounds what it reads).
    const uint64_t expected = (2 + 255) + (2 + 0) + (2 + 3) + (2 + 2) + (2 + 1);
    kyvtest::ScratchFile file(L"runs.bmp");
    file.write(kyvtest::make_bmp(s));
    CBitmap bitmap;
    kyvtest::ReaderWorkCount work;
    ASSERT_TRUE(bitmap.Load(file.wide()));
    EXPECT_EQ(work.units(), expected);
}

namespace {

// A source that keeps the bytes it delivered into the read-ahead stream's queue (anywhere but the
// reader's own buffer, which a large read reads into straight), whichever thread filled it.
class FilledSource : public MemoryByteStream {
public:
    FilledSource(std::vector<unsigned char> bytes, const kyvtest::Bytes& reader)
        : MemoryByteStream(std::move(bytes)), m_from(reader.data()), m_to(reader.data() + reader.size()) {}
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        const unsigned long long got = MemoryByteStream::Read(buffer, count);
        if (buffer < m_from || buffer >= m_to) s_filled += got;
        return got;
    }
    static inline std::atomic<uint64_t> s_filled{0};

private:
    const unsigned char* m_from;
    const unsigned char* m_to;
};

}  // namespace

// A read larger than the queue hands out what is queued (a copy that counts) and reads the rest
// straight from the source (which counts it): every byte delivered counts once, and each byte the
// filler read counts again, however much of the file the queue held when the large read came.
TEST(ReaderWork, ALargeReadCountsTheQueuedBytesItHandsOut) {
    const size_t size = 200000;
    FilledSource::s_filled = 0;
    // Counted from before the stream is made: its filler reads a chunk ahead at once.
    kyvtest::ReaderWorkCount work;
    kyvtest::Bytes buffer(size);
    BufferedByteStream stream(new FilledSource(kyvtest::Bytes(size, 0x5A), buffer), 4096);
    stream.SetPartialReadPolicy(true);
    ASSERT_EQ(stream.Read(buffer.data(), 100), 100u);
    ASSERT_EQ(stream.Read(buffer.data(), size), size - 100);
    EXPECT_GT(FilledSource::s_filled.load(), 100u);  // a chunk queued for the first read
    EXPECT_GE(work.units(), size + FilledSource::s_filled.load());
}
