#!/usr/bin/env python3
"""The class counts of tools/count-members on made-up headers: each kind of declaration counted
as the rule says (functions with a parameter list, overloads and operators one each, inline or
not; other declarations fields, brace-initialised or of a function type; static constants, nested
types, using-declarations and friends left out), the public face, and the bases.

    count_members_check.py TOOLS_DIR"""
import importlib.machinery
import os
import sys
import tempfile

count_members = importlib.machinery.SourceFileLoader(
    "count_members", os.path.join(sys.argv[1], "count-members")).load_module()

HEADER = """
#pragma once
// class NotThis { void f(); };
namespace N {
class Other { int m_x; };
class Counted : public Base, protected virtual Host<A, B>::Face, public Listener {
    int m_private_by_default = 0;
public:
    static constexpr int kConstant = 3;
    static const int kOther = 4;
    using Alias = int;
    friend class Friend;
    struct Nested {
        int a, b;
        void g();
    };
    enum Kind { kOne, kTwo };
    template <class T>
    struct Box {
        T value;
    };

    explicit Counted(int x);
    ~Counted() override;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    bool operator==(const Counted& other) const { return m_a == other.m_a; }
    void operator()(int) const;
    bool can(bool h) const;
    bool can() const { return can(true) || can(false); }
    const char* text() const { return "};{"; }
    template <class T>
    void each(T visit);
    static void SetSeam(bool (*seam)(int&));

protected:
    void helper(const std::function<void()>& done);
    int m_a = 1, m_b = 2;
    std::function<void()> m_callback;
    Clock m_clock{*this, m_player};
    const RECT& m_alias = m_rect();
    wchar_t m_text[kConstant] = {};
    static int s_instances;

private:
    std::optional<Nested> m_nested;
};
}
"""

failures = []
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "counted.h")
    with open(path, "w", encoding="utf-8") as header:
        header.write(HEADER)
    got = count_members.count(path, "Counted")
    # explicit Counted .. SetSeam (11, all public) and helper: 12 functions; m_private_by_default,
    # m_a/m_b (one declaration), m_callback, m_clock, m_alias, m_text, s_instances, m_nested: 8.
    expected = (12, 8, 11, 3)
    if got != expected:
        failures.append(f"Counted: (functions, fields, public, bases) {got}, expected {expected}")
    got = count_members.count(path, "Other")
    if got != (0, 1, 0, 0):
        failures.append(f"Other: {got}, expected (0, 1, 0, 0)")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
