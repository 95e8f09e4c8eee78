#pragma once
// The element table and the recovery grammar as constant data generated from the element
// schema: names and levels by ID, the child and successor lists, the likely successors and the
// search lengths. The recovery stack derives from MkvEbmlRecoveryTables, so these are its
// lookups; none of them uses an object.

#include <cstddef>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

// One element with an ID.
struct ElementInfo {
    unsigned long long id;
    const wchar_t* const* name;  // the class's m_name
    _MkvEbmlElementLevel level;
    ElementType type;
    unsigned long long parentId;  // 0 for a root
};

// The catalog entry of an ID, or null for an ID outside the table (0 and Void among them).
const ElementInfo* FindElementInfo(unsigned long long id);
// Every entry, sorted by ID.
const ElementInfo* ElementCatalog(unsigned long long* count);

// A list of IDs ending with UNKNOWN_VALUE, filed under an ID.
struct IdList {
    unsigned long long id;
    const unsigned long long* ids;
    unsigned long long count;  // the end marker included
};

struct IdValue {
    unsigned long long id;
    unsigned long long value;
};

class MkvEbmlRecoveryTables {
public:
    // The address of the name pointer of the ID's class; of "unknown" for any other ID. The same
    // ID always gives the same address.
    static const wchar_t* const* Name(unsigned long long id);
    // The ID's level; 100 for an ID outside the table.
    static _MkvEbmlElementLevel Level(unsigned long long id);
    // Entry i of the ID's child list; UNKNOWN_VALUE for an ID without one, and past its end.
    static unsigned long long ChildID(unsigned long long id, int i);
    // Entry i of the ID's successor list; UNKNOWN_VALUE for an ID outside the table.
    static unsigned long long SuccessorID(unsigned long long id, int i);
    // The element that most likely follows (0: none known); UNKNOWN_VALUE outside the table.
    static unsigned long long NextLikelySuccessorID(unsigned long long id);
    // Bytes to search for the ID when resynchronising; UNKNOWN_VALUE outside the table.
    static unsigned long long SearchLength(unsigned long long id);
};

// Binary search of a table sorted by its id field.
template <typename T>
const T* FindSorted(const T* table, unsigned long long count, unsigned long long id) {
    size_t low = 0;
    size_t high = static_cast<size_t>(count);
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (table[middle].id < id)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count && table[low].id == id ? &table[low] : nullptr;
}

template <typename T, size_t N>
const T* FindSorted(const T (&table)[N], unsigned long long id) {
    return FindSorted(table, N, id);
}

}  // namespace MKV
