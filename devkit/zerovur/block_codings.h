// Codings of largest blocks remembered by their key (everything the block's coding reads: its
// target and starting pixels and, in a frame that copies through a colour-fill code, the code, the
// vectors and the previous picture's pixels each vector copies from): the bits, the operations
// relative to the block's corner and the pixels the block ends with. A block met again is coded as
// it was the first time, without a search. The memory held is bounded: past the budget, every
// coding remembered so far is forgotten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/bit_writer.h"

namespace KYV::devkit {

struct BlockCoding {
    BitWriter bits;
    std::vector<ZerovurOp> ops;    // positions relative to the block's top-left corner
    std::vector<uint32_t> result;  // the block's pixels after it, row by row
    bool usedFill = false;         // it copies through the colour-fill code
};

class BlockCodings {
public:
    static constexpr size_t kDefaultBudget = size_t{256} << 20;

    explicit BlockCodings(size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

    // The key of the next Find or Add, emptied: the caller fills it (kept between blocks, so a
    // look-up allocates nothing).
    std::vector<uint32_t>& NewKey() {
        m_key.clear();
        return m_key;
    }
    // The coding remembered for exactly the key; null when none is.
    const BlockCoding* Find() const;
    // Remembers the coding for the key.
    void Add(BlockCoding coding);
    size_t Count() const { return m_codings.size(); }

private:
    struct Remembered {
        std::vector<uint32_t> key;
        BlockCoding coding;
    };
    uint64_t KeyHash() const;

    std::vector<uint32_t> m_key;
    std::vector<Remembered> m_codings;
    std::unordered_multimap<uint64_t, size_t> m_byHash;  // into m_codings
    size_t m_bytes = 0;
    size_t m_budget;
};

}  // namespace KYV::devkit
