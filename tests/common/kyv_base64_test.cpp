/*
 * Checks Base64 encoding of bytes into wide text and decoding back. The encoder gets a pointer and
 * a length, so zero bytes survive, and the decoder's result holds one wide character per byte,
 * which is the form widened builds for comparison. Invalid text is reported by an exception, while
 * whitespace and missing padding are accepted.
 */
#include "common/kyv_base64.h"

#include <gtest/gtest.h>

#include <string>

#include "common/kyv_error.h"

namespace {

std::wstring encode(const std::string& bytes) {
    return KYV::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<unsigned int>(bytes.size()));
}

// Going through unsigned char keeps byte 0xFB at 0x00FB. A signed char would be sign-extended and
// would not match the decoder's output.
std::wstring widened(const std::string& bytes) {
    std::wstring out;
    for (unsigned char b : bytes) out += static_cast<wchar_t>(b);
    return out;
}

// RFC 4648 section 10.
TEST(Base64, StandardVectors) {
    const struct {
        const char* bytes;
        const wchar_t* text;
    } cases[] = {{"", L""},
                 {"f", L"Zg=="},
                 {"fo", L"Zm8="},
                 {"foo", L"Zm9v"},
                 {"foob", L"Zm9vYg=="},
                 {"fooba", L"Zm9vYmE="},
                 {"foobar", L"Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(KYV::base64_decode(c.text), widened(c.bytes));
    }
}

TEST(Base64, HighBitsAndFullAlphabet) {
    // These 24 bits split into 62, 63, 62, 63, the last two symbols of the alphabet.
    EXPECT_EQ(encode("\xFB\xFF\xBF"), L"+/+/");
    // The explicit length is needed because the string starts with a zero byte. Its bits split
    // into 0, 1, 2, 3.
    EXPECT_EQ(encode(std::string("\x00\x10\x83", 3)), L"ABCD");
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (size_t length : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(254), size_t(256)}) {
        // Takes the end of the table, so length 1 tests byte 0xFF. Length 0 starts at index 256,
        // which substr accepts and answers with an empty string.
        std::string part = all.substr(256 - length);
        std::wstring text = encode(part);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(KYV::base64_decode(text), widened(part)) << length;
    }
}

TEST(Base64, WhitespaceIsSkipped) {
    EXPECT_EQ(KYV::base64_decode(L"Zm9v\r\nYmFy"), L"foobar");
    EXPECT_EQ(KYV::base64_decode(L"  Zm 9v\tYg ==\n"), L"foob");
}

TEST(Base64, InvalidCharactersFail) {
    // The third text goes on after its padding, and the last uses a character of the URL-safe
    // alphabet.
    for (const wchar_t* text : {L"Zm9v*YmFy", L"Zm9v\u00e9", L"Zg==Zm9v", L"Zm9-"})
        EXPECT_THROW(KYV::base64_decode(text), KYV::data_exception) << text;
}

TEST(Base64, UnpaddedTailsDecode) {
    // The tail YmE carries 18 bits: two whole bytes, with two bits dropped.
    EXPECT_EQ(KYV::base64_decode(L"Zm9vYmE"), L"fooba");
    EXPECT_EQ(KYV::base64_decode(L"Zm9vY"), L"foo");  // one character carries no whole byte
}

}  // namespace
