// The work one opening of a file may do. An opening arms a budget on its thread for its life: the
// readers' work counted on that thread (common/kyv_reader_work.h) is charged to it, and it allows
// a constant, more for every byte of each file the opening reads and more for every picture it
// reads. Work past the allowance ends the opening with reader_work_exceeded naming the file, and
// every later charge throws again, so that a reader that swallows one refusal meets the next.
#pragma once

#include <cstdint>

#include "common/kyv_error.h"
#include "common/kyv_string.h"

namespace KYV {

KYV_EXCEPTION_CLASS(reader_work_exceeded, data_exception, "too much work to read");

class ReaderWorkBudget {
public:
    // Far above what any whole file takes (a byte stream counts each byte it delivers once; the
    // players' files take a few units per byte), so that only an amplifying file meets it.
    static constexpr uint64_t kConstant = 64ull << 20;
    static constexpr uint64_t kPerFileByte = 256;
    static constexpr uint64_t kPerPicture = 16ull << 20;

    // Arms a budget on this thread for the opening of file; one armed already is set aside until
    // this one ends.
    explicit ReaderWorkBudget(const string& file);
    ~ReaderWorkBudget();
    ReaderWorkBudget(const ReaderWorkBudget&) = delete;
    ReaderWorkBudget& operator=(const ReaderWorkBudget&) = delete;

    uint64_t Spent() const { return m_spent; }
    uint64_t Allowed() const { return m_allowed; }
    // Throws the refusal when the work passed the allowance (also when a reader swallowed it).
    void Check() const;

    // The budget armed on this thread, or null.
    static ReaderWorkBudget* Current();

private:
    friend void ChargeReaderWork(uint64_t units);
    friend void AllowReaderWorkForFile(uint64_t bytes);
    friend void AllowReaderWorkForPicture();
    [[noreturn]] void Refuse() const;

    string m_file;
    uint64_t m_spent = 0;
    uint64_t m_allowed = kConstant;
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
