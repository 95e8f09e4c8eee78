// Mutations that amplify: one structure repeated many times, many offsets aimed at one place, one
// structure nested in copies of its head. A reader whose work grows faster than its input shows it
// on shapes like these, which single edits of a seed almost never make.

#include <algorithm>

#include "fuzz/driver/FuzzMutator.h"

namespace KYV::fuzz {

namespace {

// A range of data to amplify: 1 to 64 bytes from a random place.
struct Range {
    size_t at;
    size_t length;
};

Range PickRange(const Bytes& data, Rng& rng) {
    const size_t at = static_cast<size_t>(rng.Below(data.size()));
    const size_t length = 1 + static_cast<size_t>(rng.Below(std::min<size_t>(data.size() - at, 64)));
    return {at, length};
}

// The element at h whole (its payload inside data), or false.
bool WholeElement(const Bytes& data, const EbmlElementHeader& h, Range& out) {
    if (h.size > data.size() - h.payload) return false;
    out = {h.start, h.payload - h.start + static_cast<size_t>(h.size)};
    return true;
}

// How many copies of length bytes fit maxGrowth: 2 to 4096, more often few.
size_t Copies(Rng& rng, size_t length, size_t maxGrowth) {
    const size_t most = std::min<size_t>(4096, maxGrowth / std::max<size_t>(length, 1));
    if (most < 2) return most;
    const size_t scale = size_t(1) << rng.Below(13);  // 1 to 4096
    return 2 + static_cast<size_t>(rng.Below(std::min(most, scale) - 1));
}

// Repeats the range in place.
bool Repeat(Bytes& data, Rng& rng, const Range& r, size_t maxGrowth) {
    const size_t copies = Copies(rng, r.length, maxGrowth);
    if (copies < 2) return false;
    const Bytes part(data.begin() + static_cast<long long>(r.at),
                     data.begin() + static_cast<long long>(r.at + r.length));
    Bytes run;
    run.reserve(part.size() * (copies - 1));
    for (size_t i = 1; i < copies; ++i) run.insert(run.end(), part.begin(), part.end());
    data.insert(data.begin() + static_cast<long long>(r.at + r.length), run.begin(), run.end());
    return true;
}

// Nests the range in copies of a head of up to 12 bytes in front of it (and, for plain bytes, of a
// tail behind it): a master holding itself, a chunk of chunks.
bool Nest(Bytes& data, Rng& rng, const Range& r, size_t headLength, bool withTail, size_t maxGrowth) {
    if (headLength == 0 || headLength > r.length) return false;
    const size_t room = r.length - headLength;
    const size_t tailLength = withTail ? static_cast<size_t>(rng.Below(std::min<size_t>(room, 3) + 1)) : 0;
    const size_t copies = Copies(rng, headLength + tailLength, maxGrowth);
    if (copies < 2) return false;
    const Bytes head(data.begin() + static_cast<long long>(r.at),
                     data.begin() + static_cast<long long>(r.at + headLength));
    const size_t end = r.at + r.length;
    const Bytes tail(data.begin() + static_cast<long long>(end - tailLength),
                     data.begin() + static_cast<long long>(end));
    Bytes before, after;
    for (size_t i = 1; i < copies; ++i) {
        before.insert(before.end(), head.begin(), head.end());
        after.insert(after.end(), tail.begin(), tail.end());
    }
    data.insert(data.begin() + static_cast<long long>(end), after.begin(), after.end());
    data.insert(data.begin() + static_cast<long long>(r.at), before.begin(), before.end());
    return true;
}

// Writes, at up to 64 places, a 2- or 4-byte field (either byte order) holding one place of data,
// or that place counted from the field: many offsets, one target.
bool AimPlain(Bytes& data, Rng& rng) {
    if (data.size() < 8) return false;
    const uint64_t target = rng.Below(data.size());
    const size_t width = rng.OneIn(2) ? 2 : 4;
    const bool bigEndian = rng.OneIn(2);
    const bool relative = rng.OneIn(3);
    const size_t places = 2 + static_cast<size_t>(rng.Below(63));
    for (size_t i = 0; i < places; ++i) {
        const size_t at = static_cast<size_t>(rng.Below(data.size() - width + 1));
        const uint64_t value = relative ? target - at : target;
        for (size_t b = 0; b < width; ++b) {
            const size_t shift = 8 * (bigEndian ? width - 1 - b : b);
            data[at + b] = static_cast<uint8_t>(value >> shift);
        }
    }
    return true;
}

// Sets the size fields of up to 64 elements so that each ends at one place behind them.
bool AimEbml(Bytes& data, Rng& rng, const std::vector<EbmlElementHeader>& headers) {
    const EbmlElementHeader& last = headers[rng.Below(headers.size())];
    const uint64_t target = last.payload + rng.Below(data.size() - last.payload + 1);
    bool any = false;
    const size_t places = 2 + static_cast<size_t>(rng.Below(63));
    for (size_t i = 0; i < places; ++i) {
        const EbmlElementHeader& h = headers[rng.Below(headers.size())];
        if (h.payload > target) continue;
        const uint64_t size = target - h.payload;
        if (size >= (1ULL << (7 * h.sizeLength)) - 1) continue;  // beyond the field's width
        WriteEbmlSize(data, h, size);
        any = true;
    }
    return any;
}

}  // namespace

bool Amplify(Bytes& data, Rng& rng, bool ebmlAware, size_t maxGrowth) {
    if (data.empty()) return false;
    if (ebmlAware) {
        const std::vector<EbmlElementHeader> headers = EbmlHeaders(data);
        if (!headers.empty()) {
            const EbmlElementHeader& h = headers[rng.Below(headers.size())];
            Range whole{};
            switch (rng.Below(3)) {
                case 0:
                    if (WholeElement(data, h, whole)) return Repeat(data, rng, whole, maxGrowth);
                    break;
                case 1:
                    return AimEbml(data, rng, headers);
                default:
                    // A master of the unknown size nests without sizes to mend: its head alone.
                    if (WholeElement(data, h, whole)) {
                        WriteEbmlSize(data, h, (1ULL << (7 * h.sizeLength)) - 1);
                        return Nest(data, rng, whole, h.payload - h.start, false, maxGrowth);
                    }
                    break;
            }
        }
    }
    const Range r = PickRange(data, rng);
    switch (rng.Below(3)) {
        case 0:
            return Repeat(data, rng, r, maxGrowth);
        case 1:
            return AimPlain(data, rng);
        default:
            return Nest(data, rng, r, 1 + static_cast<size_t>(rng.Below(std::min<size_t>(r.length, 12))),
                        true, maxGrowth);
    }
}

}  // namespace KYV::fuzz
