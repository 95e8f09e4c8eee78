/*
 * Records which file ranges a pass has read and picks the Cues section where the next walk starts.
 * Start clears the record; ReadUpTo then extends the stretch under way, which moves into m_read
 * once ReadingAt sees a jump or Next ends the walk. AlreadyRead consults only m_read, so the
 * stretch under way does not count as read.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_PreParsePass.h"

#include <algorithm>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

void PreParsePass::Start(unsigned long long position) {
    m_read.clear();
    m_stretchStart = position;
    m_stretchEnd = position;
}

void PreParsePass::ReadingAt(unsigned long long start) {
    if (start == m_stretchEnd) return;
    AddRead(m_stretchStart, m_stretchEnd);
    m_stretchStart = start;
    m_stretchEnd = start;
}

bool PreParsePass::AlreadyRead(unsigned long long position) const {
    // The ranges are apart, so only the last one starting at or before position can hold it: with
    // 10 to 50 recorded, 49 is read and 50 is not.
    auto after = m_read.upper_bound(position);
    if (after == m_read.begin()) return false;
    return position < std::prev(after)->second;
}

void PreParsePass::AddRead(unsigned long long start, unsigned long long end) {
    if (end <= start) return;
    // Merged with the ranges it touches, so that the ranges stay apart and one lookup decides.
    auto at = m_read.upper_bound(start);
    // A range that ends exactly at start is joined too: 10 to 50 and 50 to 80 become 10 to 80.
    if (at != m_read.begin() && std::prev(at)->second >= start) {
        --at;
        start = at->first;
        end = std::max(end, at->second);
        at = m_read.erase(at);
    }
    while (at != m_read.end() && at->first <= end) {
        end = std::max(end, at->second);
        at = m_read.erase(at);
    }
    m_read.emplace(start, end);
}

unsigned long long PreParsePass::Next(ContainerParser* parser, unsigned long long end) {
    AddRead(m_stretchStart, std::max(m_stretchEnd, end));
    // Leaves an empty stretch, which AddRead ignores if nothing more is found.
    m_stretchStart = UNKNOWN_VALUE;
    m_stretchEnd = UNKNOWN_VALUE;
    MkvSeekHeader* seekHead = parser->Segment()->SeekHeader();
    IContainerReader* reader = parser->Reader();
    const unsigned long long segmentStart = parser->SegmentStartPosition();
    for (unsigned long long cues = seekHead->ProcessNextCuesSection(); cues != UNKNOWN_VALUE;
         cues = seekHead->ProcessNextCuesSection()) {
        parser->CountOperations(1);
        // The offset comes from the file, and adding a huge one to segmentStart would wrap round
        // to a wrong place.
        if (cues > UNKNOWN_VALUE - segmentStart) continue;
        const unsigned long long position = segmentStart + cues;
        if (AlreadyRead(position) || reader->PeekID(position) != MkvCues::m_id) continue;
        m_stretchStart = position;
        m_stretchEnd = position;
        return position;
    }
    return UNKNOWN_VALUE;
}

}  // namespace MKV
