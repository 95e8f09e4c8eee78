#pragma once
// What the Matroska dump programs print with: MD5 of frame bytes (through the system's hashing),
// texts and bytes as JSON.
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkvdump {

// One provider for the process: opening one per call cost more than the hash of a small frame.
inline BCRYPT_ALG_HANDLE Md5Provider() {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
            throw std::runtime_error("no MD5 provider");
        return opened;
    }();
    return algorithm;
}

inline std::string DigestHex(const UCHAR (&digest)[16]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(2 * sizeof digest, '0');
    for (size_t i = 0; i < sizeof digest; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

// The MD5 of no bytes.
inline constexpr const char* kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// An MD5 fed piece by piece: a long run of small frames costs their bytes, not a hash object and
// a text per frame. The hash object is made with the first bytes: a file of ten thousand tracks
// without frames makes none (under Wine each costs microseconds, more than the track's reading).
class Md5Stream {
public:
    Md5Stream() = default;
    ~Md5Stream() {
        if (m_hash != nullptr) BCryptDestroyHash(m_hash);
    }
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void Add(const void* bytes, size_t size) {
        if (size == 0) return;
        if (m_hash == nullptr &&
            !BCRYPT_SUCCESS(BCryptCreateHash(Md5Provider(), &m_hash, nullptr, 0, nullptr, 0, 0)))
            throw std::runtime_error("MD5 failed");
        // Frames stay far below 4 GiB, so one call takes each.
        if (!BCRYPT_SUCCESS(BCryptHashData(m_hash, static_cast<PUCHAR>(const_cast<void*>(bytes)),
                                           static_cast<ULONG>(size), 0)))
            throw std::runtime_error("MD5 failed");
    }
    // The digest of what was added, as hex digits; the stream is done with.
    std::string Hex() {
        if (m_hash == nullptr) return kEmptyMd5;
        UCHAR digest[16] = {};
        if (!BCRYPT_SUCCESS(BCryptFinishHash(m_hash, digest, sizeof digest, 0))) throw std::runtime_error("MD5 failed");
        return DigestHex(digest);
    }

private:
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

inline std::string Md5Hex(const unsigned char* bytes, size_t size) {
    if (size == 0) return kEmptyMd5;
    Md5Stream hash;
    hash.Add(bytes, size);
    return hash.Hex();
}

inline std::string Md5Hex(const std::vector<unsigned char>& bytes) {
    return Md5Hex(bytes.data(), bytes.size());
}

// A text as a JSON string, byte by byte: anything outside printable ASCII as \u00XX.
inline void AppendJsonText(std::string& out, const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            const char escaped[6] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 15]};
            out.append(escaped, sizeof escaped);
        }
    }
    out += '"';
}

inline std::string JsonText(const std::string& bytes) {
    std::string out;
    AppendJsonText(out, bytes);
    return out;
}

inline std::string JsonText(const wchar_t* wide) {
    std::string narrow;
    for (; *wide != 0; ++wide) narrow += static_cast<char>(*wide);
    return JsonText(narrow);
}

// Bytes as a JSON string of hex digits. A track's stripped header may be long, and it is printed
// with the track's record: digits from a table, not a formatted print a byte.
inline void AppendJsonHex(std::string& out, const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const size_t at = out.size();
    out.resize(at + 2 * bytes.size() + 2, '"');
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[at + 1 + 2 * i] = kDigits[bytes[i] >> 4];
        out[at + 2 + 2 * i] = kDigits[bytes[i] & 15];
    }
}

inline std::string JsonHex(const std::vector<unsigned char>& bytes) {
    std::string out;
    AppendJsonHex(out, bytes);
    return out;
}

}  // namespace mkvdump
