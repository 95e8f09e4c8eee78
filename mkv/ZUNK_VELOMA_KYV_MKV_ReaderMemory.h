#pragma once
// The reader's memory account and the one allocation path of the reader's objects.
//
// While a file is read, everything the parser makes passes one path: the element objects of the
// tree (ElementBase's operator new), the block objects of the track buffers, and the storage of
// every container the reader keeps (element queues, the cluster list, the cue list, the
// location indexes, the visited Cues, the track number index, the track buffers' entries), whose
// allocator is ReaderAllocator. An allocation is charged to the account of the reading under way
// on its thread (ReaderMemory::Scope, which the parser, the pull, the seek and the demuxer open)
// and remembers that account in a small header, so it is released to the same account wherever
// it is freed. A value that lives in a standard string or byte vector (a text or bytes leaf, a
// track's header-stripping bytes) is charged through a ReaderCharge beside it, which gives its
// bytes back when it goes. Frame data, which the reader hands to its receivers, is counted apart
// (FrameBytes) by the track buffers that hold it.
//
// The bound follows the file: 56 MiB plus 30 bytes for each byte of the file, never more than
// the 700 MiB account. Objects beyond it make the parser refuse the file; frame data is bounded by
// the file itself (each frame held is bytes of the file) and by the deferral rule of the block
// reader.

#include <cstddef>
#include <deque>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

namespace MKV {

class ReaderMemory {
public:
    // What the bound allows for any file, and per byte of the file.
    static constexpr unsigned long long kBoundBase = 56ULL << 20;
    static constexpr unsigned long long kBoundPerFileByte = 30;
    // The part of an allocation that records its account.
    static constexpr size_t kHeaderBytes = 16;

    // bound: the most the objects may take while the file's length is unknown.
    explicit ReaderMemory(unsigned long long bound);
    ReaderMemory(const ReaderMemory&) = delete;
    ReaderMemory& operator=(const ReaderMemory&) = delete;

    // The bound for a file of that length (UNKNOWN_VALUE: not known): never above the bound given
    // at construction.
    void SetFileLength(unsigned long long length);
    unsigned long long Bound() const { return m_bound; }

    // The objects: what the allocation path and the charges hold now.
    unsigned long long ObjectBytes() const { return m_objects; }
    bool ObjectsOverBound() const { return m_objects > m_bound; }
    void ChargeObjects(unsigned long long bytes);
    void ReleaseObjects(unsigned long long bytes);
    // The most the objects and the frame data held together at any time.
    unsigned long long PeakBytes() const { return m_peak; }

    // What one element read weighs in the work it is counted in: the parser's loop reading an ID
    // and a size, settling the element (its object, its checks, its place in the tree) and walking
    // on. Measured at 530-720 ns of processor time under Wine on a quiet machine for the elements
    // of the element-only shapes of bench/app/shapes/open_shapes_table.py (empty Cues, empty
    // Clusters, Tags, Chapters, seek heads), bytes read besides: at the 7.5 ns a unit is held to,
    // about this many units.
    static constexpr unsigned long long kElementReadUnits = 96;
    // What a frame handed to a receiver weighs (MkvInputBlock::TakeFrame): a block's frame (or a
    // lace's last, which ends its block) leaves the track buffer, updates the track's statistics
    // and its accounts, measured at about 8 us a frame under Wine on a quiet machine with the
    // receiver's own work (the one_frame_clusters and misplaced_in_clusters shapes) beside the
    // block's own element read; a frame of a fixed-size lace before its last is copied out of the
    // block (into a buffer its receiver handed back when there is one), measured at 1.0 to 1.4 us
    // a frame with the receiver's own work (laced_tracks through mkvdump --summary) and 1.0 to
    // 1.1 us without it (bench/mkv BM_MkvFrameDelivery, a receiver that frees its frames) on a
    // machine loaded 15 to 30 on 8 cores, where a quiet one takes about two thirds: about 128
    // units. It may weigh no more: each such frame may be a byte of the file, and a file may take
    // 256 units a byte, of which a valid lace of one-byte frames must leave half.
    static constexpr unsigned long long kBlockFrameUnits = 768;
    static constexpr unsigned long long kLacedFrameUnits = 128;
    // A track's stripped header is copied in front of each of its frames as it is handed out: work
    // that follows the frames times the header's length, not the file, so its bytes are charged on
    // top of the frame's weight, one unit for each kStrippedBytesPerUnit started. A copy moves
    // 10 GB a second and more, 64 bytes in less than the 7.5 ns of a unit; without the charge, a
    // few MB of one-byte frames behind a header of 1 MB would copy for minutes within the
    // allowance of their file.
    static constexpr unsigned long long kStrippedBytesPerUnit = 64;
    // A track's record handed to a caller (the demuxer's GetTrackDescription): its texts, bytes
    // and lists copied out, measured at 0.5 to 0.7 us under Wine (a file of thousands of tracks,
    // each asked for); and the start of a seek's reading (MkvCues::StartReadingAt: the tracks
    // that took frames in reset, the reader moved to its cluster), 0.6 to 0.9 us. Neither reads
    // an element, and a caller may ask for each once a track: without a weight of their own a
    // file of many tracks cost twice the time a unit is held to.
    static constexpr unsigned long long kTrackDescriptionUnits = 96;
    // Read bare (mkvdump --repeat-for), a seek's start alone took 0.9 to 1.0 us on a machine
    // loaded 9 to 10 on 8 cores, past the 0.96 us a weight of 128 pays at 7.5 ns a unit.
    static constexpr unsigned long long kSeekStartUnits = 160;
    // A pull that finds its track's end (MkvTrackEntry::GetNextSample) hands out no frame, so no
    // frame's weight pays for the pull's own work (its watch, the statistics it publishes, the
    // reader's look past the last element): 0.4 to 0.5 us measured on a machine loaded 9 to 10
    // (a file of thousands of tracks, each pulled once more at its end). A track ends once a
    // seek, or is asked again by a caller that has not seen its end.
    static constexpr unsigned long long kTrackEndUnits = 64;
    // A pass of the cluster reader for a pull (MkvClusters::GetNextSample) publishes the reader's
    // memory as a statistic, through a variant, besides its element reads. A pull after a seek
    // that finds no frame of its track makes two passes (one reads the block it files for another
    // track, one finds the end) and paid for them nothing: 0.24 us a pull (0.04 to 0.45 in three
    // bare runs of bench/mkv BM_MkvSeekAndPull, each track of many sought and pulled, against the
    // same without the statistic, on a machine loaded 10 to 15), at 6.4 to 6.7 ns a unit in all.
    static constexpr unsigned long long kClusterPassUnits = 24;
    // A block filed in its track's buffer that a seek throws away (ContainerParser::
    // ResetTrackStates) is never handed out, so the frame's weight never pays for its filing: a
    // block's element read and filing took 0.9 to 1.0 us, 0.2 to 0.3 us past its element's
    // weight, and its freeing 0.13 us, on a machine loaded 10 to 15 on 8 cores (a file of
    // thousands of tracks, each sought in turn, files the closing cluster's block again for each).
    static constexpr unsigned long long kBlockDiscardUnits = 64;
    // A track entry's reading makes the entry's object and its children's (about 1.4 kB a track
    // with an audio part: the generated model holds the children a track usually has, each with
    // its default, and makes the rarely held ones when the file holds one) on top of its
    // elements' reads: a file of thousands of entries, each with eight children, cost 6.8 to
    // 7.3 us an entry on a machine loaded 3 to 5 on 8 cores, 7.1 to 7.6 ns for each unit its
    // elements weigh; with this weight at the entry's own element, 5.5 to 6 ns. Since the rarely
    // held children are made on first use an entry costs 0.7 to 1.0 us less (files of 6,239 and
    // 12,000 entries, each read whole, loaded 8 to 12), and the whole reading of such a file
    // 5.7 to 6.3 ns a unit: the weight stays, as that is where it was meant to put them.
    static constexpr unsigned long long kTrackEntryUnits = 256;

    // The element IDs the parser's loop read.
    unsigned long long Elements() const { return m_elements; }
    // The elements read at their weight and the other work: what the reading charges.
    unsigned long long WeightedWork() const { return m_elements * kElementReadUnits + m_work; }
    void AddElement() {
        ++m_elements;
        Watch();
    }
    // The reading's work that depends on what the file holds, beside the element reads (tracks
    // reset by seeks, content encodings settled, cues walked, clusters let go, track entries
    // walked, places in the file looked at before they are followed): what must grow no faster
    // than the file. Counted where the work is done; CountWork adds to the current account's,
    // when there is one.
    unsigned long long Work() const { return m_work; }
    void AddWork(unsigned long long count) {
        m_work += count;
        Watch();
    }
    static void CountWork(unsigned long long count) {
        if (ReaderMemory* account = Current()) account->AddWork(count);
    }
    // Someone who watches the work of every reading as it is done (the fuzz driver's work cap):
    // told the elements read (at their weight) and the other work done since it was last told, once they reach
    // kWatchStep. Process-wide; null (the default) watches nothing.
    using WorkWatch = void (*)(unsigned long long done);
    static constexpr unsigned long long kWatchStep = 4096;
    static void SetWorkWatch(WorkWatch watch);
    // The work done since the watch was last told (less than kWatchStep).
    unsigned long long UntoldWork() const { return WeightedWork() - m_watched; }

    // The frame data held in the track buffers (never below 0).
    unsigned long long FrameBytes() const { return m_frames; }
    unsigned long long AdjustFrameBytes(long long delta);
    void SetFrameBytes(unsigned long long bytes);

    // The account of the reading under way on this thread; null outside any.
    static ReaderMemory* Current();
    // Makes an account the current one for its life (nested scopes restore the one before).
    class Scope {
    public:
        explicit Scope(ReaderMemory* memory);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReaderMemory* m_previous;
    };

    // The allocation path: size bytes charged to the current account (none outside a reading),
    // released to the same account by Free. Throws std::bad_alloc when the heap has no room.
    static void* Allocate(size_t size);
    static void Free(void* memory) noexcept;
    // The same over memory of kHeaderBytes + size bytes that the caller took from elsewhere (a
    // cache of its own): Attach charges it and returns the object's memory; Detach releases it
    // and returns the memory to give back.
    static void* Attach(void* raw, size_t size) noexcept;
    static void* Detach(void* memory) noexcept;
    // What the allocation at memory (made by this path) costs its account; 0 for none.
    static unsigned long long ChargeOf(const void* memory) noexcept;

private:
    void NotePeak();
    void Watch() {
        if (WeightedWork() - m_watched >= kWatchStep) TellWatch();
    }
    void TellWatch();

    unsigned long long m_limit;
    unsigned long long m_bound;
    unsigned long long m_objects = 0;
    unsigned long long m_frames = 0;
    unsigned long long m_peak = 0;
    unsigned long long m_work = 0;
    unsigned long long m_elements = 0;
    unsigned long long m_watched = 0;  // weighted work the watch was told of
};

// The allocator of the reader's containers: every block of their storage passes the account.
template <typename T>
class ReaderAllocator {
public:
    using value_type = T;
    ReaderAllocator() noexcept = default;
    template <typename U>
    ReaderAllocator(const ReaderAllocator<U>&) noexcept {}
    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ReaderMemory::Allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t) noexcept { ReaderMemory::Free(memory); }
    template <typename U>
    bool operator==(const ReaderAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using ReaderVector = std::vector<T, ReaderAllocator<T>>;
template <typename T>
using ReaderDeque = std::deque<T, ReaderAllocator<T>>;
template <typename T>
using ReaderSet = std::set<T, std::less<T>, ReaderAllocator<T>>;
template <typename K, typename V>
using ReaderMap = std::map<K, V, std::less<K>, ReaderAllocator<std::pair<const K, V>>>;
template <typename K, typename V>
using ReaderHashMap =
    std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, ReaderAllocator<std::pair<const K, V>>>;

// The heap of a value held in a standard container beside the reader's objects: Set charges the
// current account with its bytes (after giving back what it charged before, to the account it
// charged), and the charge goes back when the holder goes.
class ReaderCharge {
public:
    ReaderCharge() = default;
    ~ReaderCharge() { Set(0); }
    ReaderCharge(const ReaderCharge&) = delete;
    ReaderCharge& operator=(const ReaderCharge&) = delete;

    void Set(unsigned long long bytes);
    unsigned long long Bytes() const { return m_bytes; }

private:
    ReaderMemory* m_account = nullptr;
    unsigned long long m_bytes = 0;
};

}  // namespace MKV
