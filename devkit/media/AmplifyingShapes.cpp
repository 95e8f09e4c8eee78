#include "devkit/media/AmplifyingShapes.h"

#include <vector>

namespace KYV::devkit {

namespace {

struct Entry {
    uint16_t tag;
    uint16_t type;  // 1 BYTE, 3 SHORT, 4 LONG
    uint32_t count;
    uint32_t value;  // in place: SHORT in the first two bytes
};

// A directory of the entries, sorted by tag, that no directory follows.
void AppendDirectory(Bytes& b, const std::vector<Entry>& entries) {
    AppendLE16(b, static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        AppendLE16(b, e.tag);
        AppendLE16(b, e.type);
        AppendLE32(b, e.count);
        AppendLE32(b, e.type == 3 && e.count == 1 ? e.value & 0xFFFF : e.value);
    }
    AppendLE32(b, 0);
}

// A preview of 2 by 2 grey pixels at pixelsAt.
std::vector<Entry> Preview(uint32_t pixelsAt) {
    return {{254, 4, 1, 1}, {256, 4, 1, 2}, {257, 4, 1, 2},        {258, 3, 1, 8}, {259, 3, 1, 1},
            {262, 3, 1, 1}, {273, 4, 1, pixelsAt}, {277, 3, 1, 1}, {278, 4, 1, 2}, {279, 4, 1, 4}};
}

}  // namespace

Bytes DngSubIfdsAimedAtOnePlace(size_t offsets, size_t privateTags) {
    constexpr uint32_t kPixelsAt = 8;
    constexpr uint32_t kFirstAt = 12;
    std::vector<Entry> first = Preview(kPixelsAt);
    const uint32_t listAt = kFirstAt + 2 + 12 * static_cast<uint32_t>(first.size() + 2) + 4;
    const uint32_t aimedAt = listAt + 4 * static_cast<uint32_t>(offsets);
    first.push_back({330, 4, static_cast<uint32_t>(offsets), listAt});  // SubIFDs
    first.push_back({50706, 1, 4, 0x00000401});                         // DNGVersion 1.4.0.0
    std::vector<Entry> aimed = Preview(kPixelsAt);
    for (size_t i = 0; i < privateTags; ++i)
        aimed.push_back({static_cast<uint16_t>(40000 + i), 3, 1, static_cast<uint32_t>(i)});

    Bytes b = {'I', 'I', 42, 0};
    AppendLE32(b, kFirstAt);
    AppendLE32(b, 0);  // the pixels
    AppendDirectory(b, first);
    for (size_t i = 0; i < offsets; ++i) AppendLE32(b, aimedAt);
    AppendDirectory(b, aimed);
    return b;
}

namespace {

// Where the pixels of a shape of distinct sub-directories are, for every directory's preview.
constexpr uint32_t kDistinctPixelsAt = 8;

// A DNG whose first directory lists `directories` sub-directories, each its own copy of `each`.
Bytes DngOfDistinctSubIfds(size_t directories, const std::vector<Entry>& each) {
    constexpr uint32_t kFirstAt = 12;
    std::vector<Entry> first = Preview(kDistinctPixelsAt);
    const uint32_t listAt = kFirstAt + 2 + 12 * static_cast<uint32_t>(first.size() + 2) + 4;
    first.push_back({330, 4, static_cast<uint32_t>(directories), listAt});  // SubIFDs
    first.push_back({50706, 1, 4, 0x00000401});                             // DNGVersion 1.4.0.0
    const uint32_t directorySize = 2 + 12 * static_cast<uint32_t>(each.size()) + 4;
    const uint32_t firstDirectoryAt = listAt + 4 * static_cast<uint32_t>(directories);

    Bytes b = {'I', 'I', 42, 0};
    AppendLE32(b, kFirstAt);
    AppendLE32(b, 0);  // the pixels
    AppendDirectory(b, first);
    for (size_t i = 0; i < directories; ++i) AppendLE32(b, firstDirectoryAt + static_cast<uint32_t>(i) * directorySize);
    for (size_t i = 0; i < directories; ++i) AppendDirectory(b, each);
    return b;
}

}  // namespace

Bytes DngDistinctSubIfds(size_t directories, size_t privateTags) {
    std::vector<Entry> each = Preview(kDistinctPixelsAt);
    for (size_t i = 0; i < privateTags; ++i)
        each.push_back({static_cast<uint16_t>(40000 + i), 3, 1, static_cast<uint32_t>(i)});
    return DngOfDistinctSubIfds(directories, each);
}

Bytes DngOneEntrySubIfds(size_t directories) { return DngOfDistinctSubIfds(directories, {{254, 4, 1, 1}}); }

}  // namespace KYV::devkit
