// The common parts of the element reads and the hooks of single element classes.

#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"

#include <algorithm>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"

namespace MKV {

namespace detail {

void ThrowLengthTooLong(const wchar_t* name, unsigned long long length) {
    KYV::string text;
    text.format(L"Element %s: ElementLength too large (%llu)", name, length);
    KYV::throw_traced(
        KYV::matroska_element_element_length_too_long(text.c_str(), L"Unknown file", __LINE__, "Read"));
}

unsigned long long RecoverAfterFailure(ContainerParser* parser, unsigned long long id,
                                       unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    reader->SetCurrentPosition(position, false);
    if (!parser->EbmlRecovery()->RecoverFromReadError(parser, id))
        KYV::throw_traced(
            KYV::matroska_element_read_exception(L"Read error element", L"Unknown file", __LINE__, "Read"));
    parser->NoteDamagePassedOver();
    return reader->GetCurrentPosition();
}

void FileLevel1Location(ContainerParser* parser, unsigned long long id, unsigned long long payloadStart) {
    // Without a Segment header the first level-1 element is taken to begin the segment.
    if (parser->SegmentStartPosition() == 0) parser->SegmentStartPosition() = payloadStart - 5;
    parser->Segment()->SeekHeader()->AddLocation(id, parser->CurrentElementPositionInSegment());
}

unsigned long long SkipPayload(IContainerReader* reader, ElementBase& frame, bool master) {
    frame.Position() = reader->GetCurrentElementPosition();
    unsigned long long size = 0;
    unsigned long long payloadStart = reader->ReadContainer(size);
    frame.ElementDataPosition() = payloadStart;
    frame.ElementLength() = size;
    if (size == UNKNOWN_VALUE) {
        if (master) return payloadStart;  // a master of unknown size ends where its parent does
        KYV_THROW(KYV::matroska_invalid_data_exception, L"A value of unknown size");
    }
    // A leaf must lie in the file to be read at all; a master may run past the end of a cut file
    // but never past its parent.
    unsigned long long end =
        master ? reader->GetPayloadLimit() : std::min(reader->GetEOFPosition(), reader->GetPayloadLimit());
    if (end != UNKNOWN_VALUE && (payloadStart > end || size > end - payloadStart))
        KYV_THROW(KYV::matroska_invalid_data_exception, L"Element reaches past its end");
    if (master) return payloadStart;
    reader->SetCurrentPosition(payloadStart + size, false);
    return payloadStart + size;
}

}  // namespace detail

namespace {

MkvTrackEntry* EntryBeingRead(ContainerParser* parser) { return parser->Segment()->Tracks()->TrackEntry(); }

}  // namespace

void HookSeekLocation(ContainerParser* parser) {
    MkvSeekHeader* seekHead = parser->Segment()->SeekHeader();
    MkvSeekPoint* point = seekHead->SeekPoint();
    seekHead->AddLocation(point->SeekID()->Value(), point->SeekPosition()->Value(), true);
}

void HookDisplayWidth(ContainerParser* parser) {
    MkvTrackVideo* video = EntryBeingRead(parser)->TrackVideo();
    if (video->VideoDisplayWidth()->Value() == UNKNOWN_VALUE && video->VideoDisplayUnit()->Value() == 0)
        video->VideoDisplayWidth()->Value() = video->VideoPixelWidth()->Value();
}

void HookDisplayHeight(ContainerParser* parser) {
    MkvTrackVideo* video = EntryBeingRead(parser)->TrackVideo();
    if (video->VideoDisplayHeight()->Value() == UNKNOWN_VALUE && video->VideoDisplayUnit()->Value() == 0)
        video->VideoDisplayHeight()->Value() = video->VideoPixelHeight()->Value();
}

void HookOutputFrequency(ContainerParser* parser) {
    MkvTrackAudio* audio = EntryBeingRead(parser)->TrackAudio();
    audio->AudioOutputSamplingFreq()->Value() = audio->AudioSamplingFreq()->Value();
}

void HookTrackNumber(ContainerParser* parser) {
    MkvTracks* tracks = parser->Segment()->Tracks();
    tracks->NoteTrackNumber(tracks->TrackEntryCount() - 1);
}

std::vector<unsigned char> ReadHeldBytes(IContainerReader* reader, ElementBase& element) {
    std::vector<unsigned char> value;
    if (element.Position() == UNKNOWN_VALUE || element.ElementLength() == 0) return value;
    // Where reading stands, put back whatever happens.
    struct Detour {
        IContainerReader* reader;
        unsigned long long position = reader->GetCurrentPosition();
        unsigned long long limit = reader->GetPayloadLimit();
        ~Detour() {
            reader->SetPayloadLimit(limit);
            reader->SetBufferedByteStreamPosition(position);
            try {
                reader->SetDirectReads(false);
            } catch (...) {
                // No stream to switch: the read failed for that already.
            }
        }
    } detour{reader};
    reader->SetDirectReads(true);
    reader->SetPayloadLimit(UNKNOWN_VALUE);
    reader->SetCurrentPosition(element.ElementDataPosition(), false);
    reader->ReadBinary(value, element.ElementLength());
    return value;
}

// Settled once, when the entry's encodings are asked for: a settling at every element read
// would cost the square of their number.
void HookContentEncoding(ContainerParser* parser) { EntryBeingRead(parser)->ContentEncodingsChanged(); }

}  // namespace MKV
