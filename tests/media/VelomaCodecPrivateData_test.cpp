/*
 * Checks the two byte layouts of a Veloma codec record, 53 bytes for version 1 and 41 for version
 * 2, against byte lists written by hand. The builders supply those bytes, Create lets the factory
 * choose the record class from the version word, and the tests then compare getters, setters and
 * raw bytes. A record works on the caller's vector and holds no copy, so a change on one side
 * shows on the other and the vector has to outlive the record. The refusal tests pin the message
 * of a failure and, in places, its function and line too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "media/VelomaCodecPrivateData.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;

namespace {

// Hand-built: every field a different value, little-endian, the flag at 32 (v1) or 16 (v2).
Bytes Version1Bytes() {
    Bytes b;
    // Eight words fill bytes 0 to 31, so the flag lands at 32 and the words after it are
    // unaligned, at 33, 37, 41, 45 and 49. The total is 32 + 1 + 20 = 53 bytes.
    for (uint32_t v : {1u, 640u, 480u, 3u, 4u, 24u, 16u, 4u}) mediatest::AppendLE32(b, v);
    b.push_back(1);  // the zoom flag at 32
    for (uint32_t v : {8u, 1u, 0x01020304u, 2u, 0xA0B0C0D0u}) mediatest::AppendLE32(b, v);
    return b;
}

Bytes Version2Bytes() {
    Bytes b;
    // Four words, the flag at 16, then six words from 17 to 40: 16 + 1 + 24 = 41 bytes. The
    // picture size of version 1 has no place here, while the default zoom scale gets a word of its
    // own at 21.
    for (uint32_t v : {2u, 24u, 16u, 4u}) mediatest::AppendLE32(b, v);
    b.push_back(1);  // the zoom flag at 16
    for (uint32_t v : {8u, 4u, 1u, 0x01020304u, 5u, 0xA0B0C0D0u}) mediatest::AppendLE32(b, v);
    return b;
}

// Takes over the raw pointer the factory returns. The parameter is a non-const reference because
// the record goes on reading and writing this very vector; a temporary would be gone before the
// record.
std::unique_ptr<VelomaCodecPrivateData> Create(Bytes& bytes) {
    return std::unique_ptr<VelomaCodecPrivateData>(
        VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(bytes));
}

// One four-byte field with its offset in version 1 (offset1) and version 2 (offset2). The
// accessors go through the base class, so one row serves both layouts.
struct Field {
    const char* name;
    unsigned int offset1, offset2;
    std::function<unsigned int(const VelomaCodecPrivateData&)> get;
    std::function<void(VelomaCodecPrivateData&, unsigned int)> set;
};

// The zoom flag is left out: it is a single byte, and its setter also rewrites the scales, so it
// breaks the rule of four bytes a setter. ZoomDefaultScale and Reserved1 both have 45 for version
// 1, where they are the same word.
std::vector<Field> Fields() {
    using R = VelomaCodecPrivateData;
    return {
        {"PixelDepth", 20, 4, [](const R& r) { return r.GetPixelDepth(); },
         [](R& r, unsigned v) { r.SetPixelDepth(v); }},
        {"MaxBlockWidth", 24, 8, [](const R& r) { return r.GetMaxBlockWidth(); },
         [](R& r, unsigned v) { r.SetMaxBlockWidth(v); }},
        {"MinBlockWidth", 28, 12, [](const R& r) { return r.GetMinBlockWidth(); },
         [](R& r, unsigned v) { r.SetMinBlockWidth(v); }},
        {"ZoomScale", 33, 17, [](const R& r) { return r.GetZoomScale(); },
         [](R& r, unsigned v) { r.SetZoomScale(v); }},
        {"ZoomDefaultScale", 45, 21, [](const R& r) { return r.GetZoomDefaultScale(); },
         [](R& r, unsigned v) { r.SetZoomDefaultScale(v); }},
        {"EncodeMethod", 37, 25, [](const R& r) { return r.GetEncodeMethod(); },
         [](R& r, unsigned v) { r.SetEncodeMethod(v); }},
        {"VidovudBinaryStreamVersion", 41, 29, [](const R& r) { return r.GetVidovudBinaryStreamVersion(); },
         [](R& r, unsigned v) { r.SetVidovudBinaryStreamVersion(v); }},
        {"Reserved1", 45, 33, [](const R& r) { return r.GetReserved1(); },
         [](R& r, unsigned v) { r.SetReserved1(v); }},
        {"Reserved2", 49, 37, [](const R& r) { return r.GetReserved2(); },
         [](R& r, unsigned v) { r.SetReserved2(v); }},
        {"Version", 0, 0, [](const R& r) { return r.GetVersion(); },
         [](R& r, unsigned v) { r.SetVersion(v); }},
    };
}

}  // namespace

TEST(VelomaCodecPrivateData, BuildingFromValuesWritesEveryByteOfVersion1) {
    Bytes bytes(100, 0xEE);  // nothing of the earlier content survives
    VelomaCodecPrivateDataVersion1 record(bytes, 640, 480, 3, 4, 24, 16, 4, 1, 8, 1, 0x01020304u, 2,
                                          0xA0B0C0D0u);
    EXPECT_EQ(bytes, Version1Bytes());
    // The record hands out the caller's own storage, by pointer and by reference; a copy would
    // pass the byte comparison above but fail here.
    EXPECT_EQ(record.GetVelomaCodePrivateData(), bytes.data());
    EXPECT_EQ(&record.GetCodecPrivateData(), &bytes);
}

// The factory's default is a version 2 record. As with version 1, the vector is cut from 100 bytes
// to the exact size of the record, here 41.
TEST(VelomaCodecPrivateData, BuildingFromValuesWritesEveryByteOfVersion2) {
    Bytes bytes(100, 0xEE);
    std::unique_ptr<VelomaCodecPrivateData> record(
        VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(bytes, 24, 16, 4, 1, 8, 4, 1,
                                                                           0x01020304u, 5, 0xA0B0C0D0u));
    EXPECT_EQ(bytes, Version2Bytes());
    EXPECT_EQ(record->GetVersion(), 2u);
}

TEST(VelomaCodecPrivateData, GettersReadEveryFieldAtItsOffset) {
    for (int version : {1, 2}) {
        Bytes bytes = version == 1 ? Version1Bytes() : Version2Bytes();
        auto record = Create(bytes);
        EXPECT_EQ(record->GetVersion(), static_cast<unsigned>(version));
        EXPECT_EQ(record->GetPixelDepth(), 24u);
        EXPECT_EQ(record->GetMaxBlockWidth(), 16u);
        EXPECT_EQ(record->GetMinBlockWidth(), 4u);
        EXPECT_TRUE(record->GetZoomEncodedFlag());
        EXPECT_EQ(record->GetZoomScale(), 8u);
        EXPECT_EQ(record->GetEncodeMethod(), 1u);
        EXPECT_EQ(record->GetVidovudBinaryStreamVersion(), 0x01020304u);
        EXPECT_EQ(record->GetReserved2(), 0xA0B0C0D0u);
        EXPECT_EQ(record->GetZoomDefaultScale(),
                  version == 1 ? 2u : 4u);  // version 1 shares Reserved1's word
    }
}

TEST(VelomaCodecPrivateData, EachSetterWritesOnlyItsOwnFourBytes) {
    for (int version : {1, 2}) {
        for (const Field& field : Fields()) {
            // Fresh bytes for each field, since the Version row leaves a version word the factory
            // would refuse on the next round. The flag is 1 in both builders, so the zoom getters
            // return what is stored.
            Bytes bytes = version == 1 ? Version1Bytes() : Version2Bytes();
            const Bytes before = bytes;
            auto record = Create(bytes);
            // Four different bytes, so a swapped byte order or an offset one byte off shows up in
            // the comparison of the whole record. Setting Version does not disturb the getter
            // after it, as the layout belongs to the object's class and is not chosen anew from
            // the word.
            field.set(*record, 0x11223344u);
            const unsigned int offset = version == 1 ? field.offset1 : field.offset2;
            Bytes expected = before;
            mediatest::PutLE32(expected, offset, 0x11223344u);
            EXPECT_EQ(bytes, expected) << field.name << " v" << version;
            EXPECT_EQ(field.get(*record), 0x11223344u) << field.name << " v" << version;
        }
    }
}

// The cases follow the order of the checks: a version word that can be read, a version that is
// known, then the size that version demands. Each input passes the checks before the one it is
// meant to fail.
TEST(VelomaCodecPrivateData, FactoryRefusals) {
    struct Case {
        Bytes bytes;
        const wchar_t* message;
        const char* function;
        int line;
    };
    Bytes v1 = Version1Bytes();
    Bytes v2 = Version2Bytes();
    Bytes word3 = v2;
    word3[0] = 3;
    Bytes shortV1(v2);
    shortV1[0] = 1;  // 41 bytes naming version 1
    Bytes longV2(v1);
    longV2[0] = 2;  // 53 bytes naming version 2
    for (Case& c : std::vector<Case>{
             {{}, L"Unsupported VelomaCodecPrivateData", "CreateVelomaCodecPrivateData", 5},
             {{2, 0, 0}, L"Unsupported VelomaCodecPrivateData", "CreateVelomaCodecPrivateData", 5},
             {word3, L"Unsupported VelomaCodecPrivateData version", "CreateVelomaCodecPrivateData", 21},
             {shortV1, L"Invalid VELOMA private data size", "VelomaCodecPrivateDataVersion1", 6},
             {longV2, L"Invalid VELOMA private data size", "VelomaCodecPrivateDataVersion2", 6},
             {Bytes(v2.begin(), v2.end() - 1), L"Invalid VELOMA private data size",
              "VelomaCodecPrivateDataVersion2", 6},
         }) {
        ExpectFailure<exception>([&] { Create(c.bytes); }, c.message, c.function, c.line);
    }
    // The constructors are called directly, as the factory would pick the class that matches the
    // word. 53 bytes naming version 2 pass the size check of version 1, and 41 bytes naming
    // version 1 pass that of version 2, so only the version check is left to refuse them.
    ExpectFailure<exception>([&] { VelomaCodecPrivateDataVersion1 r(longV2); },
                             L"Invalid VELOMA private data version", "VelomaCodecPrivateDataVersion1", 7);
    ExpectFailure<exception>([&] { VelomaCodecPrivateDataVersion2 r(shortV1); },
                             L"Invalid VELOMA private data version", "VelomaCodecPrivateDataVersion2", 7);
}

TEST(VelomaCodecPrivateData, ZoomGettersFillInDefaultsOnlyWhenTheFlagIsSet) {
    Bytes bytes;
    std::unique_ptr<VelomaCodecPrivateData> record(
        VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(bytes, 24, 16, 4, 1, 0, 0, 1, 1, 0,
                                                                           0));
    EXPECT_EQ(bytes[17], 0);  // stored as passed
    // A stored 0 reads as 2 for the scale and 1 for the default while the flag is set; the bytes
    // themselves stay 0.
    EXPECT_EQ(record->GetZoomScale(), 2u);
    EXPECT_EQ(record->GetZoomDefaultScale(), 1u);
    // The flag counts as set for a byte other than 1 too, here 7.
    bytes[16] = 7;
    EXPECT_TRUE(record->GetZoomEncodedFlag());
    // With the flag clear the stored zeros come back as they are.
    bytes[16] = 0;
    EXPECT_EQ(record->GetZoomScale(), 0u);
    EXPECT_EQ(record->GetZoomDefaultScale(), 0u);
    bytes[16] = 1;
    record->SetZoomScale(8);
    EXPECT_EQ(record->GetZoomScale(), 8u);
}

TEST(VelomaCodecPrivateData, ZoomFlagSetterStoresTheMatchingScales) {
    Bytes v2 = Version2Bytes();
    auto record2 = Create(v2);
    record2->SetZoomEncodedFlag(false);
    EXPECT_EQ(v2[16], 0);
    // Clearing the flag also zeroes both scale words, bytes 17 to 24, which held 8 and 4.
    EXPECT_EQ(mediatest::Bytes(v2.begin() + 17, v2.begin() + 25), Bytes(8, 0));
    record2->SetZoomEncodedFlag(true);
    EXPECT_EQ(v2[16], 1);
    EXPECT_EQ(record2->GetZoomScale(), 2u);
    EXPECT_EQ(record2->GetZoomDefaultScale(), 1u);

    Bytes v1 = Version1Bytes();
    auto record1 = Create(v1);
    record1->SetZoomEncodedFlag(false);
    // In version 1 the default scale is Reserved1's word, so clearing the flag wipes the 2 that
    // Reserved1 held.
    EXPECT_EQ(record1->GetReserved1(), 0u);
    EXPECT_EQ(record1->GetZoomScale(), 0u);
    record1->SetZoomEncodedFlag(true);
    record1->SetZoomDefaultScale(4);
    EXPECT_EQ(record1->GetReserved1(), 4u);
    // The shared word is 0 again but the flag is still set, so the default scale reads as 1 while
    // Reserved1 itself would read as 0.
    record1->SetReserved1(0);
    EXPECT_EQ(record1->GetZoomDefaultScale(), 1u);
}

TEST(VelomaCodecPrivateData, AShrunkVectorIsNeverReadPast) {
    Bytes bytes = Version2Bytes();
    auto record = Create(bytes);
    // Twenty bytes still hold the flag at 16, but not the scales from 17 to 24 nor Reserved2 at
    // 37. Sizes are therefore checked at each access here, not just on construction, and a refused
    // setter does not grow the vector.
    bytes.resize(20);
    ExpectFailure<exception>([&] { record->GetReserved2(); }, L"Invalid VELOMA private data size",
                             "GetReserved2");
    ExpectFailure<exception>([&] { record->SetZoomEncodedFlag(true); }, L"Invalid VELOMA private data size");
    EXPECT_EQ(bytes.size(), 20u);
}

TEST(VelomaCodecPrivateData, ReplacingTheBytesKeepsTheLayout) {
    Bytes bytes = Version2Bytes();
    auto record = Create(bytes);
    Bytes other = Version2Bytes();
    other[4] = 32;
    record->SetCodecPrivateData(other);
    EXPECT_EQ(record->GetPixelDepth(), 32u);
    const Bytes kept = bytes;
    // An object cannot change its version: 53 bytes fail on size, and 41 bytes naming version 1
    // get past the size but fail on the version. Both are refused before the viewed bytes are
    // touched.
    ExpectFailure<exception>([&] { record->SetCodecPrivateData(Version1Bytes()); },
                             L"Invalid VELOMA private data size");
    Bytes wrongVersion = Version2Bytes();
    wrongVersion[0] = 1;
    ExpectFailure<exception>([&] { record->SetCodecPrivateData(wrongVersion); },
                             L"Invalid VELOMA private data version");
    EXPECT_EQ(bytes, kept);
}
