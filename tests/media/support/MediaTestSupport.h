// Shared helpers of the media tests: checking errors of the exception family, byte streams that
// report their deletion, and little-endian byte building.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_time.h"
#include "devkit/media/ByteBuilding.h"
#include "media/ReadOnlyMemoryByteStream.h"
#include "tests/common/support/kyv_pattern_bytes.h"

namespace mediatest {

using KYV::devkit::AppendLE16;
using KYV::devkit::AppendLE32;
using KYV::devkit::AppendText;
using KYV::devkit::Bytes;

inline std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '_');
    return narrow;
}

// Runs f and expects an exception of class E (or derived) whose message ends with text; function
// and line are checked when given.
template <class E, class F>
void ExpectFailure(F f, const std::wstring& text, const char* function = nullptr, int line = -1) {
    try {
        f();
    } catch (const E& e) {
        const std::wstring message = e.describe_simple();
        const bool endsWithText = message.size() >= text.size() &&
                                  message.compare(message.size() - text.size(), text.size(), text) == 0;
        EXPECT_TRUE(endsWithText) << "message: " << Narrow(message) << ", expected it to end with "
                                  << Narrow(text);
        if (function != nullptr) {
            EXPECT_STREQ(e.function(), function);
        }
        if (line >= 0) {
            EXPECT_EQ(e.line(), line);
        }
        return;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "a standard exception: " << e.what();
        return;
    } catch (...) {
        ADD_FAILURE() << "something else was thrown (another class of the family?)";
        return;
    }
    ADD_FAILURE() << "nothing was thrown";
}

// A memory stream that counts its deletion.
class TrackedStream : public KYV::ReadOnlyMemoryByteStream {
public:
    TrackedStream(Bytes bytes, int& deletions, bool partialReads = false)
        : ReadOnlyMemoryByteStream(std::move(bytes)), m_deletions(deletions) {
        SetPartialReadPolicy(partialReads);
    }
    ~TrackedStream() override { ++m_deletions; }

private:
    int& m_deletions;
};

// Claims extra bytes at its end that it never delivers, like a file that shrank after it was measured.
class ShrunkStream : public KYV::ReadOnlyMemoryByteStream {
public:
    ShrunkStream(Bytes bytes, unsigned long long missing)
        : ReadOnlyMemoryByteStream(std::move(bytes)), m_missing(missing) {}
    using ReadOnlyMemoryByteStream::SetPosition;
    void SetPosition(long long offset, KYV::SeekOrigin origin) override {
        if (origin == KYV::kSeekEnd) offset += static_cast<long long>(m_missing);
        ReadOnlyMemoryByteStream::SetPosition(offset, origin);
    }

private:
    unsigned long long m_missing;
};

inline void PutLE16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

inline void PutLE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Bytes whose neighbours differ, from a seed.
inline Bytes Pattern(size_t size, unsigned seed) { return kyvtest::pattern_bytes(size, seed); }

inline KYV::Time Seconds(double seconds) {
    KYV::Time time;
    time.SetTotalSeconds(seconds);
    return time;
}

}  // namespace mediatest
