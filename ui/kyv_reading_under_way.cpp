/*
 * Runs one job at a time on a worker thread. Start launches it, AnswerUntilEnded takes messages
 * until the manual-reset event is signalled, and Wait joins and hands on the job's exception.
 * Joining is what lets the asking thread read m_error without a lock.
 */
#include "ui/kyv_reading_under_way.h"

#include <utility>

namespace KYV {

ReadingUnderWay::~ReadingUnderWay() {
    Stop();
    join();
    if (m_ended != nullptr) CloseHandle(m_ended);
}

void ReadingUnderWay::join() {
    if (m_thread.joinable()) m_thread.join();
}

void ReadingUnderWay::Start(Job job) {
    // The old thread still writes m_error and signals m_ended, so it must be over before either is
    // reset.
    join();
    m_error = nullptr;
    if (m_ended == nullptr) {
        m_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (m_ended == nullptr) throw "the file cannot be read: no event for its reading";
    } else {
        ResetEvent(m_ended);
    }
    m_thread = std::thread([this, job = std::move(job)] {
        try {
            job(m_stop);
        } catch (...) {
            m_error = std::current_exception();
        }
        SetEvent(m_ended);
    });
}

void ReadingUnderWay::AnswerUntilEnded(const std::function<void(MSG&)>& take,
                                       const std::function<bool()>& stopping) {
    if (m_ended == nullptr) return;
    while (WaitForSingleObject(m_ended, 0) != WAIT_OBJECT_0) {
        if (stopping()) Stop();
        if (Stopped()) {
            // It ends at its next count.
            WaitForSingleObject(m_ended, INFINITE);
            return;
        }
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            take(message);
            continue;
        }
        // MWMO_INPUTAVAILABLE also returns for input that is already queued but was seen earlier;
        // without it such a message could wait for newer input.
        MsgWaitForMultipleObjectsEx(1, &m_ended, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void ReadingUnderWay::Wait() {
    join();
    if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
}

}  // namespace KYV
