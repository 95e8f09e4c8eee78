/*
 * Limits the work and picture memory that reading one file or frame may take. Constructing a
 * ReaderWorkBudget makes it current on its thread; the Allow functions raise its limits, and the
 * Charge functions count against them and throw once the work exceeds its limit. On a thread
 * without a budget, limits and charges have no effect. Budgets nest through a saved pointer, so
 * they must be destroyed in reverse order on the thread that made them.
 */
#include "common/kyv_reader_budget.h"

#include <algorithm>
#include <atomic>

#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace detail {
// Counts the budgets alive across all threads, so a nonzero value does not mean that the calling
// thread has one.
std::atomic<int> g_readerWorkBudgets{0};
}

namespace {

thread_local ReaderWorkBudget* t_budget = nullptr;

// Tested before adding, because a wrapped sum would turn a huge limit into a small one, or bring
// an overspent count back under its limit.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
// The b != 0 test comes first to guard the division.
uint64_t saturating_mul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

}  // namespace

void detail::ChargeReaderWorkBudget(uint64_t units) { ChargeReaderWork(units); }
void detail::ChargeReaderPictureMemoryBudget(uint64_t units) { ChargeReaderPictureMemory(units); }

ReaderWorkBudget::ReaderWorkBudget(const string& file) : m_file(file), m_previous(t_budget) {
    t_budget = this;
    detail::g_readerWorkBudgets.fetch_add(1, std::memory_order_relaxed);
}

ReaderWorkBudget::ReaderWorkBudget(ForFrame, const string& what, uint64_t bytes)
    : ReaderWorkBudget(what) {
    // The delegated constructor has already made this budget current. The allowance is assigned,
    // not added, so it replaces the starting value used for an opening.
    m_frame = true;
    m_allowed = saturating_add(kFrameConstant, saturating_mul(bytes, kPerFileByte));
}

ReaderWorkBudget::~ReaderWorkBudget() {
    detail::g_readerWorkBudgets.fetch_sub(1, std::memory_order_relaxed);
    t_budget = m_previous;
    // Frames come by the thousand: only an opening tells what it did.
    if (!m_frame)
        trace(
            L"Opening '%s' did %llu of its %llu work units and made %llu of its %llu units of picture "
            L"memory\n",
            m_file.c_str(), m_spent, m_allowed, m_pictureSpent, m_pictureAllowed);
}

ReaderWorkBudget* ReaderWorkBudget::Current() { return t_budget; }

// Lends an existing budget to this thread for a scope, without counting it as a new one; null
// switches charging off until the destructor restores the earlier budget.
ReaderWorkBudgetOnThread::ReaderWorkBudgetOnThread(ReaderWorkBudget* budget) : m_before(t_budget) {
    t_budget = budget;
}

ReaderWorkBudgetOnThread::~ReaderWorkBudgetOnThread() { t_budget = m_before; }

// Tests what was charged so far, without adding to it or looking at the stop flag.
void ReaderWorkBudget::Check() const {
    if (m_spent > m_allowed) Refuse();
}

void ReaderWorkBudget::Refuse() const {
    string message;
    if (m_frame) {
        message.format(L"%s takes more work than one frame may (%llu units of %llu)", m_file.c_str(), m_spent,
                       m_allowed);
        KYV_THROW(reader_work_exceeded, message);
    }
    message.format(L"reading '%s' takes more work than a file of its size may (%llu units of %llu); it "
                   L"was not opened",
                   m_file.c_str(), m_spent, m_allowed);
    KYV_THROW(reader_work_exceeded, message);
}

void AllowReaderWorkForFile(uint64_t bytes) {
    if (ReaderWorkBudget* budget = t_budget)
        budget->m_allowed = saturating_add(budget->m_allowed, saturating_mul(bytes, ReaderWorkBudget::kPerFileByte));
}

void AllowReaderWorkForPicture() {
    // The watch is called even when this thread has no budget.
    if (const ReaderPictureWatch watch = detail::g_readerPictureWatch.load(std::memory_order_relaxed)) watch();
    if (ReaderWorkBudget* budget = t_budget)
        budget->m_allowed = saturating_add(budget->m_allowed, ReaderWorkBudget::kPerPicture);
}

void AllowReaderMemoryForPictures(uint64_t pictureBytes, uint64_t threads) {
    AllowReaderMemoryForPictureCount(pictureBytes,
                                     saturating_mul(threads, ReaderWorkBudget::kPicturesPerThread));
}

void AllowReaderMemoryForPictureCount(uint64_t pictureBytes, uint64_t pictures) {
    if (ReaderWorkBudget* budget = t_budget)
        budget->m_pictureAllowed = saturating_add(budget->m_pictureAllowed,
                                                  saturating_mul(ReaderMemoryUnits(pictureBytes), pictures));
}

void ChargeReaderPictureMemory(uint64_t units) {
    ReaderWorkBudget* budget = t_budget;
    if (budget == nullptr) return;
    // The inner min keeps the subtraction from wrapping. With 100 allowed, 80 spent and 50
    // charged, the room is 20, so 20 are covered and 30 go on as work.
    const uint64_t room =
        budget->m_pictureAllowed - std::min(budget->m_pictureSpent, budget->m_pictureAllowed);
    const uint64_t covered = std::min(units, room);
    budget->m_pictureSpent += covered;
    // What the picture does not allow is work, checked as work is (the stop flag too).
    ChargeReaderWork(units - covered);
}

void ChargeReaderWork(uint64_t units) {
    ReaderWorkBudget* budget = t_budget;
    if (budget == nullptr) return;
    // Tested before counting, so a charge of 0 units, as when picture memory covers everything,
    // still notices the stop.
    if (budget->m_stop != nullptr && budget->m_stop->load(std::memory_order_relaxed))
        KYV_THROW(reader_work_stopped, L"the reading is no longer wanted");
    budget->m_spent = saturating_add(budget->m_spent, units);
    // Spending exactly the limit passes. The excess stays counted after the throw, so the next
    // charge throws again unless the limit was raised enough.
    if (budget->m_spent > budget->m_allowed) budget->Refuse();
}

}  // namespace KYV
