// The work one opening of a file may do. An opening arms a budget on its thread for its life: the
// readers' work counted on that thread (common/kyv_reader_work.h) is charged to it, and it allows
// a constant, more for every byte of each file the opening reads and more for every picture it
// reads. Work past the allowance ends the opening with reader_work_exceeded naming the file, and
// every later charge throws again, so that a reader that swallows one refusal meets the next.
// Past the opening, each frame the loader reads and each frame a worker decodes has a budget of its
// own (ForFrame), so that no damaged frame keeps a thread busy beyond what one frame may take.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/kyv_error.h"
#include "common/kyv_string.h"

namespace KYV {

KYV_EXCEPTION_CLASS(reader_work_exceeded, data_exception, "too much work to read");
// A reading whose owner no longer wants it (ReaderWorkBudget::StopWhen).
KYV_EXCEPTION_CLASS(reader_work_stopped, data_exception, "reading stopped");

class ReaderWorkBudget {
public:
    // Far above what any whole file takes (a byte stream counts each byte it delivers once; the
    // players' files take a few units per byte), so that only an amplifying file meets it.
    static constexpr uint64_t kConstant = 64ull << 20;
    static constexpr uint64_t kPerFileByte = 256;
    static constexpr uint64_t kPerPicture = 16ull << 20;

    // One frame past the opening (a sample the loader reads, a frame a worker decodes) may do this
    // much and 256 units a byte of its own, more for each file read and each picture told for it,
    // as an opening may: reading or decoding the frame once is all it does, so a damaged frame whose
    // work runs away fails alone, told as a damaged frame is, and the thread goes on with the next.
    // Four times an opening's constant: a sample of the 64 MiB a payload may unpack to is read
    // through a read-ahead stream that counts its bytes twice.
    static constexpr uint64_t kFrameConstant = 256ull << 20;
    struct ForFrame {};

    // Arms a budget on this thread for the opening of file; one armed already is set aside until
    // this one ends.
    explicit ReaderWorkBudget(const string& file);
    // Arms the budget of one frame, named by what (a text such as "frame 12 of 'C:\clip.mkv'"),
    // allowing kFrameConstant and bytes (its own size, 0 when not yet known); it traces nothing.
    ReaderWorkBudget(ForFrame, const string& what, uint64_t bytes);
    ~ReaderWorkBudget();
    ReaderWorkBudget(const ReaderWorkBudget&) = delete;
    ReaderWorkBudget& operator=(const ReaderWorkBudget&) = delete;

    uint64_t Spent() const { return m_spent; }
    uint64_t Allowed() const { return m_allowed; }
    // Throws the refusal when the work passed the allowance (also when a reader swallowed it).
    void Check() const;
    // From now on every charge throws reader_work_stopped once stop is set (from any thread), so
    // that a reading nobody waits for any more ends at its next count; stop outlives the budget.
    void StopWhen(const std::atomic<bool>& stop) { m_stop = &stop; }

    // The budget armed on this thread, or null.
    static ReaderWorkBudget* Current();

private:
    friend void ChargeReaderWork(uint64_t units);
    friend void AllowReaderWorkForFile(uint64_t bytes);
    friend void AllowReaderWorkForPicture();
    [[noreturn]] void Refuse() const;

    string m_file;
    bool m_frame = false;
    uint64_t m_spent = 0;
    uint64_t m_allowed = kConstant;
    const std::atomic<bool>* m_stop = nullptr;
    ReaderWorkBudget* m_previous;
};

// The budget armed on this thread, when there is one, allows more for a file the opening reads
// (its size in bytes) and for a picture it is about to read (told before the read, whose decoder may
// make the picture's memory); a picture watch (the fuzz driver's) is told of the picture too.
void AllowReaderWorkForFile(uint64_t bytes);
void AllowReaderWorkForPicture();
// Charges work counted elsewhere than through CountReaderWork (the Matroska reader's own count) to
// the budget armed on this thread; throws reader_work_exceeded past its allowance.
void ChargeReaderWork(uint64_t units);

}  // namespace KYV
