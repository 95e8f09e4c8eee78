#pragma once
// What the element sizes and writes need of the multiplexer that drives them: its primitive
// writer and the file position where the segment's payload starts. The multiplexer derives from
// this class, so every element write takes the multiplexer itself.

namespace MKV {

class ContainerWriter;

class ElementWriteContext {
public:
    virtual ContainerWriter* Writer() = 0;
    // Seek-head and cue positions count from here.
    virtual unsigned long long& SegmentStartPosition() = 0;

protected:
    ~ElementWriteContext() = default;
};

}  // namespace MKV
