// The readers' work count of the common core: what the byte streams deliver, a rescan again, and
// the rows the bitmap loader fills.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/kyv_bitmap.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_memory_bytestream.h"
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
        ASSERT_TRUE(bitmap.Load(file.wide()));
        EXPECT_EQ(work.units(), 5u * (c.rowBytes + 7));
    }
}
