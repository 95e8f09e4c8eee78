#pragma once
// Replaces the toolkit's message box for its lifetime: every box is recorded
// and answered at once with the next scripted answer (IDOK when none is left),
// so no test ever waits for a person. One recorder at a time.

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "ui/kyv_message_box.h"

namespace kyvtest {

class MessageBoxRecorder {
public:
    struct Box {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        unsigned int type;
    };

    MessageBoxRecorder() : m_previous(KYV::SetMessageBoxFunction(&answer)) {
        s_boxes.clear();
        s_answers.clear();
    }
    ~MessageBoxRecorder() { KYV::SetMessageBoxFunction(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(int answer) { s_answers.push_back(answer); }
    const std::vector<Box>& Boxes() const { return s_boxes; }

private:
    static int answer(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int type) {
        s_boxes.push_back(Box{owner, text ? text : L"", caption ? caption : L"", type});
        if (s_answers.empty()) return IDOK;
        const int next = s_answers.front();
        s_answers.pop_front();
        return next;
    }

    inline static std::vector<Box> s_boxes;
    inline static std::deque<int> s_answers;
    KYV::MessageBoxFunction m_previous;
};

}  // namespace kyvtest
