#pragma once
// The element loop of the Matroska reader and the owner of one file's element tree: the EBML
// header and the Segment, the recovery stack, and what the element reads share (parser state,
// segment start, the block waiting for its data, the reader's memory account).
//
// The loop reads flat: ReadElement reads one element's ID and dispatches it; a master's read
// takes only its header, so its children follow as elements of their own. Parse runs the loop as
// the pre-parse when a file is opened (parser state 0); afterwards (state 1) the cluster list
// drives it block by block. The parser does not own its reader.

#include <set>
#include <string>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ClusterWalk.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_EbmlRecovery.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_PreParsePass.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"
#include "statistics/core/CoreStatistics.h"

namespace MKV {

class MkvInputBlock;
class MkvTrackEntry;

// Frame data that the track buffers may hold before blocks are kept as positions only (700 MiB);
// also the most that the reader's objects may take, whatever the file.
constexpr unsigned long long mkvReaderMemoryLimit = 0x2BC00000;

// What the value of a text or bytes leaf holds on the heap: its buffer, none while a short text
// fits the string itself.
inline unsigned long long LeafPayloadBytes(const std::string& value) {
    return value.capacity() > std::string().capacity() ? value.capacity() + 1 : 0;
}
inline unsigned long long LeafPayloadBytes(const std::vector<unsigned char>& value) {
    return value.capacity();
}

class ContainerParser {
public:
    // Registers the pre-parse statistic; reads nothing.
    explicit ContainerParser(IContainerReader* reader);
    virtual ~ContainerParser();
    ContainerParser(const ContainerParser&) = delete;
    ContainerParser& operator=(const ContainerParser&) = delete;

    // The pre-parse: finds the EBML header within the first 1024 bytes ("EBML tag not found"
    // otherwise), then reads elements until the reader stops or ends. A failure that ends the
    // loop is traced and swallowed, so the file opens with what was read. Returns false.
    bool Parse();
    // Corrects the picture geometry of version-1 fractal tracks in the element tree; run once,
    // after the pre-parse of a file that was just opened. Throws "Invalid codec data" for a
    // bitmap-header track whose codec private data is too short.
    void ApplyVersionSpecificCorrections();
    // Reads one element. id becomes the ID read (0 when none was); true when nothing is left to
    // read (parsing stopped or the end of the file), false otherwise, also after a failed read
    // that the recovery resolved.
    bool ReadElement(unsigned long long& id);
    // The generated dispatch: has the element of id, whose ID the reader has just read, read by
    // the object of the tree that receives it; skips an ID outside the table by its size.
    void ReadElementPayload(unsigned long long id, _elementState state);
    // The dispatch's skip of an element it does not read, by its size, which must fit its parent
    // and the file and be followed by an element that fits. A failure goes to the loop's recovery
    // (in a probing read it only fails the probe).
    void SkipElement(_elementState state);
    // What the tree holds of the attachments, chapters and tags (data the player never uses) is
    // bounded: once their objects take this much, the rest of them is passed over by its size.
    static constexpr unsigned long long kUnusedDataBudget = 4ULL << 20;
    // What the tree holds of the track entries (each entry and everything read inside it, whole
    // or damaged) is bounded too: once their objects take more, the file is refused. A track
    // entry costs a few hundred bytes of objects for the two or three bytes of an empty or damaged
    // one in the file, so the file's own bound would let a file of 1 MB hold 80 MiB of them; a
    // real file's tracks, even 20,000 of them, take a few MiB.
    static constexpr unsigned long long kTrackEntriesBudget = 40ULL << 20;
    unsigned long long TrackEntriesHeld() const { return m_trackEntriesHeld; }
    // Once the pre-parse has ended, a level-1 element of the file's head (SeekHead, Info, Tracks,
    // Cues, Attachments, Chapters, Tags) met among the clusters is passed over by its size, and
    // reading goes on behind it: the head read at opening stands, since the tracks and cues in
    // use come from it. Without a size that fits the file, reading goes on at its payload, whose
    // children then fail their context. Returns where reading goes on.
    unsigned long long PassOverHeadElement(unsigned long long id);

    void SetEndOfCurrentElement(unsigned long long length);
    bool HasFinishedCurrentElement();
    unsigned long long& EndOfCurrentElement() { return m_endOfCurrentElement; }

    unsigned long long CurrentPositionInFile();
    unsigned long long CurrentElementPositionInFile();
    // The current element's position minus the segment start (unsigned).
    unsigned long long CurrentElementPositionInSegment();
    unsigned long long& SegmentStartPosition() { return m_segmentStartPosition; }

    // 0 during the pre-parse, 1 once it has ended.
    unsigned char& ParserState() { return m_parserState; }
    // The pre-parse's way through the file: where it has read, and where it goes next.
    PreParsePass& PreParse() { return m_preParse; }
    // Ends the pre-parse's walk under way at where reading stands and goes on at the next Cues
    // section that the seek head lists, or stops the loop when none is left.
    void FollowNextCues();
    // A block taken out of its track's buffer, waiting for the next block element read to fill it.
    MkvInputBlock*& FillPosition() { return m_fillPosition; }

    // The reader's memory account (mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h). The parser's own
    // reads make it the current account; the pull, the seek and the demuxer open its Scope too.
    ReaderMemory& Memory() { return m_memory; }
    // The frame data held in the track buffers: the Part's account, which decides whether a block's
    // data is read at once (ReaderMemoryLimit, 700 MiB).
    unsigned long long ReaderMemoryUse() const { return m_memory.FrameBytes(); }
    unsigned long long ReaderMemoryLimit() const { return m_readerMemoryLimit; }
    // Adds delta (negative when frames leave the buffers) and returns the new use, never below 0.
    unsigned long long AdjustReaderMemoryUsed(long long delta) { return m_memory.AdjustFrameBytes(delta); }
    void SetReaderMemoryUsed(unsigned long long value) { m_memory.SetFrameBytes(value); }

    // The objects the reading holds (element objects, block objects, the storage of the
    // reader's lists and indexes, text and bytes values), all charged through the allocation
    // path of ReaderMemory. A file of many small elements (empty track entries, empty clusters)
    // would otherwise build gigabytes of objects from a few megabytes: past the bound that
    // follows the file's length, the file is refused with matroska_invalid_file_exception, at
    // the next ReadElement and at every one after it while the objects stay past it.
    unsigned long long ElementMemoryUse() const { return m_memory.ObjectBytes(); }
    unsigned long long ElementMemoryBound() const { return m_memory.Bound(); }
    // Charges bytes by hand (returns them), refusing the file at once past the bound; released
    // by ReleaseElementMemory.
    unsigned long long ChargeElementMemory(unsigned long long bytes, bool inCluster);
    void ReleaseElementMemory(unsigned long long bytes, bool inCluster);
    // Element IDs read by the loop so far: the parser's work, for the checks that it stays
    // linear in the file.
    unsigned long long ElementsRead() const { return m_memory.Elements(); }
    // The whole work of the reading: the elements read at their weight and the other work (Operations), as the
    // growth checks and the fuzz driver's work cap count it.
    unsigned long long Work() const { return m_memory.WeightedWork(); }
    // The reader's other work that depends on what the file holds (tracks reset by seeks,
    // content encodings settled, cues walked, clusters let go): with ElementsRead, what must
    // grow no faster than the file.
    unsigned long long Operations() const { return m_memory.Work(); }
    void CountOperations(unsigned long long count) { m_memory.AddWork(count); }

    // A track that now holds reading state (frames, a last time, a key frame it waits for): a
    // seek resets the tracks noted here, and only them.
    void NoteTrackState(MkvTrackEntry* entry);
    // Resets the reading state of every track noted since the last reset.
    void ResetTrackStates();

    // The places so far where the reading passed over bytes it could not take for what they should
    // be (damage recovered from, elements that may not stand where they stand): a reader that comes
    // to the end of a stream after one has lost what stood there, frames among it.
    unsigned long long DamagePassedOver() const { return m_damagePassedOver; }
    void NoteDamagePassedOver() { ++m_damagePassedOver; }

    // The clusters read without their frames, for the seeks that no cue places.
    ClusterWalk& Walk() { return m_clusterWalk; }

    IContainerReader* Reader() { return m_reader; }
    MkvEbmlRecovery* EbmlRecovery() { return &m_recovery; }
    MkvEBML* EBML() { return &m_ebml; }
    MkvSegment* Segment() { return &m_segment; }

    // Bounds the payloads of an element of id by the end of its parent on the recovery stack
    // (a leaf's payload may not reach past it).
    void LimitPayloadToParent(unsigned long long id);

    // Whether element, which its parent holds once, was read already from another place: a
    // valid file never repeats it, so the repetition (damage, or a misplaced element after a
    // resynchronisation) is passed over and the element read first stands.
    bool RepeatsReadElement(ElementBase* element) {
        return element->Position() != UNKNOWN_VALUE &&
               element->Position() != m_reader->GetCurrentElementPosition();
    }

private:
    // The loop's read of an element that may stand where it stands (its ID read from start).
    void ReadValidElement(unsigned long long id, unsigned long long start);
    // The loop's recovery from damage at start (a failed read, or an element that may not stand
    // there and whose size does not fit): from the last element on the stack, as the recovery
    // resumes; refuses instead a file whose objects passed their bound.
    void RecoverFrom(unsigned long long start);
    // Passes over, before the dispatch, an element the tree does not hold: an empty master that
    // holds nothing its parent would not hold without it (outside attachments, chapters and
    // tags), or attachments, chapters and tags past their budget (by its size, or its header only when that
    // size is unknown). Whether it did; the reader stands behind the ID otherwise.
    bool PassOverUnheld(unsigned long long id, unsigned long long start);
    // Passes over a payload whose size must fit the parent and the file and be followed by an
    // element that fits; throws the damage otherwise.
    void PassOverPayload(unsigned long long payloadStart, unsigned long long size);

    // First: everything below is charged to it, and it goes last.
    ReaderMemory m_memory{mkvReaderMemoryLimit};
    IContainerReader* m_reader;  // not owned
    MkvEbmlRecovery m_recovery;
    unsigned char m_parserState = 0;
    unsigned long long m_endOfCurrentElement = 0;
    MkvEBML m_ebml;
    MkvSegment m_segment;
    unsigned long long m_segmentStartPosition = 0;
    unsigned long long m_damagePassedOver = 0;
    MkvInputBlock* m_fillPosition = nullptr;  // not owned
    unsigned long long m_readerMemoryLimit = mkvReaderMemoryLimit;
    KYV::StatDefinition m_preParseStatistic;
    PreParsePass m_preParse;
    ReaderVector<MkvTrackEntry*> m_tracksWithState;
    ClusterWalk m_clusterWalk;
    // The objects the attachments, chapters and tags read so far took.
    unsigned long long m_unusedHeld = 0;
    // The objects the track entries read so far took.
    unsigned long long m_trackEntriesHeld = 0;
};

}  // namespace MKV
