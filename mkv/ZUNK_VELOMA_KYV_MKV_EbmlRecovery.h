#pragma once
// The recovery stack: the path of elements being read (one entry per nesting level, with its
// position and the position right after it) and the resynchronisation after a failed read.
//
// Damage costs the bytes it spoils and no more. An element whose ID and size are whole is passed
// over by its size when what follows it fits. Otherwise one pass over the bytes after the failure
// looks for the elements most likely to follow (each within its window, a child of the master
// the failure lies in up to that master's end), probes each match, and resumes at the first
// place that verifies: a match that parses and is followed by an ID that fits, or the end of
// that master when what stands there fits. At last the next cluster anywhere ahead is looked for.
// A recovery always moves forward (nothing at or before the failure is taken), looks at each byte
// once, and counts the bytes it looks at and its probes as the reader's work; only the end of the
// file fails it.

#include <vector>

#include "common/kyv_string.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_RecoveryTables.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

class ContainerParser;

// One entry of the stack.
class ElementData {
public:
    ElementData(unsigned long long id, unsigned long long position, _MkvEbmlElementLevel level,
                const wchar_t* const* name, _elementState state, unsigned long long nextElementPosition);
    ~ElementData();
    ElementData(const ElementData&) = delete;
    ElementData& operator=(const ElementData&) = delete;
    // Makes the entry that of another element, as the constructor would.
    void Assign(unsigned long long id, unsigned long long position, _MkvEbmlElementLevel level,
                const wchar_t* const* name, _elementState state, unsigned long long nextElementPosition);

    unsigned long long& ID() { return m_id; }
    _elementState& State() { return m_state; }
    unsigned long long& Position() { return m_position; }
    _MkvEbmlElementLevel& Level() { return m_level; }
    // UNKNOWN_VALUE while not known; 0 for a leaf announced but not read yet.
    unsigned long long& NextElementPosition() { return m_nextElementPosition; }
    const wchar_t* const* NameText() const { return m_name; }
    // The entry as one line of debug text.
    KYV::string to_s();

    static KYV::string m_string;

private:
    const wchar_t* const* m_name;  // not owned
    unsigned long long m_id;
    _elementState m_state;
    unsigned long long m_position;  // of the element's ID
    _MkvEbmlElementLevel m_level;
    unsigned long long m_nextElementPosition;
};

// Owns its entries; 20 slots, of which the levels 0 to 6 use at most seven. A slot keeps the entry
// it held when popped, and emplace_back fills it again: the stack changes with every block read,
// and an allocation for each would cost more than the bookkeeping itself.
class MkvElementDataStack {
public:
    MkvElementDataStack();
    virtual ~MkvElementDataStack();
    MkvElementDataStack(const MkvElementDataStack&) = delete;
    MkvElementDataStack& operator=(const MkvElementDataStack&) = delete;

    void push_back(ElementData* entry);
    // Pushes an entry of these fields, reusing the slot's old entry when it has one.
    void emplace_back(unsigned long long id, unsigned long long position, _MkvEbmlElementLevel level,
                      const wchar_t* const* name, _elementState state,
                      unsigned long long nextElementPosition);
    void pop_back();
    ElementData* back() { return m_slots[m_count - 1]; }
    ElementData* operator[](unsigned long long slot) { return m_slots[slot]; }
    unsigned long long size() const { return m_count; }

private:
    // Entries in use below m_count; above it, popped entries kept for reuse (or null).
    std::vector<ElementData*> m_slots;
    unsigned long long m_count = 0;
};

class MkvEbmlRecovery : public MkvEbmlRecoveryTables {
public:
    MkvEbmlRecovery() = default;
    virtual ~MkvEbmlRecovery();
    MkvEbmlRecovery(const MkvEbmlRecovery&) = delete;
    MkvEbmlRecovery& operator=(const MkvEbmlRecovery&) = delete;

    // Resynchronises after the element id failed, the reader standing where the recovery starts
    // (that element's start, or the last entry's). failedPosition is where the failure happened
    // when that lies further on (UNKNOWN_VALUE: the start). True leaves the reader beyond both,
    // where reading goes on; otherwise it throws matroska_invalid_data_exception "Encountered end
    // of file while searching for an element".
    bool RecoverFromReadError(ContainerParser* parser, unsigned long long id,
                              unsigned long long failedPosition = UNKNOWN_VALUE);

    // Announces an element: nothing when it is not valid in context, an update when it repeats
    // the top entry, else the stack is cut to its level and it is pushed.
    void AddElement(unsigned long long id, unsigned long long position, _elementState state,
                    unsigned long long nextElementPosition);
    // Overwrites the top entry's ID, position, state and next position (the stack must not be empty).
    void UpdateElement(unsigned long long id, unsigned long long position, _elementState state,
                       unsigned long long nextElementPosition);
    void RemoveElement();
    void ReduceToLevel(_MkvEbmlElementLevel level);
    // Whether an entry below the top holds id (false with two entries or fewer).
    bool IsElementOnStack(unsigned long long id);
    unsigned long long LastElementIdOnStack();
    unsigned long long LastPositionOnStack();
    // The next position of the nearest entry whose child list holds id; UNKNOWN_VALUE for none.
    unsigned long long ContainerEndPosition(unsigned long long id);
    static bool CanHaveChild(unsigned long long parentId, unsigned long long childId);
    bool CanHaveChild(unsigned long long id);
    static bool CanHaveSuccessor(unsigned long long id, unsigned long long successorId);
    // Whether id may stand at the current place: the top entry's own ID, Void and CRC-32
    // anywhere, EBML on an empty stack, Segment on an empty stack or after EBML, any other
    // element of the table under an entry that may hold it one level up.
    bool ElementValidInContext(unsigned long long id);
    // The top entry after a failed element step: its end unknown, its state 3.
    void FixStackAfterIdReadError();
    // Accepts every element.
    bool VerifyElement(ContainerParser* parser, unsigned long long id, unsigned long long length,
                       const wchar_t* name);
    void FindCueTable(ContainerParser* parser);
    // The ID offset bytes after the reader's position, read directly; the reader's position is
    // unchanged.
    unsigned long long PreReadElementID(ContainerParser* parser, unsigned long long offset);
    unsigned long long PreReadElement(ContainerParser* parser, unsigned long long offset);
    void PrintStack();

    // An ID outside the table that stands at position inside a known master, the reader just
    // behind its ID: the position right after it when its size fits that master and the file,
    // else UNKNOWN_VALUE. The reader is left behind the size field.
    unsigned long long UnknownElementEnd(ContainerParser* parser, unsigned long long id,
                                         unsigned long long position);
    // The same for any element that may not stand where it stands, an ID of the table as well
    // (a track entry inside a cluster), when what follows it verifies: passed over like an unknown
    // one. Never the EBML header or a Segment. The reader is left elsewhere.
    unsigned long long StrayElementEnd(ContainerParser* parser, unsigned long long id,
                                       unsigned long long position);
    // Whether reading may go on at position: an element of the table that may stand there, of a
    // size that fits, stands there (or the file ends); Void, CRC-32 and IDs outside the table in
    // front of it are passed over. The reader and the stack are left as they stood.
    bool MayResumeAt(ContainerParser* parser, unsigned long long position);
    // The end of the master that holds an element of id at position (the nearest entry one level
    // up that may hold it; for a Void or CRC-32, which stand anywhere, the innermost master that
    // position lies in); UNKNOWN_VALUE when no such entry gives a known end.
    unsigned long long ParentEnd(unsigned long long id, unsigned long long position);
    // The end of the innermost master on the stack that position lies inside of (UNKNOWN_VALUE
    // when its end is not known); enclosed tells whether there is one, level and id give its level
    // and ID.
    unsigned long long EnclosingEnd(unsigned long long position, bool& enclosed,
                                    _MkvEbmlElementLevel* level = nullptr, unsigned long long* id = nullptr);
    // Called by a probing read that failed, so the recovery rejects its candidate.
    void ProbeFailed() { m_probeFailed = true; }

    MkvElementDataStack& Stack() { return m_stack; }

    static KYV::string m_string;

private:
    // A well-formed ID at position whose size fits the master it stands in: its end.
    unsigned long long PassableEnd(ContainerParser* parser, unsigned long long id,
                                   unsigned long long position);
    // The end of the element at position, which is no master, when its size fits the master it
    // stands in and what follows it verifies (or the file ends there); else UNKNOWN_VALUE.
    unsigned long long OwnEnd(ContainerParser* parser, unsigned long long position);
    // Whether reading may go on at position: the element there parses in the probing state, the
    // ones after it (elements in all) stand where they stand (an ID that fits, a size that fits
    // its master), and an element of the table that fits follows them (or the file ends; with
    // no element to verify, one whose size fits too). Void, CRC-32 and IDs outside the table
    // between them are passed over by their size and verify nothing; bytes that do not read as an
    // element behind what verified are damage of their own. A match of random bytes rarely passes.
    bool VerifyAt(ContainerParser* parser, unsigned long long position, int elements);
    // The end of the Void or CRC-32 of id at position, the reader behind its ID, as the dispatch
    // passes it over (by the value of its size field); UNKNOWN_VALUE when that does not fit.
    unsigned long long VoidEnd(ContainerParser* parser, unsigned long long id, unsigned long long position);
    // The element of id at position, the reader behind its ID, looked at as it stands: where what
    // follows it starts (its payload, for a master, which enters the stack), or UNKNOWN_VALUE when
    // its size does not fit.
    unsigned long long HeaderEnd(ContainerParser* parser, unsigned long long id, unsigned long long position);
    // The one pass over the bytes after floor for the likely successors of failedId (each within
    // its window from start, a child of the master the failure lies in up to that master's end,
    // and at last the next cluster), and for the end of that master: the first place that
    // verifies leaves the reader there (true).
    bool ScanForSuccessor(ContainerParser* parser, unsigned long long failedId, unsigned long long start,
                          unsigned long long floor);

    MkvElementDataStack m_stack;
    bool m_probeFailed = false;
};

}  // namespace MKV
