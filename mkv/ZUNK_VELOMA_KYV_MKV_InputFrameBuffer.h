#pragma once
// A track's blocks read ahead of the frame asked for, keyed by file position (plus the index of a
// frame within a lace), so in file order; at most 200, owned. A track that is being pulled keeps
// its newest blocks when reading runs ahead of it; a track never pulled is emptied when its 201st
// block arrives, and that block is refused. The buffer counts the data bytes it holds, so the
// reader's memory account can follow every block that enters or leaves it.

#include <deque>

#include "mkv/ZUNK_VELOMA_KYV_MKV_InputBlock.h"

namespace MKV {

class MkvInputFrameBuffer {
public:
    enum class AddResult { kStored, kRefused, kDuplicate };
    // What an empty buffer allocates as it is made: the queue's map and first block of entries.
    static constexpr unsigned long long kMadeHeapBytes = 8 * sizeof(void*) + 512;

    MkvInputFrameBuffer() = default;
    virtual ~MkvInputFrameBuffer() { clear(); }
    MkvInputFrameBuffer(const MkvInputFrameBuffer&) = delete;
    MkvInputFrameBuffer& operator=(const MkvInputFrameBuffer&) = delete;

    unsigned long long size() const { return m_blocks.size(); }
    // The first block (the buffer must not be empty); marks the track as pulled.
    MkvInputBlock* front();
    // Removes the first entry (the buffer must not be empty); deleteBlock false leaves the block
    // to the caller.
    void pop_front(bool deleteBlock);
    // Deletes every block with its data.
    void clear();
    // Stores block under key, evicting the first block when full and pulled. kRefused: full and
    // never pulled, the buffer emptied itself; kDuplicate: the key is present. The block is not
    // taken unless stored.
    AddResult add(unsigned long long key, MkvInputBlock* block);
    // The data bytes of the blocks held, as they were when each was stored.
    unsigned long long DataBytes() const { return m_dataBytes; }
    bool Pulled() const { return m_pulled; }
    // Clears the key-frame flag of the blocks under the keys [first, end).
    void ClearKeyFrames(unsigned long long first, unsigned long long end);
    // While a deferred block is re-read its frames all enter, past the capacity: evicting the
    // first block would drop the lace's own first frames.
    void AllowOverfill(bool allow) { m_overfill = allow; }
    // The track's reading failed: the buffer empties and refuses every block until it is
    // cleared again (a seek clears it).
    void EndByFailure() {
        clear();
        m_failed = true;
    }
    bool EndedByFailure() const { return m_failed; }

private:
    struct Entry {
        unsigned long long key;
        MkvInputBlock* block;
        unsigned long long bytes;  // its data when stored
    };
    // The first entry whose key is not below key.
    std::deque<Entry>::iterator LowerBound(unsigned long long key);
    // Removes the first entry, deleting its block or not.
    void RemoveFirst(bool deleteBlock);

    bool m_pulled = false;  // set when the track is first pulled
    bool m_overfill = false;
    bool m_failed = false;
    unsigned long long m_capacity = 200;
    // Sorted by key, the keys unique. Blocks arrive in file order almost always, so an entry is
    // appended at the back and leaves at the front, without an allocation per block.
    std::deque<Entry> m_blocks;
    unsigned long long m_dataBytes = 0;
};

}  // namespace MKV
