// Edits of EBML element headers: sizes set to 0, to the unknown size, to huge or nearby values,
// IDs replaced or broken, elements removed or doubled.

#include <algorithm>

#include "fuzz/driver/FuzzMutator.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_RecoveryTables.h"

namespace KYV::fuzz {

namespace {

// Reads a vint at at; its length (0 when there is none) and its value with the marker cleared.
size_t ReadVint(const Bytes& data, size_t at, uint64_t& value) {
    if (at >= data.size() || data[at] == 0) return 0;
    size_t length = 1;
    while ((data[at] & (0x80 >> (length - 1))) == 0) ++length;
    if (at + length > data.size()) return 0;
    value = data[at] & (0xFF >> length);
    for (size_t i = 1; i < length; ++i) value = (value << 8) | data[at + i];
    return length;
}

}  // namespace

std::vector<EbmlElementHeader> EbmlHeaders(const Bytes& data) {
    std::vector<EbmlElementHeader> out;
    size_t at = 0;
    while (at < data.size() && out.size() < 4096) {
        uint64_t id = 0;
        uint64_t size = 0;
        size_t idLength = ReadVint(data, at, id);
        if (idLength == 0 || idLength > 4) break;
        size_t sizeLength = ReadVint(data, at + idLength, size);
        if (sizeLength == 0) break;
        EbmlElementHeader h{at, idLength, sizeLength, size, at + idLength + sizeLength};
        out.push_back(h);
        uint64_t fullId = 0;
        for (size_t i = 0; i < idLength; ++i) fullId = (fullId << 8) | data[at + i];
        const MKV::ElementInfo* info = MKV::FindElementInfo(fullId);
        bool allOnes = size == (1ULL << (7 * sizeLength)) - 1;
        if ((info != nullptr && info->type == MKV::ElementType::Master) || allOnes) {
            at = h.payload;  // into the master
        } else {
            if (size > data.size() - h.payload) break;
            at = h.payload + static_cast<size_t>(size);
        }
    }
    return out;
}

void WriteEbmlSize(Bytes& data, const EbmlElementHeader& h, uint64_t value) {
    uint64_t coded = value | (1ULL << (7 * h.sizeLength));
    for (size_t i = 0; i < h.sizeLength; ++i)
        data[h.start + h.idLength + i] = static_cast<uint8_t>(coded >> (8 * (h.sizeLength - 1 - i)));
}

bool MutateEbml(Bytes& data, Rng& rng) {
    std::vector<EbmlElementHeader> headers = EbmlHeaders(data);
    if (headers.empty()) return false;
    const EbmlElementHeader& h = headers[rng.Below(headers.size())];
    uint64_t widthMax = (1ULL << (7 * h.sizeLength)) - 1;  // the unknown size of this width
    switch (rng.Below(8)) {
        case 0:
            WriteEbmlSize(data, h, 0);
            break;
        case 1:
            WriteEbmlSize(data, h, widthMax);
            break;
        case 2:
            WriteEbmlSize(data, h, widthMax - 1 - rng.Below(16));  // huge, but a size
            break;
        case 3: {
            uint64_t delta = 1 + rng.Below(8);
            WriteEbmlSize(
                data, h,
                rng.OneIn(2) ? std::min(h.size + delta, widthMax - 1) : h.size - std::min(h.size, delta));
            break;
        }
        case 4: {  // another ID of the table, in its own width
            unsigned long long count = 0;
            const MKV::ElementInfo* catalog = MKV::ElementCatalog(&count);
            uint64_t id = catalog[rng.Below(count)].id;
            Bytes bytes;
            for (int shift = 24; shift >= 0; shift -= 8)
                if ((id >> shift) != 0) bytes.push_back(static_cast<uint8_t>(id >> shift));
            data.erase(data.begin() + static_cast<long long>(h.start),
                       data.begin() + static_cast<long long>(h.start + h.idLength));
            data.insert(data.begin() + static_cast<long long>(h.start), bytes.begin(), bytes.end());
            break;
        }
        case 5:
            data[h.start] = 0;  // an invalid vint
            break;
        case 6: {  // remove the element (the header alone when its payload runs past the end)
            size_t end =
                h.size <= data.size() - h.payload ? h.payload + static_cast<size_t>(h.size) : h.payload;
            data.erase(data.begin() + static_cast<long long>(h.start),
                       data.begin() + static_cast<long long>(end));
            break;
        }
        default: {  // double the element
            size_t end =
                h.size <= data.size() - h.payload ? h.payload + static_cast<size_t>(h.size) : h.payload;
            Bytes copy(data.begin() + static_cast<long long>(h.start),
                       data.begin() + static_cast<long long>(end));
            data.insert(data.begin() + static_cast<long long>(end), copy.begin(), copy.end());
            break;
        }
    }
    return true;
}

}  // namespace KYV::fuzz
