#include "mkv/ZUNK_VELOMA_KYV_MKV_EbmlRecovery.h"

#include <algorithm>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"

namespace MKV {

namespace {

// The largest piece of a window that one element search reads.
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

// The bytes of an ID as the search looks for them (its non-zero bytes).
unsigned long long PatternLength(unsigned long long id) {
    unsigned long long length = 0;
    for (int shift = 56; shift >= 0; shift -= 8)
        if (((id >> shift) & 0xFF) != 0) ++length;
    return length;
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

unsigned long long MkvEbmlRecovery::EnclosingEnd(unsigned long long position, bool& enclosed) {
    // The innermost master on the stack that position lies inside of.
    enclosed = false;
    for (unsigned long long slot = m_stack.size(); slot-- > 0;) {
        ElementData* entry = m_stack[slot];
        if (!IsMaster(entry->ID())) continue;
        unsigned long long next = entry->NextElementPosition();
        if (KnownEnd(next) && position >= next) continue;  // that master has ended
        enclosed = true;
        return KnownEnd(next) ? next : UNKNOWN_VALUE;
    }
    return UNKNOWN_VALUE;
}

unsigned long long MkvEbmlRecovery::UnknownElementEnd(ContainerParser* parser, unsigned long long id,
                                                      unsigned long long position) {
    if (Level(id) != kLevelUnknown || !WellFormedId(id)) return UNKNOWN_VALUE;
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

bool MkvEbmlRecovery::RecoverFromReadError(ContainerParser* parser, unsigned long long failedId,
                                           unsigned long long failedPosition) {
    IContainerReader* reader = parser->Reader();
    try {
        const unsigned long long start = reader->GetCurrentPosition();
        const unsigned long long floor =
            failedPosition != UNKNOWN_VALUE && failedPosition > start ? failedPosition : start;
        std::vector<unsigned long long> tried;
        unsigned long long candidate = failedId;
        for (;;) {
            candidate = NextLikelySuccessorID(candidate);
            unsigned long long window = SearchLength(candidate);
            if (candidate == 0 || candidate == UNKNOWN_VALUE) break;  // the grammar names none
            if (candidate == MkvTrackEntry::m_id && IsElementOnStack(MkvTrackEntry::m_id)) {
                candidate = MkvCluster::m_id;
                window = SearchLength(MkvCluster::m_id);
                reader->SetCurrentPosition(start, false);
            }
            if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) {
                // The chain has come round: the next cluster anywhere ahead is the last hope.
                AddElement(MkvCluster::m_id, start, kElementStateNormal, UNKNOWN_VALUE);
                reader->SetCurrentPosition(floor + 1, false);
                if (SearchCandidate(parser, MkvCluster::m_id, UNKNOWN_VALUE, floor + 1, floor)) return true;
                break;
            }
            tried.push_back(candidate);
            AddElement(candidate, start, kElementStateNormal, UNKNOWN_VALUE);
            if (SearchCandidate(parser, candidate, window, start, floor)) return true;
            AddElement(failedId, start, kElementStateNormal, UNKNOWN_VALUE);
            reader->SetCurrentPosition(start, false);
        }
    } catch (...) {
    }
    ThrowEndOfFile();
}

bool MkvEbmlRecovery::SearchCandidate(ContainerParser* parser, unsigned long long candidate,
                                      unsigned long long window, unsigned long long start,
                                      unsigned long long floor) {
    IContainerReader* reader = parser->Reader();
    unsigned long long patternLength = PatternLength(candidate);
    // A match is taken when its first byte lies in the window and beyond floor.
    unsigned long long regionEnd =
        window == UNKNOWN_VALUE ? UNKNOWN_VALUE : start + window + patternLength - 1;
    unsigned long long eof = reader->GetEOFPosition();
    if (eof != UNKNOWN_VALUE) regionEnd = std::min(regionEnd, eof);
    // Only the candidate on top of the stack can stand here (the attempt has just entered it).
    if (LastElementIdOnStack() != candidate) return false;
    if (window != UNKNOWN_VALUE && start + window <= floor + 1) return false;  // nothing to take here
    // Matches up to floor are never taken, so the search need not look at them.
    if (reader->GetCurrentPosition() <= floor) reader->SetCurrentPosition(floor + 1, false);
    for (;;) {
        unsigned long long position = reader->GetCurrentPosition();
        if (position >= regionEnd) return false;
        if (!FindInWindow(parser, candidate, regionEnd - position)) return false;
        unsigned long long match = reader->GetCurrentPosition();
        if (match > floor && VerifyMatch(parser, match)) {
            reader->SetCurrentPosition(match, false);
            return true;
        }
        reader->SetCurrentPosition(match + 1, false);
    }
}

bool MkvEbmlRecovery::FindInWindow(ContainerParser* parser, unsigned long long id,
                                   unsigned long long length) {
    IContainerReader* reader = parser->Reader();
    unsigned long long patternLength = PatternLength(id);
    unsigned long long end = reader->GetCurrentPosition() + std::min(length, UNKNOWN_VALUE);
    for (;;) {
        unsigned long long position = reader->GetCurrentPosition();
        unsigned long long piece = std::min(kSearchPiece, end - position);
        if (piece < patternLength) return false;
        // Pieces never pass the window, so a window cut at the end of the file reads no further.
        if (reader->FindElement(id, false, piece)) return true;
        if (position + piece >= end) return false;
        reader->SetCurrentPosition(position + piece - (patternLength - 1), false);
    }
}

bool MkvEbmlRecovery::VerifyMatch(ContainerParser* parser, unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    try {
        reader->SetCurrentPosition(position, false);
        reader->SetCurrentElementPosition(position);
        unsigned long long id = 0;
        reader->ReadID(id);
        parser->LimitPayloadToParent(id);
        m_probeFailed = false;
        parser->ReadElementPayload(id, kElementStateProbe);
        if (m_probeFailed) {
            m_probeFailed = false;
            return false;
        }
        unsigned long long nextAt = reader->GetCurrentPosition();
        unsigned long long next = 0;
        reader->ReadID(next);
        if (ElementValidInContext(next) || UnknownElementEnd(parser, next, nextAt) != UNKNOWN_VALUE)
            return true;
        KYV::throw_traced(
            KYV::matroska_invalid_element_exception(L"Read error: element invalid in this context",
                                                    L"Unknown file", __LINE__, "RecoverFromReadError"));
    } catch (...) {
        m_probeFailed = false;
        return false;
    }
}

}  // namespace MKV
