/*
 * Checks how raw bytes become wide text and a list of lines. Each test builds exact bytes, writes
 * them to a file in a temporary folder, loads that file and compares the results. A two-byte mark
 * at the start selects UTF-16 and its byte order; without it the bytes are read as 8-bit text,
 * unless the caller demands an encoding. Loading from a stream is held to the same results as
 * loading from a file. Either output pointer may be null when only the other is wanted.
 */
#include "common/kyv_textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;

// Puts the byte order mark first, then two bytes for each wchar_t: U+4E2D becomes 2D 4E in
// little-endian and 4E 2D in big-endian order. This relies on the 16-bit wchar_t of Windows.
Bytes utf16(const std::wstring& text, bool bigEndian) {
    Bytes bytes = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (wchar_t c : text) {
        unsigned char lo = static_cast<unsigned char>(c & 0xFF), hi = static_cast<unsigned char>(c >> 8);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    }
    return bytes;
}

// Converts to std::wstring so that whole vectors can be compared and printed by GoogleTest.
std::vector<std::wstring> plain(const std::vector<KYV::string>& lines) {
    return std::vector<std::wstring>(lines.begin(), lines.end());
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder object.
class TextFileTest : public testing::Test {
protected:
    kyvtest::TempFolder m_folder;
};

// The whole text keeps its line ends as they are, while the list of lines leaves out the blank
// line, hence two lines from each input.
TEST_F(TextFileTest, Utf16EitherOrderAndEightBitGiveTheSameLines) {
    const std::wstring text = L"one\r\n\r\ntwo \u00e9\u4e2d";
    const struct {
        const wchar_t* name;
        Bytes bytes;
        std::wstring expected;
    } cases[] = {
        {L"le", utf16(text, false), text},
        {L"be", utf16(text, true), text},
        {L"narrow", Bytes{'o', 'n', 'e', '\n', '\n', 't', 'w', 'o', ' ', 0xE9}, L"one\n\ntwo \u00e9"},
    };
    for (const auto& c : cases) {
        KYV::string whole;
        std::vector<KYV::string> lines;
        KYV::load_text_file(m_folder.write(c.name, c.bytes), &whole, &lines);
        EXPECT_EQ(std::wstring(whole), c.expected) << c.name;
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(std::wstring(lines[0]), L"one");
        // Only four characters are compared because the tails differ: the 8-bit input cannot hold
        // U+4E2D and ends after the 0xE9 byte.
        EXPECT_EQ(std::wstring(lines[1]).substr(0, 4), L"two ");
    }
}

TEST_F(TextFileTest, TextEndsAtFirstZero) {
    KYV::string whole;
    KYV::load_text_file(m_folder.write(L"z8", Bytes{'a', 0, 'b'}), &whole, nullptr);
    EXPECT_EQ(std::wstring(whole), L"a");
    Bytes wide = utf16(L"ab", false);
    // Offset 4 lies behind the mark and the two bytes of 'a'. Inserting two zeros makes one zero
    // character and keeps the following bytes aligned in pairs.
    wide.insert(wide.begin() + 4, {0, 0});
    KYV::load_text_file(m_folder.write(L"z16", wide), &whole, nullptr, KYV::kTextEncodingUtf16);
    EXPECT_EQ(std::wstring(whole), L"a");
}

// Seven bytes in all: the mark, two characters and a lone '!' that has no second half.
TEST_F(TextFileTest, OddTrailingByteOfUtf16IsIgnored) {
    Bytes bytes = utf16(L"hi", false);
    bytes.push_back('!');
    KYV::string whole;
    KYV::load_text_file(m_folder.write(L"odd", bytes), &whole, nullptr);
    EXPECT_EQ(std::wstring(whole), L"hi");
}

// 0xFF followed by 'a' is not a mark, so the byte stays in the text as U+00FF.
TEST_F(TextFileTest, OneMarkByteAloneIsEightBitText) {
    KYV::string whole;
    KYV::load_text_file(m_folder.write(L"ff", Bytes{0xFF, 'a', 'b'}), &whole, nullptr);
    EXPECT_EQ(std::wstring(whole), L"\u00ffab");
}

// The forced 8-bit encoding turns off the detection of the mark. The bytes FF FE 61 00 give three
// characters, and the zero half of 'a' then ends the text.
TEST_F(TextFileTest, EightBitEncodingReadsMarkAsBytes) {
    KYV::string whole;
    KYV::load_text_file(m_folder.write(L"le", utf16(L"a", false)), &whole, nullptr, KYV::kTextEncoding8Bit);
    EXPECT_EQ(std::wstring(whole),
              L"\u00ff\u00fe"
              L"a");
}

// A file too short for a mark and a file without one fail in different ways, the first as an
// unexpected end of file, the second as a data error. The expected text includes the number in
// parentheses, so these strings must follow if the throws move.
TEST_F(TextFileTest, Utf16DemandFailures) {
    const struct {
        const wchar_t* name;
        Bytes bytes;
        const wchar_t* expected;
    } cases[] = {
        {L"one", Bytes{0xFF},
         L"Unknown file(569), load_text_file: unexpected end of file reached: I/O error: file is requested "
         L"to read "
         L"as UTF-16 but does not have enough data"},
        {L"ascii", Bytes{'a', 'b', 'c'},
         L"Unknown file(599), load_text_file: data error: file is requested to read as UTF-16 but is not in "
         L"UTF-16 "
         L"format"},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that a failed load leaves both outputs as they were.
        KYV::string whole = L"kept";
        std::vector<KYV::string> lines{L"kept"};
        try {
            KYV::load_text_file(m_folder.write(c.name, c.bytes), &whole, &lines, KYV::kTextEncodingUtf16);
            FAIL() << c.name;
        } catch (const KYV::exception& e) {
            EXPECT_EQ(e.describe(), c.expected);
        }
        EXPECT_EQ(std::wstring(whole), L"kept");
        EXPECT_EQ(lines.size(), 1u);
    }
}

// An empty file is no error: both outputs are emptied, old content included. Only the missing file
// throws.
TEST_F(TextFileTest, EmptyFileAndMissingFile) {
    KYV::string whole = L"x";
    std::vector<KYV::string> lines{L"x"};
    KYV::load_text_file(m_folder.write(L"empty", Bytes{}), &whole, &lines);
    EXPECT_TRUE(whole.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_THROW(KYV::load_text_file(m_folder.path(L"nope"), &whole, &lines), KYV::file_not_found);
}

// The file result serves as the reference, so this test checks agreement and leaves the decoding
// itself to the tests above.
TEST_F(TextFileTest, StreamGivesWhatTheFileGivesFromItsFirstByteWholeOrInPieces) {
    const Bytes cases[] = {utf16(L"one\r\ntwo \u4e2d", false), utf16(L"one\r\ntwo \u4e2d", true),
                           Bytes{'o', 'n', 'e', '\n', 't', 'w', 'o', 0xE9, 0, 'x'}, Bytes{}};
    for (const Bytes& bytes : cases) {
        KYV::string fromFile;
        std::vector<KYV::string> fileLines;
        KYV::load_text_file(m_folder.write(L"t", bytes), &fromFile, &fileLines);
        // Pieces of one or three bytes do not line up with two-byte characters, so the reader has
        // to join halves that arrive in separate reads.
        for (size_t piece : {size_t(0), size_t(1), size_t(3)}) {
            kyvtest::NamedMemoryStream stream(bytes, L"t", piece);
            stream.SetPosition(bytes.size() / 2);  // wherever the stream stands, reading starts at its start
            KYV::string whole;
            std::vector<KYV::string> lines;
            KYV::load_text(stream, &whole, &lines);
            EXPECT_EQ(std::wstring(whole), std::wstring(fromFile)) << bytes.size() << " piece " << piece;
            EXPECT_EQ(plain(lines), plain(fileLines)) << bytes.size() << " piece " << piece;
            // The stream is read to its end even where the text stops earlier, as with the zero
            // byte in the third input.
            EXPECT_EQ(stream.GetPosition(), bytes.size());
        }
    }
}

// CR and LF each end a line, alone or together, and a run of them counts as one break, so neither
// the leading nor the trailing one adds a line.
TEST_F(TextFileTest, LinesDropBlankRuns) {
    std::vector<KYV::string> lines;
    KYV::load_text_file(m_folder.write(L"l", std::string("\r\na\r\r\n\nb\rc\n")), nullptr, &lines);
    EXPECT_EQ(plain(lines), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

}  // namespace
