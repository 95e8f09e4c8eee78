#include "mkv/ZUNK_VELOMA_KYV_MKV_EbmlRecovery.h"

#include <algorithm>
#include <cstring>

#include "common/kyv_reader_budget.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"

namespace MKV {

namespace {

// The bytes the scan of a recovery reads at a time.
constexpr unsigned long long kSearchPiece = 4096;

// Whether the generated list that at(0), at(1), ... walks, ended by UNKNOWN_VALUE, holds id.
template <typename At>
bool ListHolds(At at, unsigned long long id) {
    for (int i = 0;; ++i) {
        const unsigned long long entry = at(i);
        if (entry == UNKNOWN_VALUE) return false;
        if (entry == id) return true;
    }
}

// An ID of one to four bytes whose value bits are neither all zeros nor all ones (both reserved).
bool WellFormedId(unsigned long long id) {
    if (id == 0 || id > 0xFFFFFFFF) return false;
    int bytes = 1;
    while (bytes < 4 && (id >> (8 * bytes)) != 0) ++bytes;
    unsigned long long marker = 1ULL << (7 * bytes);
    if ((id & ~(marker - 1)) != marker) return false;  // the marker is the highest bit
    unsigned long long value = id & (marker - 1);
    return value != 0 && value != marker - 1;
}

bool IsMaster(unsigned long long id) {
    const ElementInfo* info = FindElementInfo(id);
    return info != nullptr && info->type == ElementType::Master;
}

// A next position that bounds nothing: unknown, a master of unknown size, a leaf not yet read.
bool KnownEnd(unsigned long long end) { return end != 0 && end < UNKNOWN_VALUE; }

// The recovery stack as it stood, put back after the probes that entered what they read.
class StackMark {
public:
    explicit StackMark(MkvElementDataStack& stack) : m_stack(stack) {
        m_depth = std::min<unsigned long long>(stack.size(), kDepth);
        for (unsigned long long i = 0; i < m_depth; ++i) {
            ElementData* e = stack[i];
            m_saved[i] = {e->ID(),       e->Position(), e->Level(),
                          e->NameText(), e->State(),    e->NextElementPosition()};
        }
    }
    void Restore() {
        while (m_stack.size() != 0) m_stack.pop_back();
        for (unsigned long long i = 0; i < m_depth; ++i) {
            const Saved& e = m_saved[i];
            m_stack.emplace_back(e.id, e.position, e.level, e.name, e.state, e.next);
        }
    }

private:
    struct Saved {
        unsigned long long id;
        unsigned long long position;
        _MkvEbmlElementLevel level;
        const wchar_t* const* name;
        _elementState state;
        unsigned long long next;
    };
    static constexpr unsigned long long kDepth = 20;  // the stack's slots
    MkvElementDataStack& m_stack;
    Saved m_saved[kDepth];
    unsigned long long m_depth = 0;
};

[[noreturn]] void ThrowEndOfFile() {
    KYV::throw_traced(
        KYV::matroska_invalid_data_exception(L"Encountered end of file while searching for an element",
                                             L"Unknown file", __LINE__, "RecoverFromReadError"));
}

}  // namespace

KYV::string MkvEbmlRecovery::m_string;

MkvEbmlRecovery::~MkvEbmlRecovery() { m_string.clear(); }

// The stack ----------------------------------------------------------------------------------

void MkvEbmlRecovery::AddElement(unsigned long long id, unsigned long long position, _elementState state,
                                 unsigned long long nextElementPosition) {
    if (!ElementValidInContext(id)) return;
    if (m_stack.size() != 0 && id == LastElementIdOnStack()) {
        UpdateElement(id, position, state, nextElementPosition);
        return;
    }
    if (m_stack.size() == 0 && id == 0) return;  // a block field enters nothing
    _MkvEbmlElementLevel level = Level(id);
    if (level == kLevelUnknown) return;  // Void and CRC-32 stand anywhere but are never entered
    ReduceToLevel(level);
    m_stack.emplace_back(id, position, level, Name(id), state, nextElementPosition);
}

void MkvEbmlRecovery::UpdateElement(unsigned long long id, unsigned long long position, _elementState state,
                                    unsigned long long nextElementPosition) {
    if (m_stack.size() == 0) return;
    ElementData* top = m_stack.back();
    top->ID() = id;
    top->Position() = position;
    top->State() = state;
    top->NextElementPosition() = nextElementPosition;
}

void MkvEbmlRecovery::RemoveElement() {
    if (m_stack.size() != 0) m_stack.pop_back();
}

void MkvEbmlRecovery::ReduceToLevel(_MkvEbmlElementLevel level) {
    while (m_stack.size() != 0 && m_stack.back()->Level() >= level) RemoveElement();
}

bool MkvEbmlRecovery::IsElementOnStack(unsigned long long id) {
    if (m_stack.size() <= 2) return false;
    for (unsigned long long slot = m_stack.size() - 1; slot-- > 0;)
        if (m_stack[slot]->ID() == id) return true;
    return false;
}

unsigned long long MkvEbmlRecovery::LastElementIdOnStack() {
    return m_stack.size() == 0 ? 0 : m_stack.back()->ID();
}

unsigned long long MkvEbmlRecovery::LastPositionOnStack() {
    return m_stack.size() == 0 ? 0 : m_stack.back()->Position();
}

unsigned long long MkvEbmlRecovery::ContainerEndPosition(unsigned long long id) {
    for (unsigned long long slot = m_stack.size(); slot-- > 0;)
        if (CanHaveChild(m_stack[slot]->ID(), id)) return m_stack[slot]->NextElementPosition();
    return UNKNOWN_VALUE;
}

bool MkvEbmlRecovery::CanHaveChild(unsigned long long parentId, unsigned long long childId) {
    return ListHolds([parentId](int i) { return ChildID(parentId, i); }, childId);
}

bool MkvEbmlRecovery::CanHaveChild(unsigned long long id) {
    for (unsigned long long slot = m_stack.size(); slot-- > 0;)
        if (CanHaveChild(m_stack[slot]->ID(), id)) return true;
    return false;
}

bool MkvEbmlRecovery::CanHaveSuccessor(unsigned long long id, unsigned long long successorId) {
    return ListHolds([id](int i) { return SuccessorID(id, i); }, successorId);
}

bool MkvEbmlRecovery::ElementValidInContext(unsigned long long id) {
    if (id == LastElementIdOnStack()) return true;
    // Void and CRC-32 may stand anywhere; the dispatch passes over both.
    if (id == kVoidId || id == kCrc32Id) return true;
    if (id == MkvEBML::m_id) return m_stack.size() == 0;
    if (id == 0) return false;
    if (id == MkvSegment::m_id) return m_stack.size() == 0 || m_stack[0]->ID() == MkvEBML::m_id;
    _MkvEbmlElementLevel level = Level(id);
    if (level == kLevelUnknown) return false;
    for (unsigned long long slot = m_stack.size(); slot-- > 0;) {
        ElementData* entry = m_stack[slot];
        if (entry->Level() + 1 == level && CanHaveChild(entry->ID(), id)) return true;
    }
    return false;
}

void MkvEbmlRecovery::FixStackAfterIdReadError() {
    if (m_stack.size() == 0) return;
    m_stack.back()->NextElementPosition() = UNKNOWN_VALUE;
    m_stack.back()->State() = kElementStateFailed;
}

bool MkvEbmlRecovery::VerifyElement(ContainerParser*, unsigned long long, unsigned long long,
                                    const wchar_t*) {
    return false;
}

void MkvEbmlRecovery::FindCueTable(ContainerParser*) {}

unsigned long long MkvEbmlRecovery::PreReadElementID(ContainerParser* parser, unsigned long long offset) {
    IContainerReader* reader = parser->Reader();
    unsigned long long position = reader->GetCurrentPosition();
    reader->SetDirectReads(true);
    unsigned long long id = 0;
    try {
        reader->SetCurrentPosition(position + offset, false);
        reader->ReadID(id);
    } catch (...) {
        reader->SetBufferedByteStreamPosition(position);
        reader->SetDirectReads(false);
        throw;
    }
    reader->SetBufferedByteStreamPosition(position);
    reader->SetDirectReads(false);
    return id;
}

unsigned long long MkvEbmlRecovery::PreReadElement(ContainerParser* parser, unsigned long long offset) {
    return PreReadElementID(parser, offset);
}

void MkvEbmlRecovery::PrintStack() {
    m_string.format(L"Element stack size=%u:\n", static_cast<unsigned>(m_stack.size()));
    KYV::trace(L"%s", m_string.c_str());
    for (unsigned long long slot = 0; slot < m_stack.size(); ++slot) {
        KYV::string entry = m_stack[slot]->to_s();
        m_string.format(L"ElementStack[%2lu]: %s\n", static_cast<unsigned long>(slot), entry.c_str());
        KYV::trace(L"%s", m_string.c_str());
    }
}

unsigned long long MkvEbmlRecovery::ParentEnd(unsigned long long id, unsigned long long position) {
    if (id == kVoidId || id == kCrc32Id) {
        bool enclosed = false;
        return EnclosingEnd(position, enclosed);
    }
    _MkvEbmlElementLevel level = Level(id);
    if (level == kLevelUnknown || level == kLevel0) return UNKNOWN_VALUE;
    for (unsigned long long slot = m_stack.size(); slot-- > 0;) {
        ElementData* entry = m_stack[slot];
        if (entry->Level() + 1 == level && CanHaveChild(entry->ID(), id))
            return KnownEnd(entry->NextElementPosition()) ? entry->NextElementPosition() : UNKNOWN_VALUE;
    }
    return UNKNOWN_VALUE;
}

unsigned long long MkvEbmlRecovery::EnclosingEnd(unsigned long long position, bool& enclosed,
                                                 _MkvEbmlElementLevel* level, unsigned long long* id) {
    // The innermost master on the stack that position lies inside of: one that starts before it
    // (an entry at position is the element there itself) and has not ended.
    enclosed = false;
    for (unsigned long long slot = m_stack.size(); slot-- > 0;) {
        ElementData* entry = m_stack[slot];
        if (!IsMaster(entry->ID()) || entry->Position() >= position) continue;
        unsigned long long next = entry->NextElementPosition();
        if (KnownEnd(next) && position >= next) continue;  // that master has ended
        enclosed = true;
        if (level != nullptr) *level = entry->Level();
        if (id != nullptr) *id = entry->ID();
        return KnownEnd(next) ? next : UNKNOWN_VALUE;
    }
    return UNKNOWN_VALUE;
}

unsigned long long MkvEbmlRecovery::UnknownElementEnd(ContainerParser* parser, unsigned long long id,
                                                      unsigned long long position) {
    if (Level(id) != kLevelUnknown) return UNKNOWN_VALUE;
    return PassableEnd(parser, id, position);
}

unsigned long long MkvEbmlRecovery::StrayElementEnd(ContainerParser* parser, unsigned long long id,
                                                    unsigned long long position) {
    // The EBML header and the Segment are never passed over: a second one starts another file.
    if (Level(id) == kLevel0) return UNKNOWN_VALUE;
    const unsigned long long end = PassableEnd(parser, id, position);
    // Damaged bytes read as an ID and a size would pass over what follows them: what stands behind
    // a stray element must verify.
    return end != UNKNOWN_VALUE && MayResumeAt(parser, end) ? end : UNKNOWN_VALUE;
}

bool MkvEbmlRecovery::MayResumeAt(ContainerParser* parser, unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long at = reader->GetCurrentPosition();
    const unsigned long long element = reader->GetCurrentElementPosition();
    const unsigned long long limit = reader->GetPayloadLimit();
    StackMark mark(m_stack);
    const bool fits = VerifyAt(parser, position, 0);
    mark.Restore();
    reader->SetCurrentPosition(at, false);
    reader->SetCurrentElementPosition(element);
    reader->SetPayloadLimit(limit);
    return fits;
}

unsigned long long MkvEbmlRecovery::PassableEnd(ContainerParser* parser, unsigned long long id,
                                                unsigned long long position) {
    if (!WellFormedId(id)) return UNKNOWN_VALUE;
    bool enclosed = false;
    unsigned long long end = EnclosingEnd(position, enclosed);
    if (!enclosed) return UNKNOWN_VALUE;
    IContainerReader* reader = parser->Reader();
    unsigned long long size = 0;
    unsigned long long payload = reader->ReadContainer(size);
    unsigned long long eof = reader->GetEOFPosition();
    if (eof != UNKNOWN_VALUE) end = std::min(end, eof);
    if (size == UNKNOWN_VALUE || payload > end || size > end - payload) return UNKNOWN_VALUE;
    return payload + size;
}

// The resynchronisation ----------------------------------------------------------------------

namespace {

// One element the scan looks for: its ID's bytes and where a match may start.
struct Candidate {
    unsigned long long id;
    unsigned char bytes[4];
    unsigned length;
    unsigned long long end;  // a match starts before it
};

// The chain of likely successors can name every element of a track entry: room for all of them.
constexpr size_t kMostCandidates = 64;

// Whether position is the file's end or past it (a resumption there reads nothing).
bool AtEndOfFile(IContainerReader* reader, unsigned long long position) {
    const unsigned long long eof = reader->GetEOFPosition();
    return eof != UNKNOWN_VALUE && position >= eof;
}

}  // namespace

bool MkvEbmlRecovery::RecoverFromReadError(ContainerParser* parser, unsigned long long failedId,
                                           unsigned long long failedPosition) {
    IContainerReader* reader = parser->Reader();
    try {
        const unsigned long long start = reader->GetCurrentPosition();
        const unsigned long long floor =
            failedPosition != UNKNOWN_VALUE && failedPosition > start ? failedPosition : start;
        // Damage inside an element whose ID and size are whole costs that element only.
        const unsigned long long own = OwnEnd(parser, floor);
        if (own != UNKNOWN_VALUE) {
            reader->SetCurrentPosition(own, false);
            return true;
        }
        if (ScanForSuccessor(parser, failedId, start, floor)) return true;
    } catch (const KYV::reader_work_exceeded&) {
        throw;  // the budget's refusal, and a stop, end the reading: no damage to recover from
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (...) {
    }
    ThrowEndOfFile();
}

unsigned long long MkvEbmlRecovery::OwnEnd(ContainerParser* parser, unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    try {
        reader->SetCurrentPosition(position, false);
        unsigned long long id = 0;
        reader->ReadID(id);
        // A master's read is its header: one that failed has no end to trust.
        if (!WellFormedId(id) || IsMaster(id)) return UNKNOWN_VALUE;
        const unsigned long long end = PassableEnd(parser, id, position);
        // Nothing to read behind it: the failure stands, so that the loss is told.
        if (end == UNKNOWN_VALUE || AtEndOfFile(reader, end)) return UNKNOWN_VALUE;
        StackMark mark(m_stack);
        const bool fits = VerifyAt(parser, end, 2);
        mark.Restore();
        return fits ? end : UNKNOWN_VALUE;
    } catch (const KYV::reader_work_exceeded&) {
        throw;
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (const KYV::exception&) {
        return UNKNOWN_VALUE;
    }
}

namespace {

// A match followed by something that cannot stand there: the trace tells, the match is rejected.
[[noreturn]] void RejectFollower() {
    KYV::throw_traced(KYV::matroska_invalid_element_exception(
        L"Read error: element invalid in this context", L"Unknown file", __LINE__, "RecoverFromReadError"));
}

}  // namespace

unsigned long long MkvEbmlRecovery::HeaderEnd(ContainerParser* parser, unsigned long long id,
                                              unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    unsigned long long size = 0;
    const unsigned long long payload = reader->ReadContainer(size);
    const bool master = IsMaster(id);
    unsigned long long limit = ParentEnd(id, position);
    const unsigned long long eof = reader->GetEOFPosition();
    if (eof != UNKNOWN_VALUE && eof < limit) limit = eof;
    if (size == UNKNOWN_VALUE) {
        if (!master) return UNKNOWN_VALUE;
    } else if (payload > limit || size > limit - payload) {
        return UNKNOWN_VALUE;
    }
    if (!master) return payload + size;
    // Its children follow: they stand in it.
    AddElement(id, position, kElementStateNormal, size == UNKNOWN_VALUE ? UNKNOWN_VALUE : payload + size);
    return payload;
}

unsigned long long MkvEbmlRecovery::VoidEnd(ContainerParser* parser, unsigned long long id,
                                            unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    unsigned long long size = 0;
    const unsigned long long payload = reader->ReadVInt(size, false);
    unsigned long long limit = ParentEnd(id, position);
    const unsigned long long eof = reader->GetEOFPosition();
    if (eof != UNKNOWN_VALUE && eof < limit) limit = eof;
    if (limit != UNKNOWN_VALUE && (payload > limit || size > limit - payload)) return UNKNOWN_VALUE;
    return payload + size;
}

bool MkvEbmlRecovery::VerifyAt(ContainerParser* parser, unsigned long long position, int elements) {
    // Void, CRC-32 and IDs outside the table tell nothing of a place (random bytes make them
    // easily): they are passed over by their size, a few of them, and the elements that verify
    // are ones of the table.
    constexpr int kMostPassedOver = 8;
    IContainerReader* reader = parser->Reader();
    const unsigned long long eof = reader->GetEOFPosition();
    // A candidate far from where the scan stands is looked at through the reader's side window:
    // the scan's window stays, and each verification costs the few kB it reads.
    struct WindowKept {
        IContainerReader* reader;
        explicit WindowKept(IContainerReader* r) : reader(r) { reader->KeepWindow(true); }
        ~WindowKept() {
            try {
                reader->KeepWindow(false);
            } catch (...) {
                // No stream to switch back: the verification failed for that already.
            }
        }
        WindowKept(const WindowKept&) = delete;
        WindowKept& operator=(const WindowKept&) = delete;
    } kept(reader);
    int verified = 0;
    int passedOver = 0;
    try {
        for (;;) {
            if (eof != UNKNOWN_VALUE && position >= eof) return position == eof;
            ReaderMemory::CountWork(1);
            reader->SetCurrentPosition(position, false);
            reader->SetCurrentElementPosition(position);
            unsigned long long id = 0;
            reader->ReadID(id);
            const bool voidOrCrc = id == kVoidId || id == kCrc32Id;
            if (voidOrCrc || Level(id) == kLevelUnknown) {
                // As the loop passes them over: a Void or CRC-32 by the value of its size field (one
                // whose size does not fit is damage of its own, behind what verified before it), one
                // the table does not know when its size fits its master.
                position = voidOrCrc ? VoidEnd(parser, id, position) : PassableEnd(parser, id, position);
                if (position == UNKNOWN_VALUE) {
                    if (voidOrCrc) return verified != 0;
                    RejectFollower();
                }
                // Where only a place is asked for, a Void or CRC-32 that is passed over whole in
                // its turn will stand (random bytes rarely make one, while IDs outside the table
                // they make easily); a long run of them is no chance of random bytes either.
                if ((elements == 0 && voidOrCrc) || ++passedOver > kMostPassedOver) return true;
                continue;
            }
            if (!ElementValidInContext(id)) {
                // Behind all the elements a place needs verified, an element that may not stand
                // there (a track entry in a cluster) is the loop's to pass over, as damage of its
                // own, when its size fits its master and an element that may stand there follows
                // it, whole: the elements verified before it stand. Random bytes seldom make that.
                if (elements < 2 || verified != elements || Level(id) == kLevel0) RejectFollower();
                position = PassableEnd(parser, id, position);
                if (position == UNKNOWN_VALUE || (eof != UNKNOWN_VALUE && position >= eof)) RejectFollower();
                ReaderMemory::CountWork(1);
                reader->SetCurrentPosition(position, false);
                reader->SetCurrentElementPosition(position);
                unsigned long long next = 0;
                reader->ReadID(next);
                if (next == kVoidId || next == kCrc32Id || Level(next) == kLevelUnknown ||
                    !ElementValidInContext(next) || HeaderEnd(parser, next, position) == UNKNOWN_VALUE)
                    RejectFollower();
                return true;
            }
            // With no element to verify, the one there must stand whole: its size fits.
            if (verified == elements)
                return elements != 0 || HeaderEnd(parser, id, position) != UNKNOWN_VALUE;
            if (verified != 0) {
                // The elements after the first are looked at as they stand.
                position = HeaderEnd(parser, id, position);
                if (position == UNKNOWN_VALUE) return false;
                ++verified;
                continue;
            }
            parser->LimitPayloadToParent(id);
            m_probeFailed = false;
            parser->ReadElementPayload(id, kElementStateProbe);
            if (m_probeFailed) {
                m_probeFailed = false;
                return false;
            }
            ++verified;
            position = reader->GetCurrentPosition();
        }
    } catch (const KYV::matroska_invalid_element_exception&) {
        return false;  // what follows cannot stand there
    } catch (const KYV::reader_work_exceeded&) {
        throw;  // a verification's stream calls are charged: past the budget, the reading ends
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (...) {
        // Bytes that do not read as an element at all: damage of its own when it stands behind
        // what verified.
        m_probeFailed = false;
        return verified != 0;
    }
}

bool MkvEbmlRecovery::ScanForSuccessor(ContainerParser* parser, unsigned long long failedId,
                                       unsigned long long start, unsigned long long floor) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long eof = reader->GetEOFPosition();
    // The master the failure lies in: its children are looked for up to its end, where reading
    // may go on when nothing before it does.
    bool enclosed = false;
    _MkvEbmlElementLevel masterLevel = kLevel0;
    unsigned long long masterId = 0;
    unsigned long long masterEnd = EnclosingEnd(floor, enclosed, &masterLevel, &masterId);
    if (masterEnd != UNKNOWN_VALUE && eof != UNKNOWN_VALUE && masterEnd > eof) masterEnd = eof;

    Candidate candidates[kMostCandidates];
    size_t count = 0;
    auto add = [&](unsigned long long id, unsigned long long end) {
        if (eof != UNKNOWN_VALUE) end = std::min(end, eof);
        for (size_t i = 0; i < count; ++i)
            if (candidates[i].id == id) {
                candidates[i].end = std::max(candidates[i].end, end);
                return;
            }
        // Only what may stand here is looked for.
        if (count == kMostCandidates || !ElementValidInContext(id)) return;
        Candidate& c = candidates[count++];
        c.id = id;
        c.length = 1;
        while (c.length < 4 && (id >> (8 * c.length)) != 0) ++c.length;
        for (unsigned i = 0; i < c.length; ++i)
            c.bytes[i] = static_cast<unsigned char>(id >> (8 * (c.length - 1 - i)));
        c.end = end;
    };
    // The chain of likely successors from the failed element, each within its window from the
    // start, a child of the master the failure lies in up to that master's end; a chain that comes
    // round or names none ends with the next cluster anywhere ahead.
    unsigned long long tried[kMostCandidates];
    size_t triedCount = 0;
    for (unsigned long long candidate = failedId; triedCount < kMostCandidates;) {
        candidate = NextLikelySuccessorID(candidate);
        if (candidate == 0 || candidate == UNKNOWN_VALUE) break;
        unsigned long long window = SearchLength(candidate);
        if (candidate == MkvTrackEntry::m_id && IsElementOnStack(MkvTrackEntry::m_id)) {
            candidate = MkvCluster::m_id;
            window = SearchLength(MkvCluster::m_id);
        }
        if (std::find(tried, tried + triedCount, candidate) != tried + triedCount) break;
        tried[triedCount++] = candidate;
        const bool child = masterEnd != UNKNOWN_VALUE && Level(candidate) > masterLevel;
        add(candidate, child ? masterEnd : (window > UNKNOWN_VALUE - start ? UNKNOWN_VALUE : start + window));
    }
    add(MkvCluster::m_id, UNKNOWN_VALUE);

    // Where the scan ends: past the last place a candidate may start, and past the master's end.
    unsigned long long scanEnd = masterEnd != UNKNOWN_VALUE ? masterEnd + 1 : floor + 1;
    bool firstByte[256] = {};
    for (size_t i = 0; i < count; ++i) {
        scanEnd = std::max(scanEnd, candidates[i].end);
        firstByte[candidates[i].bytes[0]] = true;
    }
    if (eof != UNKNOWN_VALUE) scanEnd = std::min(scanEnd, eof + 1);

    // One pass over the bytes from the failure on: every place is looked at once, and the first
    // that verifies ends it. A piece holds 3 bytes more, for an ID that starts at its end.
    StackMark mark(m_stack);
    unsigned char piece[kSearchPiece + 3];
    for (unsigned long long at = floor + 1; at < scanEnd;) {
        const unsigned long long want = std::min<unsigned long long>(kSearchPiece, scanEnd - at);
        const unsigned long long ask =
            eof == UNKNOWN_VALUE ? want + 3 : std::min(want + 3, eof > at ? eof - at : 0);
        reader->SetCurrentPosition(at, false);
        const unsigned long long got = ask == 0 ? 0 : reader->Read(ask, piece);
        for (unsigned long long i = 0; i < want; ++i) {
            const unsigned long long position = at + i;
            if (i < got && firstByte[piece[i]]) {
                for (size_t k = 0; k < count; ++k) {
                    const Candidate& c = candidates[k];
                    if (position >= c.end || piece[i] != c.bytes[0]) continue;
                    if (i + c.length > got || std::memcmp(piece + i, c.bytes, c.length) != 0) continue;
                    // The candidate enters the stack as the next element, as if it were read.
                    AddElement(c.id, start, kElementStateNormal, UNKNOWN_VALUE);
                    const bool verified = VerifyAt(parser, position, 2);
                    mark.Restore();
                    if (verified) {
                        ReaderMemory::CountWork(i + 1);
                        AddElement(c.id, start, kElementStateNormal, UNKNOWN_VALUE);
                        reader->SetCurrentPosition(position, false);
                        return true;
                    }
                    break;  // IDs are prefix free: no other candidate starts here
                }
            }
            if (position == masterEnd && !AtEndOfFile(reader, position) &&
                (masterId != MkvCluster::m_id || reader->PeekID(position) == MkvCluster::m_id)) {
                // Nothing in the rest of the master: reading goes on behind it when that fits. Frames
                // lost at a cluster's end are told unless a cluster follows (the scan goes on for one;
                // at the file's end nothing would follow, and the failure stands).
                const bool fits = VerifyAt(parser, position, 1);
                mark.Restore();
                if (fits) {
                    ReaderMemory::CountWork(i + 1);
                    reader->SetCurrentPosition(position, false);
                    return true;
                }
            }
        }
        ReaderMemory::CountWork(want);
        if (got < std::min(want, ask)) return false;  // the stream ended early
        at += want;
    }
    return false;
}

}  // namespace MKV
