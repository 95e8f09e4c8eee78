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

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_EbmlRecovery.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"
#include "statistics/CoreStatistics.h"

namespace MKV {

class MkvInputBlock;

// Frame data that the track buffers may hold before blocks are kept as positions only (700 MiB);
// also the most that the element objects of one file may take.
constexpr unsigned long long mkvReaderMemoryLimit = 0x2BC00000;

// What the standard library allocates for an element queue besides its entries' objects: the
// queue made with its first entry (its frame, one block of slots and the block map), and the
// slot of each entry. Estimates of the allocations, not their exact sizes.
constexpr unsigned long long kElementQueueBytes = 640;
constexpr unsigned long long kElementSlotBytes = sizeof(void*);
// A node of an ordered map or set with its allocation overhead (cluster map, location index).
constexpr unsigned long long kElementNodeBytes = 64;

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
    // The dispatch's skip of an element it does not read. A failure starts the recovery (in a
    // probing read it only fails the probe).
    void SkipElement(_elementState state);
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
    // Whether the pre-parse has not been sent to this Cues position in the file before; records
    // it. Each seek head read keeps its own visited marks, so a seek head that lists a Cues
    // position at or before itself would otherwise send the pass back to it for ever.
    bool FirstVisitOfCues(unsigned long long position) { return m_cuesVisited.insert(position).second; }
    // A block taken out of its track's buffer, waiting for the next block element read to fill it.
    MkvInputBlock*& FillPosition() { return m_fillPosition; }
    unsigned long long ReaderMemoryUse() const { return m_readerMemoryUse; }
    unsigned long long ReaderMemoryLimit() const { return m_readerMemoryLimit; }
    // Adds delta (negative when frames leave the buffers) and returns the new use, never below 0.
    unsigned long long AdjustReaderMemoryUsed(long long delta);
    void SetReaderMemoryUsed(unsigned long long value) { m_readerMemoryUse = value; }

    // The element objects of the tree count against the same limit as the frame data: a file
    // of many small elements (empty track entries, empty clusters) would otherwise build
    // gigabytes of objects from a few megabytes. The head's objects stay for the parser's life;
    // those of the cluster list (clusters and what their reads add) leave with the list.
    // ChargeElementMemory adds bytes and returns them; beyond the limit the file is refused with
    // matroska_invalid_file_exception, and every later ReadElement refuses it again while the
    // objects stay over the limit.
    unsigned long long ChargeElementMemory(unsigned long long bytes, bool inCluster);
    // A new entry of a queue: its object, its slot and, for the first entry, the queue.
    unsigned long long ChargeQueueEntry(unsigned long long objectBytes, bool firstEntry, bool inCluster) {
        return ChargeElementMemory(objectBytes + kElementSlotBytes + (firstEntry ? kElementQueueBytes : 0),
                                   inCluster);
    }
    // A text or bytes leaf whose value went from before to after bytes of the heap: the growth is
    // charged (and returned), so the values of many leaves held at once count as their objects
    // do. One value is taken before it is charged; its size is bounded by its parent and the file.
    unsigned long long ChargeLeafPayload(unsigned long long before, unsigned long long after,
                                         bool inCluster) {
        return after > before ? ChargeElementMemory(after - before, inCluster) : 0;
    }
    // Objects freed: entries of a block group released by the next one, say.
    void ReleaseElementMemory(unsigned long long bytes, bool inCluster);
    // The cluster list was emptied.
    void ReleaseClusterElementMemory();
    unsigned long long ElementMemoryUse() const { return m_headElementBytes + m_clusterElementBytes; }
    // Element IDs read by the loop so far: the parser's work, for the checks that it stays
    // linear in the file.
    unsigned long long ElementsRead() const { return m_elementsRead; }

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
    IContainerReader* m_reader;  // not owned
    MkvEbmlRecovery m_recovery;
    unsigned char m_parserState = 0;
    unsigned long long m_endOfCurrentElement = 0;
    MkvEBML m_ebml;
    MkvSegment m_segment;
    unsigned long long m_segmentStartPosition = 0;
    MkvInputBlock* m_fillPosition = nullptr;  // not owned
    unsigned long long m_readerMemoryLimit = mkvReaderMemoryLimit;
    unsigned long long m_readerMemoryUse = 0;
    unsigned long long m_headElementBytes = 0;
    unsigned long long m_clusterElementBytes = 0;
    bool m_elementMemoryExceeded = false;
    unsigned long long m_elementsRead = 0;
    KYV::StatDefinition m_preParseStatistic;
    std::set<unsigned long long> m_cuesVisited;  // file positions
};

}  // namespace MKV
