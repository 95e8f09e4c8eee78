// The work one opening of a file may do. An opening arms a budget on its thread for its life: the
// readers' work counted on that thread (common/kyv_reader_work.h) is charged to it, and it allows
// a constant, more for every byte of each file the opening reads and more for every picture it
// reads. Work past the allowance ends the opening with reader_work_exceeded naming the file, and
// every later charge throws again, so that a reader that swallows one refusal meets the next.
// Past the opening, each frame the loader reads and each frame a worker decodes has a budget of its
// own (ForFrame), so that no damaged frame keeps a thread busy beyond what one frame may take. The
// one decode an opening asks of a worker (a still's first frame) is the opening's work instead:
// it is charged to the opening's budget and ends at its stop.
//
// What a unit is: a weighted charge, not a time. The readers count where the work is done, each
// place with its weight: a byte a byte stream delivers, one step of parsing that reads no bytes (a
// line, an entry, a chunk walked, an element, a row of pixels or blocks), and four bytes of memory
// made in the size the input declares (CountReaderMemory), about what filling them costs. Weights
// rather than the thread's processor time, because the count must give the same answer on a busy
// machine as on a quiet one (a file refused on one and opened on the other would be a coin toss),
// and because the fuzz driver holds each input to a cap in the same units. A weight holds only
// while a benchmark bounds the time of a unit at its place: bench/media/engine_bench.cpp's
// BM_PictureMemoryPerUnit times a unit of the memory the engine and its decoders make and fill
// (about 2 ns under Wine on a busy machine); the bench/app open_shapes rows give the work and the
// processor time of whole openings beside each other.
//
// Every other place that charges is held to its weight by bench/app/open_shapes_bench.cpp
// (KYV_BENCH_ONLY=open_shapes_table runs its rows beside the Matroska shapes read by mkvdump
// --budget): each shape's processor time over the units its budget counted must stay within
// kNanosecondsPerUnitBound, 7.5 ns, which the allowance of 256 units a byte turns into 2 processor
// seconds a megabyte (2e9 ns over 256 x 2^20 units); a shape past it is an error row there, and the
// place it works hardest at is to be weighed anew (a playlist's row, line and file lookup were, and
// the Matroska reader's element read and frame handed out: mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h).
//
// Memory that follows the picture (the decoders' two buffers each, the engine's slots, the frame
// cache's pictures past its own budget) is not charged as work: a valid clip of large pictures is a
// small file, and a file's bytes say nothing of the memory its pictures take. It is charged to an
// account of its own (CountReaderPictureMemory), which the picture the stream's header declares
// allows, told before that memory is made, for every decoding thread the user asked for
// (AllowReaderMemoryForPictures), and for the pictures the frame cache makes whatever its budget
// (AllowReaderMemoryForPictureCount). Only what passes that account is charged as work, so memory
// made before any picture was told meets the work allowance as before. The picture itself is
// bounded where it is read: the decoder refuses a geometry whose buffers leave 31 bits, the engine
// a frame whose size leaves 32, the legacy stream a side past 16,384; and the threads are at most
// 64.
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
    // Pictures of memory a decoding thread may make for the picture told: the engine's two slots a
    // worker, one decoder's two buffers, and one more for the rows of margin above and below each
    // decoder buffer (64 rows in all: at most one picture of 64 rows or more).
    static constexpr uint64_t kPicturesPerThread = 5;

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
    // The account of the memory that follows the picture, in units (four bytes each): what it was
    // charged within its allowance, and that allowance.
    uint64_t PictureMemorySpent() const { return m_pictureSpent; }
    uint64_t PictureMemoryAllowed() const { return m_pictureAllowed; }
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
    friend void AllowReaderMemoryForPictureCount(uint64_t pictureBytes, uint64_t pictures);
    friend void ChargeReaderPictureMemory(uint64_t units);
    [[noreturn]] void Refuse() const;

    string m_file;
    bool m_frame = false;
    uint64_t m_spent = 0;
    uint64_t m_allowed = kConstant;
    uint64_t m_pictureSpent = 0;
    uint64_t m_pictureAllowed = 0;
    const std::atomic<bool>* m_stop = nullptr;
    ReaderWorkBudget* m_previous;
};

// Makes budget (null: none) the one armed on this thread for this object's life, then puts back the
// one before. An opening whose reading runs on a thread of its own carries its budget there, and
// the thread that waits for it meanwhile (answering its windows' messages) sets it aside: one
// budget is charged on one thread at a time, and the waiting thread's own work charges nothing.
class ReaderWorkBudgetOnThread {
public:
    explicit ReaderWorkBudgetOnThread(ReaderWorkBudget* budget);
    ~ReaderWorkBudgetOnThread();
    ReaderWorkBudgetOnThread(const ReaderWorkBudgetOnThread&) = delete;
    ReaderWorkBudgetOnThread& operator=(const ReaderWorkBudgetOnThread&) = delete;

private:
    ReaderWorkBudget* m_before;
};

// The budget armed on this thread, when there is one, allows more for a file the opening reads
// (its size in bytes) and for a picture it is about to read (told before the read, whose decoder may
// make the picture's memory); a picture watch (the fuzz driver's) is told of the picture too.
void AllowReaderWorkForFile(uint64_t bytes);
void AllowReaderWorkForPicture();
// The budget armed on this thread, when there is one, allows memory that follows the picture for a
// picture of pictureBytes (4-byte pixels, at the zoom it is decoded at) decoded by threads threads:
// kPicturesPerThread pictures a thread, four bytes a unit. Told before that memory is made.
void AllowReaderMemoryForPictures(uint64_t pictureBytes, uint64_t threads);
// The same for a number of pictures that no thread makes (the frame cache's, whatever its budget).
void AllowReaderMemoryForPictureCount(uint64_t pictureBytes, uint64_t pictures);
// Charges memory that follows the picture (units of four bytes) to the budget armed on this thread:
// to its picture account while that allows it, as work beyond; throws reader_work_exceeded past the
// work allowance.
void ChargeReaderPictureMemory(uint64_t units);
// Charges work counted elsewhere than through CountReaderWork (the Matroska reader's own count) to
// the budget armed on this thread; throws reader_work_exceeded past its allowance.
void ChargeReaderWork(uint64_t units);

}  // namespace KYV
