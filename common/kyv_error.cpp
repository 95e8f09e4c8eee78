/*
 * Builds and extends the texts an exception carries. The constructor fixes the location and the
 * narrow copies; prepend and append later change only m_message, from which describe() rebuilds
 * the full text.
 */
#include "common/kyv_error.h"

#include <cstring>

#include "common/kyv_trace.h"

namespace KYV {

namespace {

// Cuts to capacity - 1 characters and always ends with a zero; capacity must be at least 1 and in
// not null.
void narrow_copy(char* out, const char* in, size_t capacity) {
    size_t n = 0;
    for (; n + 1 < capacity && in[n]; ++n) out[n] = in[n];
    out[n] = 0;
}

}  // namespace

exception::exception(const wchar_t* message, const wchar_t* file, int line, const char* function)
    : m_message(message), m_line(line) {
    // Concatenated rather than formatted: a long file text must not replace this exception
    // with a formatting failure.
    m_location = string(file) + L"(" + line + L"), " + function;
    // Taken before derived constructors prepend their categories, so none of those gets in.
    m_message.get(m_narrowMessage, sizeof m_narrowMessage - 1);
    string(file).get(m_narrowFile, sizeof m_narrowFile - 1);
    narrow_copy(m_function, function, sizeof m_function);
}

void exception::log(int, const char*) {}

int exception::severity() const { return 0; }

const string& exception::describe() const {
    m_description = m_location + L": " + m_message;
    return m_description;
}

const string& exception::describe_simple() const { return m_message; }

void exception::prepend(const wchar_t* text) { m_message = string(text) + L": " + m_message; }

void exception::prepend(const char* text) { m_message = string(text) + L": " + m_message; }

void exception::append(const exception& other) {
    // The other's location comes along, since describe() includes it.
    m_message += L"\n";
    m_message += other.describe();
}

exception& exception::operator+=(const exception& other) {
    append(other);
    return *this;
}

void trace_exception(const exception& ex) { trace_text((ex.describe() + L"\n").c_str()); }

}  // namespace KYV
