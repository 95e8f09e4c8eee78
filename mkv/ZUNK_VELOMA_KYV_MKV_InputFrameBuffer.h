#pragma once
// A track's blocks read ahead of the frame asked for, keyed by file position, so in file order;
// at most 200, owned. A track that is being pulled keeps its newest blocks when reading runs ahead
// of it; a track never pulled is emptied when its 201st block arrives, and that block is refused.
// A fixed-size lace is one block, which enters whole. The buffer counts the data bytes it holds,
// so the reader's memory account can follow every block that enters or leaves it; its entries
// pass the account too, and an empty buffer holds no memory.

#include "mkv/ZUNK_VELOMA_KYV_MKV_InputBlock.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

namespace MKV {

class MkvInputFrameBuffer {
public:
    enum class AddResult { kStored, kRefused, kDuplicate };

    MkvInputFrameBuffer() = default;
    virtual ~MkvInputFrameBuffer() { clear(); }
    MkvInputFrameBuffer(const MkvInputFrameBuffer&) = delete;
    MkvInputFrameBuffer& operator=(const MkvInputFrameBuffer&) = delete;

    unsigned long long size() const { return m_entries.size() - m_first; }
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
    using Entries = ReaderVector<Entry>;
    // The first entry in use whose key is not below key.
    Entries::iterator LowerBound(unsigned long long key);
    // Removes the first entry, deleting its block or not.
    void RemoveFirst(bool deleteBlock);

    bool m_pulled = false;  // set when the track is first pulled
    bool m_failed = false;
    unsigned long long m_capacity = 200;
    // Sorted by key, the keys unique; the entries in use start at m_first. Blocks arrive in file
    // order almost always, so an entry is appended at the back and leaves at the front; the
    // storage is made with the first block and compacted as the front moves on.
    Entries m_entries;
    size_t m_first = 0;
    unsigned long long m_dataBytes = 0;
};

}  // namespace MKV
