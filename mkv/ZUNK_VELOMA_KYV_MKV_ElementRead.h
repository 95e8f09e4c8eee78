#pragma once
// How an element class reads itself: the common read of a leaf, of a master and of a field of a
// block's header under the recovery stack, with its failure path, and the probing read with
// which the recovery tests a candidate. The generated Read of each class calls one of these.
//
// A normal read announces the element on the recovery stack, reads it (a master only its
// header), runs the class's range check and hook, records the element's end on the stack and,
// for a numeric leaf, refuses a payload longer than its type allows. Any failure sends the reader
// back to the element, gives a numeric or text leaf its default and asks the recovery to resume
// at the next element; what the recovery cannot resolve leaves the read.
//
// A probing read only checks that the element parses: it reads into nothing of the tree, sets no
// segment start, files no location and runs no hook, so a rejected candidate leaves no trace. A
// failure makes the recovery reject the candidate.

#include <string>
#include <type_traits>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_EbmlRecovery.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

// The steps a master's read takes after its header.
enum class MasterReadForm {
    kPlain,
    kVerify,   // the recovery's verification step
    kSegment,  // verification, and the payload start becomes the segment start
    kLevel1,   // verification, the segment start when still unknown, and its location in the seek head
};

using ReadHook = void (*)(ContainerParser* parser);

// The hooks, run by a normal read after the value (or a master's header) is read. Each works on
// the element being read, reached along the parser's tree.
void HookSeekLocation(ContainerParser* parser);     // files the Seek entry in the seek head
void HookDisplayWidth(ContainerParser* parser);     // display width from pixel width
void HookDisplayHeight(ContainerParser* parser);    // display height from pixel height
void HookOutputFrequency(ContainerParser* parser);  // output sampling frequency from sampling frequency
void HookContentEncoding(ContainerParser* parser);  // the track's header stripping or refusal
void HookReferenceBlock(ContainerParser* parser);   // the block group's frames are no key frames

namespace detail {

[[noreturn]] void ThrowLengthTooLong(const wchar_t* name, unsigned long long length);
// The failure path of a normal read once the value has its default: back to the element, then
// the recovery; returns where the recovery left the reader.
unsigned long long RecoverAfterFailure(ContainerParser* parser, unsigned long long id,
                                       unsigned long long position);
// A level-1 master's bookkeeping: the segment start when still 0, its location in the seek head.
void FileLevel1Location(ContainerParser* parser, unsigned long long id, unsigned long long payloadStart);
// Reads a size and passes over the payload once it fits the file and the payload limit (a master:
// checked against the limit only, and not passed over); fills frame.
unsigned long long SkipPayload(IContainerReader* reader, ElementBase& frame, bool master);

template <typename Element>
using ValueOf = std::remove_reference_t<decltype(std::declval<Element&>().Value())>;

template <typename Element>
constexpr bool kIsMaster = !requires(Element & element) {
    element.Value();
};

}  // namespace detail

// The probing read of Element at the reader's position (just behind its ID).
template <typename Element>
unsigned long long ProbeRead(ContainerParser* parser) {
    IContainerReader* reader = parser->Reader();
    MkvEbmlRecovery* recovery = parser->EbmlRecovery();
    const unsigned long long position = reader->GetCurrentElementPosition();
    unsigned long long result = position;
    ElementBase frame;
    try {
        if constexpr (detail::kIsMaster<Element>) {
            recovery->AddElement(Element::m_id, position, kElementStateNormal, UNKNOWN_VALUE);
            result = detail::SkipPayload(reader, frame, true);
            recovery->UpdateElement(Element::m_id, position, kElementStateNormal,
                                    frame.NextElementPosition());
        } else {
            using Value = detail::ValueOf<Element>;
            recovery->AddElement(Element::m_id, position, kElementStateNormal, 0);
            if constexpr (std::is_arithmetic_v<Value>) {
                Value value{};
                result = Read(reader, value, Element::m_level, Element::m_name, frame.Position(),
                              frame.ElementDataPosition(), frame.ElementLength(), printXml);
                recovery->UpdateElement(Element::m_id, position, kElementStateNormal,
                                        frame.NextElementPosition());
                if (frame.ElementLength() > GetMaxElementSize(Element::m_id, value))
                    detail::ThrowLengthTooLong(Element::m_name, frame.ElementLength());
            } else {
                result = detail::SkipPayload(reader, frame, false);
                recovery->UpdateElement(Element::m_id, position, kElementStateNormal,
                                        frame.NextElementPosition());
            }
        }
    } catch (...) {
        recovery->ProbeFailed();
        return detail::kIsMaster<Element> ? reader->GetCurrentPosition() : result;
    }
    return result;
}

// A block element's probe checks its header too: the fields lie inside the block and name a
// track of the file.
template <>
unsigned long long ProbeRead<MkvSimpleBlock>(ContainerParser* parser);
template <>
unsigned long long ProbeRead<MkvBlock>(ContainerParser* parser);
template <>
unsigned long long ProbeRead<MkvEncryptedBlock>(ContainerParser* parser);

// The read of a leaf: an unsigned, signed, float, date, text or bytes element.
template <typename Element>
unsigned long long ReadLeaf(Element* element, ContainerParser* parser, _elementState state,
                            ReadHook hook = nullptr) {
    if (state == kElementStateProbe) return ProbeRead<Element>(parser);
    using Value = detail::ValueOf<Element>;
    IContainerReader* reader = parser->Reader();
    MkvEbmlRecovery* recovery = parser->EbmlRecovery();
    const unsigned long long position = reader->GetCurrentElementPosition();
    try {
        recovery->AddElement(Element::m_id, position, kElementStateNormal, 0);
        unsigned long long result =
            Read(reader, element->Value(), Element::m_level, Element::m_name, element->Position(),
                 element->ElementDataPosition(), element->ElementLength(), printXml);
        if constexpr (requires { element->CheckRange(); }) element->CheckRange();
        if (hook != nullptr) hook(parser);
        recovery->UpdateElement(Element::m_id, position, kElementStateNormal, element->NextElementPosition());
        if constexpr (std::is_arithmetic_v<Value>) {
            if (element->ElementLength() > GetMaxElementSize(Element::m_id, element->Value()))
                detail::ThrowLengthTooLong(Element::m_name, element->ElementLength());
        }
        return result;
    } catch (...) {
        // A bytes leaf keeps what it holds; numbers and texts go back to their defaults.
        if constexpr (requires { Element::Default(); }) element->Value() = Element::Default();
        return detail::RecoverAfterFailure(parser, Element::m_id, position);
    }
}

// The read of a master: its header only; the parser reads the children as elements of their own.
template <typename Element>
unsigned long long ReadMaster(Element* element, ContainerParser* parser, _elementState state,
                              MasterReadForm form, ReadHook hook = nullptr) {
    if (state == kElementStateProbe) return ProbeRead<Element>(parser);
    IContainerReader* reader = parser->Reader();
    MkvEbmlRecovery* recovery = parser->EbmlRecovery();
    const unsigned long long position = reader->GetCurrentElementPosition();
    try {
        recovery->AddElement(Element::m_id, position, kElementStateNormal, UNKNOWN_VALUE);
        unsigned long long payloadStart =
            Read(reader, Element::m_level, Element::m_name, element->Position(),
                 element->ElementDataPosition(), element->ElementLength(), printXml);
        if (form != MasterReadForm::kPlain)
            recovery->VerifyElement(parser, Element::m_id, element->ElementLength(), Element::m_name);
        if (form == MasterReadForm::kSegment) parser->SegmentStartPosition() = payloadStart;
        recovery->UpdateElement(Element::m_id, position, kElementStateNormal, element->NextElementPosition());
        if (form == MasterReadForm::kLevel1) detail::FileLevel1Location(parser, Element::m_id, payloadStart);
        if (hook != nullptr) hook(parser);
        return payloadStart;
    } catch (...) {
        return detail::RecoverAfterFailure(parser, Element::m_id, position);
    }
}

// How a field of a block's header holds its value: typed as its class's value, or as a
// variable-length integer without a size field (a block's track number).
enum class FieldForm { kTyped, kVariable };

// The read of one field of a block's header at the reader's position. A field never recovers by
// itself: a failure gives the field its default and leaves to the block reader, whose block
// element then recovers once, from its own start, so one damaged block starts one recovery. A
// probing read returns the reader's position instead.
template <FieldForm form = FieldForm::kTyped, typename Field>
unsigned long long ReadBlockField(Field* field, ContainerParser* parser, _elementState state) {
    IContainerReader* reader = parser->Reader();
    MkvEbmlRecovery* recovery = parser->EbmlRecovery();
    const unsigned long long position = reader->GetCurrentElementPosition();
    try {
        recovery->AddElement(0, position, kElementStateNormal, 0);  // a field enters nothing
        unsigned long long result;
        if constexpr (form == FieldForm::kVariable)
            result = ReadVariable(reader, field->Value(), Field::m_level, Field::m_name, field->Position(),
                                  field->ElementDataPosition(), field->ElementLength(), printXml);
        else
            result = Read(reader, field->Value(), Field::m_level, Field::m_name, field->Position(),
                          field->ElementDataPosition(), field->ElementLength(), printXml);
        if constexpr (requires { field->CheckRange(); }) field->CheckRange();
        // The top entry is the block element's; it takes the field's end.
        recovery->UpdateElement(0, position, kElementStateNormal, field->NextElementPosition());
        if (field->ElementLength() > GetMaxElementSize(0, field->Value()))
            detail::ThrowLengthTooLong(Field::m_name, field->ElementLength());
        return result;
    } catch (...) {
        if (state == kElementStateProbe) return reader->GetCurrentPosition();
        field->Value() = Field::Default();
        throw;
    }
}

}  // namespace MKV
