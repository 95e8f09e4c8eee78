// Freeing what is too large to free on the thread that lets it go: a list of hundreds of thousands
// of entries takes tens of milliseconds to free on a quiet machine and many times that on a busy
// one, and the thread that drops it is often one that must answer (the window, on a close, an exit
// or a new open) or one that is being waited for (a reading told to stop). It is handed to the
// disposal thread instead, which frees it a step at a time.
//
// One thread for the process, started by the first hand-over. At the program's end (its static
// objects' destruction) it finishes the step under way and stops: what is still waiting is never
// freed, as the process's memory goes with it, so an ending program does not wait for it either.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace KYV {

// Runs step on the disposal thread, again and again until it returns true; each call frees a part
// of about a millisecond's work or less. Hand-overs run in their order. Throws when the thread
// cannot be started or the step not queued (nothing is handed over then).
void DisposeInSteps(std::function<bool()> step);

// The hand-overs not yet freed to their end (the one under way among them).
size_t PendingDisposals();

// Waits until every hand-over made before the call is freed (tests and benchmarks).
void WaitForDisposals();

// A buffer of this many bytes or more is freed on the disposal thread (DisposeBuffer): giving back
// the pages of a buffer of tens of megabytes takes milliseconds, more on a busy machine.
inline constexpr size_t kDisposedBufferBytes = size_t{1} << 20;

// Frees the buffer (a string or a vector, left empty) on the disposal thread when it holds
// kDisposedBufferBytes or more, here otherwise (also when the hand-over fails).
template <typename Buffer>
void DisposeBuffer(Buffer& buffer) noexcept {
    if (buffer.capacity() * sizeof(typename Buffer::value_type) >= kDisposedBufferBytes) {
        try {
            auto held = std::make_shared<Buffer>(std::move(buffer));
            DisposeInSteps([held] {
                Buffer().swap(*held);
                return true;
            });
        } catch (...) {
        }
    }
    Buffer().swap(buffer);
}

// Frees an object (one that holds a large buffer) on the disposal thread; here when the hand-over
// fails.
template <typename T>
void DisposeObject(std::unique_ptr<T> object) noexcept {
    if (!object) return;
    try {
        auto held = std::make_shared<std::unique_ptr<T>>(std::move(object));
        DisposeInSteps([held] {
            held->reset();
            return true;
        });
    } catch (...) {
    }
}

// Frees the objects of a list (each holding a large buffer, such as a picture) on the disposal
// thread, one a step; here when the hand-over fails. The list is left empty.
template <typename T>
void DisposeEach(std::vector<std::unique_ptr<T>>& objects) noexcept {
    if (objects.empty()) return;
    try {
        auto held = std::make_shared<std::vector<std::unique_ptr<T>>>(std::move(objects));
        DisposeInSteps([held] {
            if (!held->empty()) held->pop_back();
            return held->empty();
        });
    } catch (...) {
    }
    objects.clear();
}

// Hands the buffer to DisposeBuffer as the scope ends, by an exception too: a reading that a stop
// or a refusal ends frees its large buffers elsewhere, and so does one that ends well.
template <typename Buffer>
class DisposedAtEnd {
public:
    explicit DisposedAtEnd(Buffer& buffer) : m_buffer(buffer) {}
    ~DisposedAtEnd() { DisposeBuffer(m_buffer); }
    DisposedAtEnd(const DisposedAtEnd&) = delete;
    DisposedAtEnd& operator=(const DisposedAtEnd&) = delete;

private:
    Buffer& m_buffer;
};

}  // namespace KYV
