// Two lists compared in a way that tells what is wrong: the items expected but missing, the items
// there but not expected, and, when both hold the same items, the first place where their order
// differs (SameList; SameItems leaves the order out). A count alone ("67 vs 66") names none of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyvtest {

namespace same_list_detail {

template <class T, class Describe>
testing::AssertionResult Compare(const std::vector<T>& actual, const std::vector<T>& expected,
                                 Describe describe, bool ordered) {
    std::vector<bool> matched(actual.size(), false);
    std::vector<const T*> missing;
    for (const T& wanted : expected) {
        bool found = false;
        for (size_t i = 0; i < actual.size() && !found; ++i) {
            if (matched[i] || !(actual[i] == wanted)) continue;
            matched[i] = true;
            found = true;
        }
        if (!found) missing.push_back(&wanted);
    }
    std::vector<const T*> extra;
    for (size_t i = 0; i < actual.size(); ++i)
        if (!matched[i]) extra.push_back(&actual[i]);
    if (missing.empty() && extra.empty()) {
        for (size_t i = 0; ordered && i < actual.size(); ++i) {
            if (actual[i] == expected[i]) continue;
            return testing::AssertionFailure()
                   << "the same items in another order: at " << i << " " << describe(actual[i])
                   << " stands where " << describe(expected[i]) << " was expected";
        }
        return testing::AssertionSuccess();
    }
    testing::AssertionResult result = testing::AssertionFailure();
    if (!missing.empty()) {
        result << "missing (" << missing.size() << "):";
        for (const T* item : missing) result << "\n  " << describe(*item);
    }
    if (!extra.empty()) {
        result << (missing.empty() ? "" : "\n") << "not expected (" << extra.size() << "):";
        for (const T* item : extra) result << "\n  " << describe(*item);
    }
    return result;
}

}  // namespace same_list_detail

// describe(item) gives an item's text for the message (a narrow string); without it the items
// print themselves (operator<< or gtest's printer).
template <class T, class Describe>
testing::AssertionResult SameList(const std::vector<T>& actual, const std::vector<T>& expected,
                                  Describe describe) {
    return same_list_detail::Compare(actual, expected, describe, true);
}
template <class T>
testing::AssertionResult SameList(const std::vector<T>& actual, const std::vector<T>& expected) {
    return SameList(actual, expected, [](const T& item) { return testing::PrintToString(item); });
}
template <class T, class Describe>
testing::AssertionResult SameItems(const std::vector<T>& actual, const std::vector<T>& expected,
                                   Describe describe) {
    return same_list_detail::Compare(actual, expected, describe, false);
}
template <class T>
testing::AssertionResult SameItems(const std::vector<T>& actual, const std::vector<T>& expected) {
    return SameItems(actual, expected, [](const T& item) { return testing::PrintToString(item); });
}

// A wide text as the messages show it (the tests' texts are ASCII; others become '?').
inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

}  // namespace kyvtest
