#pragma once
// A walk over a parser's element tree: every element that the file gave (it has a position), in
// member order, a master before its children and closed after them. Repeated children come in
// the order they were read. The cluster list is not walked.

#include <string>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementBase.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

class MkvEBML;
class MkvSegment;

class ElementVisitor {
public:
    virtual ~ElementVisitor() = default;
    // A master; the roots come also when their own header was not read (position UNKNOWN_VALUE).
    virtual void Enter(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame) = 0;
    virtual void Leave(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame) = 0;
    // A leaf with its value (a date as the signed number of nanoseconds).
    virtual void Value(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame, unsigned long long value) = 0;
    virtual void Value(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame, long long value) = 0;
    virtual void Value(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame, double value) = 0;
    virtual void Value(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame, const std::string& value) = 0;
    virtual void Value(unsigned long long id, const wchar_t* name, _MkvEbmlElementLevel level,
                       ElementBase& frame, const std::vector<unsigned char>& value) = 0;
    // A bytes leaf held as its place in the file (frame's payload position and length), whose
    // value ReadHeldBytes reads when it is wanted.
    virtual void Held(unsigned long long, const wchar_t*, _MkvEbmlElementLevel, ElementBase&) {}
};

void WalkElements(MkvEBML* ebml, MkvSegment* segment, ElementVisitor& visitor);

}  // namespace MKV
