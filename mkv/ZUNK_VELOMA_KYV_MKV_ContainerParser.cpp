#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_time.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

[[noreturn]] void RefuseElementMemory() {
    KYV_THROW(KYV::matroska_invalid_file_exception, L"The file's elements exceed the reader's memory limit");
}

[[noreturn]] void RefuseTrackEntryMemory() {
    KYV_THROW(KYV::matroska_invalid_file_exception,
              L"The file's track entries exceed the reader's memory limit");
}

// The catalog's ids whose element, or one of its masters up to the first level, is one that
// the test takes; sorted.
template <class Test>
std::vector<unsigned long long> IdsWithin(Test test) {
    std::vector<unsigned long long> out;
    unsigned long long count = 0;
    const ElementInfo* catalog = ElementCatalog(&count);
    for (unsigned long long i = 0; i < count; ++i) {
        for (const ElementInfo* info = &catalog[i]; info != nullptr; info = FindElementInfo(info->parentId)) {
            if (test(info->id)) {
                out.push_back(catalog[i].id);
                break;
            }
            if (info->level <= kLevel1) break;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether id is a TrackEntry or stands inside one.
bool TrackEntryData(unsigned long long id) {
    static const std::vector<unsigned long long> ids =
        IdsWithin([](unsigned long long within) { return within == MkvTrackEntry::m_id; });
    return std::binary_search(ids.begin(), ids.end(), id);
}

// Whether id is Attachments, Chapters or Tags or stands inside one: data the player never uses.
bool UnusedData(unsigned long long id) {
    static const std::vector<unsigned long long> ids = IdsWithin([](unsigned long long within) {
        return within == MkvAttachments::m_id || within == MkvChapters::m_id || within == MkvTags::m_id;
    });
    return std::binary_search(ids.begin(), ids.end(), id);
}

// Whether an empty master of id may be passed over: it holds nothing its parent would not hold
// without it. Not a root or a cluster (the pre-parse ends at a cluster, a seek starts at one), and
// not a content encoding, whose defaults compress.
bool EmptyPassesOver(const ElementInfo* info) {
    if (info == nullptr || info->type != ElementType::Master || info->level == kLevel0) return false;
    switch (info->id) {
        case MkvCluster::m_id:
        case MkvContentEncodings::m_id:
        case MkvContentEncoding::m_id:
        case MkvContentCompression::m_id:
        case MkvContentEncryption::m_id:
            return false;
        default:
            return true;
    }
}

}  // namespace

ContainerParser::ContainerParser(IContainerReader* reader)
    : m_reader(reader), m_preParseStatistic(KYV::kStatPreParseTimeElapsed) {
    KYV::StatCollection::AddStatistic(&m_preParseStatistic);
}

ContainerParser::~ContainerParser() {
    // A destructor lets nothing out; the constructor registered the statistic.
    try {
        KYV::StatCollection::RemoveStatistic(&m_preParseStatistic);
    } catch (...) {
    }
}

bool ContainerParser::Parse() {
    KYV::stopwatch watch;
    if (m_reader == nullptr) KYV_THROW(KYV::io_exception, L"Reader has to be instantiated");
    ReaderMemory::Scope scope(&m_memory);
    m_parserState = 0;
    m_reader->SeekEOF();
    // The objects may take what the file's length allows.
    m_memory.SetFileLength(m_reader->GetEOFPosition());
    if (!m_reader->FindElement(MkvEBML::m_id, true, 1024))
        KYV_THROW(KYV::matroska_invalid_file_exception, L"EBML tag not found");
    m_preParse.Start(m_reader->GetCurrentPosition());
    // Whatever ends the loop ends the pre-parse only: the file opens with what was read. Not the
    // budget's refusal or a stop: they end the opening, which a file opened on what was read so
    // far would hide (the pull's next charge would end it later, after frames handed out).
    try {
        unsigned long long id = 0;
        while (!ReadElement(id)) {
        }
    } catch (const KYV::reader_work_exceeded&) {
        throw;
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (const KYV::exception& e) {
        KYV::trace(L"Pre-parse ended at %llu: %s\n", m_reader->GetCurrentPosition(), e.describe().c_str());
    } catch (const std::exception& e) {
        KYV::trace(L"Pre-parse ended at %llu: %hs\n", m_reader->GetCurrentPosition(), e.what());
    } catch (...) {
        KYV::trace(L"Pre-parse ended at %llu\n", m_reader->GetCurrentPosition());
    }
    // The refusal of a tree beyond the memory bound (or the track entries' own) is the one failure
    // that is not swallowed.
    if (m_memory.ObjectsOverBound()) RefuseElementMemory();
    if (m_trackEntriesHeld > kTrackEntriesBudget) RefuseTrackEntryMemory();
    // The file's last cue point is still the active one.
    m_segment.Cues()->FlushActiveCue(this, false);
    m_parserState = 1;
    if (m_segment.TracksCount() != 0) {
        MkvTracks* tracks = m_segment.Tracks();
        // Every track entry has ended: its content encodings are settled, once.
        for (unsigned long long i = 0; i < tracks->TrackEntryCount(); ++i)
            tracks->TrackEntry(i)->ResolveContentEncodings();
    }
    if (m_memory.ObjectsOverBound()) RefuseElementMemory();
    KYV::LiberalVariant seconds;
    seconds = watch.elapsed();
    m_preParseStatistic.SetValue(seconds, nullptr);
    return false;
}

bool ContainerParser::ReadElement(unsigned long long& id) {
    id = 0;
    // What the last element made is looked at before the next one is read.
    if (m_memory.ObjectsOverBound()) RefuseElementMemory();
    if (m_trackEntriesHeld > kTrackEntriesBudget) RefuseTrackEntryMemory();
    ReaderMemory::Scope scope(&m_memory);
    unsigned long long start = 0;
    bool damaged = false;
    try {
        start = m_reader->GetCurrentPosition();
        m_reader->SetCurrentElementPosition(0);
        if (m_reader->HasParsingStopped()) return true;
        if (m_reader->IsEndOfFile()) return true;
        if (m_parserState == 0) {
            if (m_preParse.AlreadyRead(start)) {
                // The walk has come to what the pass read before: it ends here, as at a cluster.
                FollowNextCues();
                return false;
            }
            m_preParse.ReadingAt(start);
        }
        m_reader->ReadID(id);
        m_memory.AddElement();
        if (!m_recovery.ElementValidInContext(id)) {
            // An element that may not stand here (one the table does not know, or one of the table
            // in the wrong place), inside a master that it fits, is passed over.
            unsigned long long end = m_recovery.StrayElementEnd(this, id, start);
            if (end != UNKNOWN_VALUE) {
                NoteDamagePassedOver();
                m_reader->SetCurrentPosition(end, false);
                if (m_parserState == 0) m_preParse.ReadUpTo(end);
                return false;
            }
            // Damage at its place, recovered from as a failed read is, without an exception (which
            // costs more than the rest of such an element's reading, once an element).
            damaged = true;
        }
        if (!damaged) ReadValidElement(id, start);
    } catch (const KYV::reader_work_exceeded&) {
        throw;  // the budget's refusal, and a stop, end the reading: no damage to recover from
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (const KYV::exception&) {
        damaged = true;
    }
    if (damaged) RecoverFrom(start);
    return false;
}

void ContainerParser::ReadValidElement(unsigned long long id, unsigned long long start) {
    LimitPayloadToParent(id);
    if (!PassOverUnheld(id, start)) {
        // Attachments, chapters and tags are held up to a budget of their own.
        const bool unused = m_parserState == 0 && UnusedData(id);
        const bool track = TrackEntryData(id);
        if (id == MkvTrackEntry::m_id) CountOperations(ReaderMemory::kTrackEntryUnits);
        const unsigned long long before = m_memory.ObjectBytes();
        ReadElementPayload(id, kElementStateNormal);
        if (unused && m_memory.ObjectBytes() > before) m_unusedHeld += m_memory.ObjectBytes() - before;
        if (track && m_memory.ObjectBytes() > before)
            m_trackEntriesHeld += m_memory.ObjectBytes() - before;
    }
    if (m_parserState == 0) m_preParse.ReadUpTo(m_reader->GetCurrentPosition());
}

void ContainerParser::RecoverFrom(unsigned long long start) {
    if (m_memory.ObjectsOverBound()) RefuseElementMemory();  // a refusal, not damage to recover from
    if (m_trackEntriesHeld > kTrackEntriesBudget) RefuseTrackEntryMemory();
    // The failed element is the top entry when it entered the stack; an entry that it did not
    // enter (its master, or the element before it) keeps the end it has, which bounds the
    // recovery.
    if (m_recovery.Stack().size() != 0 && m_recovery.LastPositionOnStack() == start)
        m_recovery.FixStackAfterIdReadError();
    unsigned long long lastId = m_recovery.LastElementIdOnStack();
    unsigned long long lastPosition = m_recovery.LastPositionOnStack();
    m_reader->SetCurrentPosition(lastPosition == UNKNOWN_VALUE ? start : lastPosition, false);
    m_recovery.RecoverFromReadError(this, lastId, start);
    NoteDamagePassedOver();
}

void ContainerParser::FollowNextCues() {
    const unsigned long long next = m_preParse.Next(this, m_reader->GetCurrentPosition());
    if (next == UNKNOWN_VALUE)
        m_reader->StopParsing();
    else
        m_reader->SetCurrentPosition(next, false);
}

bool ContainerParser::PassOverUnheld(unsigned long long id, unsigned long long start) {
    const ElementInfo* info = FindElementInfo(id);
    // An empty master of attachments, chapters or tags is held as read within their budget, so
    // the tree tells what an ordinary file holds there (an empty tag's targets).
    const bool unusedData = UnusedData(id);
    const bool empty = !unusedData && EmptyPassesOver(info);
    const bool unused = m_parserState == 0 && m_unusedHeld >= kUnusedDataBudget && unusedData;
    if (!empty && !unused) return false;
    const unsigned long long afterId = m_reader->GetCurrentPosition();
    unsigned long long size = 0;
    unsigned long long payloadStart = 0;
    try {
        payloadStart = m_reader->ReadContainer(size);
    } catch (const KYV::reader_work_exceeded&) {
        throw;
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (const KYV::exception&) {
        m_reader->SetCurrentPosition(afterId, false);
        return false;  // the element's read fails as it would
    }
    if (empty && size == 0) return true;
    if (!unused) {
        m_reader->SetCurrentPosition(afterId, false);
        return false;
    }
    if (size == UNKNOWN_VALUE && info != nullptr && info->type == ElementType::Master) {
        // Its end is where an element that it cannot hold stands: its children follow, each
        // passed over in its turn.
        m_recovery.AddElement(id, start, kElementStateNormal, UNKNOWN_VALUE);
        return true;
    }
    PassOverPayload(payloadStart, size);
    return true;
}

void ContainerParser::PassOverPayload(unsigned long long payloadStart, unsigned long long size) {
    // A size that runs past the parent or the file is damage at this place: the loop's recovery
    // resumes at the next element it finds, as for any other damage.
    const unsigned long long end = std::min(m_reader->GetEOFPosition(), m_reader->GetPayloadLimit());
    if (size == UNKNOWN_VALUE || (end != UNKNOWN_VALUE && (payloadStart > end || size > end - payloadStart)))
        KYV_THROW(KYV::matroska_invalid_data_exception, L"Element reaches past its end");
    // Damaged bytes that read as an element and a size would pass over whole elements behind
    // them: what follows must verify.
    if (!m_recovery.MayResumeAt(this, payloadStart + size))
        KYV_THROW(KYV::matroska_invalid_data_exception, L"Nothing that fits follows the element");
    m_reader->SetCurrentPosition(payloadStart + size, false);
}

void ContainerParser::SkipElement(_elementState state) {
    try {
        unsigned long long size = 0;
        const unsigned long long payloadStart = m_reader->ReadVInt(size, false);
        if (state == kElementStateProbe) {
            const unsigned long long end = std::min(m_reader->GetEOFPosition(), m_reader->GetPayloadLimit());
            if (end != UNKNOWN_VALUE && (payloadStart > end || size > end - payloadStart))
                KYV_THROW(KYV::matroska_invalid_data_exception, L"Element reaches past its end");
            m_reader->SetCurrentPosition(payloadStart + size, false);
            return;
        }
        PassOverPayload(payloadStart, size);
    } catch (const KYV::reader_work_exceeded&) {
        throw;  // not a probe that failed: the reading ends
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (...) {
        if (state == kElementStateProbe) {
            m_recovery.ProbeFailed();
            return;
        }
        throw;
    }
}

unsigned long long ContainerParser::PassOverHeadElement(unsigned long long id) {
    const unsigned long long position = m_reader->GetCurrentElementPosition();
    try {
        unsigned long long size = 0;
        const unsigned long long payloadStart = m_reader->ReadContainer(size);
        const unsigned long long eof = m_reader->GetEOFPosition();
        unsigned long long end = payloadStart;
        if (size != UNKNOWN_VALUE &&
            (eof == UNKNOWN_VALUE || (payloadStart <= eof && size <= eof - payloadStart)))
            end = payloadStart + size;
        m_reader->SetCurrentPosition(end, false);
        return end;
    } catch (const KYV::reader_work_exceeded&) {
        throw;
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (...) {
        return detail::RecoverAfterFailure(this, id, position);
    }
}

void ContainerParser::LimitPayloadToParent(unsigned long long id) {
    m_reader->SetPayloadLimit(m_recovery.ParentEnd(id, m_reader->GetCurrentElementPosition()));
}

void ContainerParser::SetEndOfCurrentElement(unsigned long long length) {
    m_endOfCurrentElement = CurrentPositionInFile() + length;
}

bool ContainerParser::HasFinishedCurrentElement() { return m_endOfCurrentElement >= CurrentPositionInFile(); }

unsigned long long ContainerParser::CurrentPositionInFile() { return m_reader->GetCurrentPosition(); }

unsigned long long ContainerParser::CurrentElementPositionInFile() {
    return m_reader->GetCurrentElementPosition();
}

unsigned long long ContainerParser::CurrentElementPositionInSegment() {
    return CurrentElementPositionInFile() - m_segmentStartPosition;
}

unsigned long long ContainerParser::ChargeElementMemory(unsigned long long bytes, bool) {
    m_memory.ChargeObjects(bytes);
    if (m_memory.ObjectsOverBound()) RefuseElementMemory();
    return bytes;
}

void ContainerParser::ReleaseElementMemory(unsigned long long bytes, bool) { m_memory.ReleaseObjects(bytes); }

void ContainerParser::NoteTrackState(MkvTrackEntry* entry) {
    if (entry->HoldsReadingState()) return;
    ReaderMemory::Scope scope(&m_memory);
    m_tracksWithState.push_back(entry);
    entry->HoldsReadingState(true);
}

void ContainerParser::ResetTrackStates() {
    CountOperations(m_tracksWithState.size());
    for (MkvTrackEntry* entry : m_tracksWithState) {
        MkvInputFrameBuffer& buffer = entry->FrameBuffer();
        const unsigned long long held = buffer.DataBytes();
        CountOperations(buffer.size() * ReaderMemory::kBlockDiscardUnits);
        buffer.clear();
        AdjustReaderMemoryUsed(-static_cast<long long>(held));
        entry->LastBlockAddedTimeCode() = 0;
        entry->KeyFrameAwaitedUntil() = UNKNOWN_VALUE;
        entry->KeyFrameAwaitedTime() = UNKNOWN_VALUE;
        entry->HoldsReadingState(false);
    }
    m_tracksWithState.clear();
}

}  // namespace MKV
