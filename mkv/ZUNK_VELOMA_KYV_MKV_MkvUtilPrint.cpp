// The debug prints: an indented, XML-like outline of the element tree on the trace. Each line is
// formatted once and written as plain text, so names and values are never read as a format.

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

const KYV::string indent[7] = {L" ", L"  ", L"   ", L"    ", L"     ", L"      ", L"       "};

namespace {

const wchar_t* Indent(_MkvEbmlElementLevel level) { return level <= kLevel6 ? indent[level].c_str() : L""; }

void Line(_MkvEbmlElementLevel level, const wchar_t* name, const wchar_t* value) {
    KYV::string text;
    text.format(L"%s<%s>%s</%s>\n", Indent(level), name, value, name);
    KYV::trace_text(text.c_str());
}

}  // namespace

// The result points into out, so it stays valid only while the caller keeps that string alive and
// unchanged.
const wchar_t* fmtValue(KYV::string& out, unsigned long long value) {
    if (value == UNKNOWN_VALUE)
        out = L"unknown";
    else
        out.format(L"%llu", value);
    return out.c_str();
}

const wchar_t* fmtValue(KYV::string& out, long long value) {
    // Compared by bit pattern, so a signed value with the same bits as UNKNOWN_VALUE prints as
    // unknown.
    if (static_cast<unsigned long long>(value) == UNKNOWN_VALUE)
        out = L"unknown";
    else
        out.format(L"%lld", value);
    return out.c_str();
}

// Gives both bases in one text, as in 255=0xFF.
const wchar_t* fmtDecHexValue(KYV::string& out, unsigned long long value) {
    if (value == UNKNOWN_VALUE)
        out = L"unknown";
    else
        out.format(L"%llu=0x%llX", value, value);
    return out.c_str();
}

void Print(bool value, _MkvEbmlElementLevel level, const wchar_t* name) {
    Line(level, name, value ? L"true" : L"false");
}

void Print(signed char value, _MkvEbmlElementLevel level, const wchar_t* name) {
    // Widened so that the value prints as a decimal number through fmtValue; the unsigned char
    // overload does the same and keeps 200 as 200.
    Print(static_cast<long long>(value), level, name);
}

void Print(short value, _MkvEbmlElementLevel level, const wchar_t* name) {
    Print(static_cast<long long>(value), level, name);
}

void Print(unsigned char value, _MkvEbmlElementLevel level, const wchar_t* name) {
    Print(static_cast<long long>(value), level, name);
}

void Print(long long value, _MkvEbmlElementLevel level, const wchar_t* name) {
    KYV::string text;
    Line(level, name, fmtValue(text, value));
}

void Print(unsigned long long value, _MkvEbmlElementLevel level, const wchar_t* name) {
    KYV::string text;
    Line(level, name, fmtValue(text, value));
}

void Print(_FrameLacing value, _MkvEbmlElementLevel level, const wchar_t*) {
    // The value is the index, so the entries must keep the order of the enum. Each is a whole
    // format whose one %s takes the indentation, and the spaces pad the kinds to nine characters.
    static const wchar_t* const kLines[] = {
        L"%s<framelacing>     none</framelacing>\n", L"%s<framelacing>     ebml</framelacing>\n",
        L"%s<framelacing>     xiph</framelacing>\n", L"%s<framelacing>fixedsize</framelacing>\n"};
    // Guards the table: ReadByte casts whatever byte it gets to this type.
    if (value > kLacingFixedSize) return;
    KYV::string text;
    text.format(kLines[value], Indent(level));
    KYV::trace_text(text.c_str());
}

void Print(double value, _MkvEbmlElementLevel level, const wchar_t* name) {
    KYV::string text;
    text.format(L"%s<%s>%lf</%s>\n", Indent(level), name, value, name);
    KYV::trace_text(text.c_str());
}

void Print(const std::vector<unsigned char>& value, _MkvEbmlElementLevel level, const wchar_t* name) {
    KYV::string size;
    KYV::string text;
    // The size is the full one, even when fewer bytes follow: 100 bytes show as 100=0x64, then 40
    // hex pairs, then the dots; exactly 40 bytes show no dots.
    text.format(L"%s<%s size='%s'>", Indent(level), name, fmtDecHexValue(size, value.size()));
    KYV::trace_text(text.c_str());
    for (size_t i = 0; i < value.size() && i < EbmlBinaryPrintLimit; ++i) {
        text.format(L" %2.2X", static_cast<unsigned>(value[i]));
        KYV::trace_text(text.c_str());
    }
    if (value.size() > EbmlBinaryPrintLimit) KYV::trace_text(L" ...");
    text.format(L"</%s>\n", name);
    KYV::trace_text(text.c_str());
}

void Print(const std::string& value, _MkvEbmlElementLevel level, const wchar_t* name) {
    KYV::string wide(value.begin(), value.end());  // byte by byte
    // Where char is signed, the constructor widens 0xE9 to a negative value; going through
    // unsigned char brings it back to 0xE9. Each byte becomes one character, so a multi-byte UTF-8
    // letter shows as several.
    for (wchar_t& c : wide) c = static_cast<wchar_t>(static_cast<unsigned char>(c));
    // Passed on as a zero-terminated string, so the printed text ends at the first zero byte.
    Line(level, name, wide.c_str());
}

void Print(_MkvEbmlElementLevel level, const wchar_t* name, unsigned long long position,
           unsigned long long nextPosition, unsigned long long length) {
    // One buffer per number: fmtDecHexValue returns a pointer into its buffer, and all three are
    // used in the same format call, so a shared one would show one number in all three places.
    KYV::string p;
    KYV::string l;
    KYV::string n;
    KYV::string text;
    text.format(L"%s<%s position='%s' dataLength='%s' nextElement='%s'>\n", Indent(level), name,
                fmtDecHexValue(p, position), fmtDecHexValue(l, length), fmtDecHexValue(n, nextPosition));
    KYV::trace_text(text.c_str());
}

void PrintOpenContainer(_MkvEbmlElementLevel level, const wchar_t* name, const wchar_t* attributes) {
    KYV::string text;
    text.format(L"%s<%s %s>\n", Indent(level), name, attributes);
    KYV::trace_text(text.c_str());
}

// Prints nothing, so what PrintOpenContainer opens gets no closing line.
void PrintCloseContainer(_MkvEbmlElementLevel, const wchar_t*) {}

}  // namespace MKV
