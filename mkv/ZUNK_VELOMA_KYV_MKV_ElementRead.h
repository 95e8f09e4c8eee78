#pragma once
// How an element class reads itself. Every read takes the same course, written once in
// ReadElement: it announces the element on the recovery stack, reads it, records the element's
// end on the stack, settles what needs that end, and after any failure takes the failure path
// of its kind. The kinds fill in those steps: a leaf, a master (its header only), a field of a
// block's header, and the probing read of a candidate here; the block elements, their probe and
// the cluster beside the block reader and the cluster list. The generated Read of each class
// calls one of the reads at the end of this file.
//
// A normal read of a leaf or a master runs the class's range check and hook and, for a numeric
// leaf, refuses a payload longer than its type allows. Any failure sends the reader back to the
// element, gives a numeric or text leaf its default and asks the recovery to resume at the next
// element; what the recovery cannot resolve leaves the read.
//
// A probing read only checks that the element parses: it reads into nothing of the tree, sets no
// segment start, files no location and runs no hook, so a rejected candidate leaves no trace. A
// failure makes the recovery reject the candidate.

#include <string>
#include <type_traits>
#include <vector>

#include "common/kyv_reader_budget.h"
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
void HookTrackNumber(ContainerParser* parser);      // lookups by number find the entry from now on

// The value of a bytes leaf held as its place in the file (the element's payload position and
// length), read without moving where reading stands: the direct reads of the primitive reader
// and its checks (a place outside the file throws their error). Empty for a leaf not read.
std::vector<unsigned char> ReadHeldBytes(IContainerReader* reader, ElementBase& element);

// How a field of a block's header holds its value: typed as its class's value, or as a
// variable-length integer without a size field (a block's track number).
enum class FieldForm { kTyped, kVariable };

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

// Refuses a numeric value whose payload is longer than its type allows.
template <typename Element, typename Value>
void CheckLength(unsigned long long length, const Value& value) {
    if (length > GetMaxElementSize(Element::m_id, value)) ThrowLengthTooLong(Element::m_name, length);
}

}  // namespace detail

template <typename Element>
unsigned long long ProbeRead(ContainerParser* parser);

// The steps of one kind of read, as ReadElement takes them. A kind derives from this and gives
// kId, Read(), End() and Fail(); it replaces the rest where it differs.
//   kId          the ID of the element's entry on the recovery stack
//   Probe        the class whose probing read stands in for this read in the probe state; void
//                where the steps serve a probe themselves
//   kOpenEnd     the end the entry holds while the element is read: 0, or UNKNOWN_VALUE for a
//                master, which stays open for its children
//   Read()       reads the element and returns what the read returns
//   Declined()   after Read(): the element is refused although nothing failed (a probe that finds
//                it does not fit); its failure path follows
//   End()        the element's end, which its entry then takes
//   Settle(r)    what needs the end on the stack; r is what Read() returned
//   Fail(p, r)   the failure path, from the element's start p and what Read() returned (p when
//                it failed): where reading goes on; only steps that never decline rethrow
struct ReadSteps {
    explicit ReadSteps(ContainerParser* parser)
        : parser(parser), reader(parser->Reader()), recovery(parser->EbmlRecovery()) {}

    using Probe = void;
    static constexpr unsigned long long kOpenEnd = 0;
    bool Declined() const { return false; }
    void Settle(unsigned long long) {}

    ContainerParser* parser;
    IContainerReader* reader;
    MkvEbmlRecovery* recovery;
};

// The course of every read, at the reader's position (just behind the element's ID).
template <typename Steps>
unsigned long long ReadElement(_elementState state, Steps steps) {
    if constexpr (!std::is_void_v<typename Steps::Probe>) {
        if (state == kElementStateProbe) return ProbeRead<typename Steps::Probe>(steps.parser);
    }
    const unsigned long long position = steps.reader->GetCurrentElementPosition();
    unsigned long long result = position;
    try {
        steps.recovery->AddElement(Steps::kId, position, kElementStateNormal, Steps::kOpenEnd);
        result = steps.Read();
        if (!steps.Declined()) {
            steps.recovery->UpdateElement(Steps::kId, position, kElementStateNormal, steps.End());
            steps.Settle(result);
            return result;
        }
    } catch (const KYV::reader_work_exceeded&) {
        throw;  // the budget's refusal, and a stop, end the reading: no damage to recover from
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (...) {
        return steps.Fail(position, result);
    }
    return steps.Fail(position, result);
}

namespace detail {

// The value of a leaf, typed as its class's value or, for a block's track number, a
// variable-length integer without a size field.
template <FieldForm form, typename Element>
unsigned long long ReadValue(IContainerReader* reader, Element* element) {
    if constexpr (form == FieldForm::kVariable)
        return ReadVariable(reader, element->Value(), Element::m_level, Element::m_name, element->Position(),
                            element->ElementDataPosition(), element->ElementLength(), printXml);
    else
        return Read(reader, element->Value(), Element::m_level, Element::m_name, element->Position(),
                    element->ElementDataPosition(), element->ElementLength(), printXml);
}

// A probe reads a number to check its length, and passes over every other payload.
struct NoValue {};
template <typename Element, bool = kIsMaster<Element>>
struct ProbedValue {
    using Type = NoValue;
};
template <typename Element>
struct ProbedValue<Element, false> {
    using Type = std::conditional_t<std::is_arithmetic_v<ValueOf<Element>>, ValueOf<Element>, NoValue>;
};

template <typename Element>
struct ProbeSteps : ReadSteps {
    using Value = typename ProbedValue<Element>::Type;
    static constexpr unsigned long long kId = Element::m_id;
    static constexpr unsigned long long kOpenEnd = kIsMaster<Element> ? UNKNOWN_VALUE : 0;

    using ReadSteps::ReadSteps;
    unsigned long long Read() {
        if constexpr (std::is_same_v<Value, NoValue>)
            return SkipPayload(reader, frame, kIsMaster<Element>);
        else
            return MKV::Read(reader, value, Element::m_level, Element::m_name, frame.Position(),
                             frame.ElementDataPosition(), frame.ElementLength(), printXml);
    }
    unsigned long long End() const { return frame.NextElementPosition(); }
    void Settle(unsigned long long) {
        if constexpr (!std::is_same_v<Value, NoValue>) CheckLength<Element>(frame.ElementLength(), value);
    }
    unsigned long long Fail(unsigned long long, unsigned long long result) {
        recovery->ProbeFailed();
        return kIsMaster<Element> ? reader->GetCurrentPosition() : result;
    }

    ElementBase frame;  // where the candidate lies; nothing of the tree
    Value value{};
};

template <typename Element, FieldForm form = FieldForm::kTyped>
struct LeafSteps : ReadSteps {
    using Probe = Element;
    static constexpr unsigned long long kId = Element::m_id;

    LeafSteps(Element* element, ContainerParser* parser, ReadHook hook)
        : ReadSteps(parser), element(element), hook(hook) {}
    unsigned long long Read() {
        unsigned long long result = ReadValue<form>(reader, element);
        ChargePayload();
        if constexpr (requires { element->CheckRange(); }) element->CheckRange();
        if (hook != nullptr) hook(parser);
        return result;
    }
    unsigned long long End() const { return element->NextElementPosition(); }
    void Settle(unsigned long long) {
        if constexpr (std::is_arithmetic_v<ValueOf<Element>>)
            CheckLength<Element>(element->ElementLength(), element->Value());
    }
    unsigned long long Fail(unsigned long long position, unsigned long long) {
        // A bytes leaf keeps what it holds; numbers and texts go back to their defaults.
        if constexpr (requires { Element::Default(); }) element->Value() = Element::Default();
        ChargePayload();
        return RecoverAfterFailure(parser, kId, position);
    }
    // A text or bytes value is charged as it now stands (a value read again replaces its charge).
    void ChargePayload() {
        if constexpr (requires { element->PayloadCharge(); })
            element->PayloadCharge().Set(LeafPayloadBytes(element->Value()));
    }

    Element* element;
    ReadHook hook;
};

// A field of a block's header reads as a leaf of ID 0 whose entry enters nothing: the top entry
// is the block element's, and it takes the field's end. A field never recovers by itself: a
// failure gives the field its default and leaves to the block reader, whose block element then
// recovers once, from its own start, so one damaged block starts one recovery. A probing read
// returns the reader's position instead.
template <typename Field, FieldForm form>
struct FieldSteps : LeafSteps<Field, form> {
    static_assert(Field::m_id == 0);
    using Probe = void;

    FieldSteps(Field* field, ContainerParser* parser, _elementState state)
        : LeafSteps<Field, form>(field, parser, nullptr), state(state) {}
    unsigned long long Fail(unsigned long long, unsigned long long) {
        if (state == kElementStateProbe) return this->reader->GetCurrentPosition();
        this->element->Value() = Field::Default();
        throw;
    }

    _elementState state;
};

// A bytes leaf held as its place in the file: the read checks that the payload lies inside the
// file and its parent, keeps where it lies and passes over it.
template <typename Element>
struct HeldSteps : ReadSteps {
    using Probe = Element;
    static constexpr unsigned long long kId = Element::m_id;

    HeldSteps(Element* element, ContainerParser* parser) : ReadSteps(parser), element(element) {}
    unsigned long long Read() { return SkipPayload(reader, *element, false); }
    unsigned long long End() const { return element->NextElementPosition(); }
    unsigned long long Fail(unsigned long long position, unsigned long long) {
        return RecoverAfterFailure(parser, kId, position);
    }

    Element* element;
};

template <typename Element>
struct MasterSteps : ReadSteps {
    using Probe = Element;
    static constexpr unsigned long long kId = Element::m_id;
    static constexpr unsigned long long kOpenEnd = UNKNOWN_VALUE;

    MasterSteps(Element* element, ContainerParser* parser, MasterReadForm form, ReadHook hook)
        : ReadSteps(parser), element(element), form(form), hook(hook) {}
    // The header; returns the payload start.
    unsigned long long Read() {
        const unsigned long long payloadStart =
            MKV::Read(reader, Element::m_level, Element::m_name, element->Position(),
                      element->ElementDataPosition(), element->ElementLength(), printXml);
        if (form != MasterReadForm::kPlain)
            recovery->VerifyElement(parser, kId, element->ElementLength(), Element::m_name);
        if (form == MasterReadForm::kSegment) parser->SegmentStartPosition() = payloadStart;
        return payloadStart;
    }
    unsigned long long End() const { return element->NextElementPosition(); }
    void Settle(unsigned long long payloadStart) {
        if (form == MasterReadForm::kLevel1) FileLevel1Location(parser, kId, payloadStart);
        if (hook != nullptr) hook(parser);
    }
    unsigned long long Fail(unsigned long long position, unsigned long long) {
        return RecoverAfterFailure(parser, kId, position);
    }

    Element* element;
    MasterReadForm form;
    ReadHook hook;
};

}  // namespace detail

// The probing read of Element.
template <typename Element>
unsigned long long ProbeRead(ContainerParser* parser) {
    return ReadElement(kElementStateProbe, detail::ProbeSteps<Element>(parser));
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
    return ReadElement(state, detail::LeafSteps<Element>(element, parser, hook));
}

// The read of a bytes leaf that the player never uses: its place in the file only.
template <typename Element>
unsigned long long ReadHeldLeaf(Element* element, ContainerParser* parser, _elementState state) {
    return ReadElement(state, detail::HeldSteps<Element>(element, parser));
}

// The read of a master: its header only; the parser reads the children as elements of their own.
template <typename Element>
unsigned long long ReadMaster(Element* element, ContainerParser* parser, _elementState state,
                              MasterReadForm form, ReadHook hook = nullptr) {
    return ReadElement(state, detail::MasterSteps<Element>(element, parser, form, hook));
}

// The read of one field of a block's header at the reader's position.
template <FieldForm form = FieldForm::kTyped, typename Field>
unsigned long long ReadBlockField(Field* field, ContainerParser* parser, _elementState state) {
    return ReadElement(state, detail::FieldSteps<Field, form>(field, parser, state));
}

}  // namespace MKV
