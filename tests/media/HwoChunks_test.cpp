// The chunk rules of the legacy stream on bytes: a chain of chunks at the end of a payload (a size
// that ran over them), with the work it takes bounded by the payload.
#include <gtest/gtest.h>

#include <cstring>

#include "media/HwoChunks.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

// A chunk's bytes: id, size and data (padded).
Bytes Chunk(size_t dataSize, unsigned char fill) {
    Bytes bytes = {'P', 'I', 'C', 'T', 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(dataSize >> (8 * i));
    bytes.insert(bytes.end(), (dataSize + 1) / 2 * 2, fill);
    return bytes;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

TEST(HwoChunks, APayloadEndsWithChunksOnlyWhenAChainOfThemEndsExactlyAtItsEnd) {
    const Bytes data(40, 0x11);
    Bytes almost = Chunk(20, 0x22);
    almost.pop_back();  // one byte short of the chunk its size gives
    struct Case {
        const char* what;
        Bytes payload;
        bool ends;
    };
    const Case cases[] = {
        {"plain data", data, false},
        {"one chunk at the end", Joined({data, Chunk(20, 0x22)}), true},
        {"an odd chunk with its pad byte", Joined({data, Chunk(21, 0x22)}), true},
        {"two chunks at the end", Joined({data, Chunk(12, 0x22), Chunk(30, 0x33)}), true},
        {"a chunk one byte short of the end", Joined({data, almost}), false},
        {"a chunk and a byte after it", Joined({data, Chunk(20, 0x22), Bytes{0x44}}), false},
        {"an id with a size that leads past the end", Joined({data, Chunk(20, 0x22), Bytes(4, 0x55)}), false},
        {"an id alone", Joined({data, Bytes{'P', 'I', 'C', 'T'}}), false},
        {"a chunk whose size is too small", Joined({data, Chunk(1, 0x22)}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hwo::EndsWithChunks(c.payload.data(), c.payload.size()), c.ends) << c.what;
}

TEST(HwoChunks, AChainTestOfAPayloadFullOfIdsStaysLinear) {
    // Ids every 10 bytes, each with the smallest size, that all lead one byte past the end: each
    // walk would go to the end; marked places stop them after the first.
    Bytes payload;
    for (int i = 0; i < 100000; ++i) {
        const Bytes chunk = Chunk(2, 0x00);
        payload.insert(payload.end(), chunk.begin(), chunk.end());
    }
    payload.push_back(0x00);
    EXPECT_FALSE(hwo::EndsWithChunks(payload.data(), payload.size()));
    payload.pop_back();
    EXPECT_TRUE(hwo::EndsWithChunks(payload.data(), payload.size()));
}
