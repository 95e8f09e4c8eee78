#pragma once
// Constants and enumerations shared by the whole Matroska library.

namespace MKV {

// Marks an unset position, an element without a default and the end of every generated list;
// written as an 8-byte EBML size it is the unknown-size pattern 01 FF FF FF FF FF FF FF.
constexpr unsigned long long UNKNOWN_VALUE = 0x1FFFFFFFFFFFFFFULL;
// Asks a level-1 master to patch its Seek entry with its own written position.
constexpr unsigned long long DETERMINE_VALUE = 0;
constexpr unsigned long long MAX_SIZE = 8;
// The two global elements that the element model leaves out: a Void pads, a CRC-32 checks its
// parent. Both may stand anywhere, and the reader passes over them.
constexpr unsigned long long kVoidId = 0xEC;
constexpr unsigned long long kCrc32Id = 0xBF;

// The debug prints of element reads and writes are off in the whole library.
constexpr bool printXml = false;

// The state of an element read. The reads tell only the probing state from the others.
enum _elementState : unsigned long long {
    kElementStateBlockField = 0,  // a block-header field read by the block reader
    kElementStateNormal = 1,
    kElementStateFailed = 3,  // the top entry of the recovery stack after a failed read
    kElementStateProbe = 4,   // a probing read of the recovery, undone afterwards
};

// Nesting level of an element: 0 for EBML and Segment, one more per step down, to 6.
enum _MkvEbmlElementLevel : unsigned char {
    kLevel0 = 0,
    kLevel1 = 1,
    kLevel2 = 2,
    kLevel3 = 3,
    kLevel4 = 4,
    kLevel5 = 5,
    kLevel6 = 6,
    kLevelUnknown = 100,  // an ID outside the element table
};

// Lacing of a block.
enum _FrameLacing : unsigned char {
    kLacingNone = 0,
    kLacingEbml = 1,
    kLacingXiph = 2,
    kLacingFixedSize = 3,
};

// The value type of an element class.
enum class ElementType : unsigned char {
    Master,
    UInt,
    Int,
    Float,
    Text,
    Bytes,
    Date,
    Block,
    Int16,  // block-header fields
    VInt,
    UInt8,
    Flag,
    Lacing,
};

}  // namespace MKV
