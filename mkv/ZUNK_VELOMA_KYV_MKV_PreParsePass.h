#pragma once
// The pre-parse's way through a file. It reads the head up to the first cluster, then each Cues
// section the seek head lists, from there up to the next cluster: a few walks over the file. A
// place the file names is looked at before the pass goes there (a Cues element must start
// there), each place once, and no part of the file is read twice in one pass: a walk that comes
// to what an earlier walk read ends there, as at a cluster. So the pass reads each element of the
// file at most once, whatever the seek head lists.

#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

namespace MKV {

class ContainerParser;

class PreParsePass {
public:
    // The first walk starts at position (the EBML header).
    void Start(unsigned long long position);
    // Whether an element at position lies in what the pass read before (in an earlier walk, or
    // before a resynchronisation of this one).
    bool AlreadyRead(unsigned long long position) const;
    // The loop reads the element at start: a place apart from where reading stood (the recovery
    // resumed there) begins a new stretch of what was read.
    void ReadingAt(unsigned long long start);
    // The element just read ended at end (a master: its header).
    void ReadUpTo(unsigned long long end) {
        if (end > m_stretchEnd) m_stretchEnd = end;
    }
    // Ends the walk under way at end (where reading stands) and finds the next Cues section the
    // seek head lists that holds one and lies outside what the pass read: its file position, where
    // the next walk starts, or UNKNOWN_VALUE when none is left and the pass ends. Each place looked
    // at counts as the parser's work.
    unsigned long long Next(ContainerParser* parser, unsigned long long end);

private:
    void AddRead(unsigned long long start, unsigned long long end);

    // What the pass read before the stretch under way: file ranges [start, end), apart and in
    // order. A stretch is read element after element without a gap.
    ReaderMap<unsigned long long, unsigned long long> m_read;
    unsigned long long m_stretchStart = 0;
    unsigned long long m_stretchEnd = 0;
};

}  // namespace MKV
