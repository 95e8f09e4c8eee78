// The work budget of one opening (common/kyv_reader_budget.h) with the Matroska reader's own count
// charged to it too: armed on the opening thread while a player window opens its file, its side
// files and its first picture.
#pragma once

#include "common/kyv_reader_budget.h"

namespace KYV {

class OpeningWorkBudget {
public:
    explicit OpeningWorkBudget(const string& file);
    OpeningWorkBudget(const OpeningWorkBudget&) = delete;
    OpeningWorkBudget& operator=(const OpeningWorkBudget&) = delete;

    const ReaderWorkBudget& budget() const { return m_budget; }
    // To carry to the thread that reads the file (ReaderWorkBudgetOnThread).
    ReaderWorkBudget& budget() { return m_budget; }
    // Every later charge throws reader_work_stopped once stop is set; stop outlives the budget.
    void StopWhen(const std::atomic<bool>& stop) { m_budget.StopWhen(stop); }
    // Throws the refusal naming the file when the opening's work passed its budget, also when a
    // reader on the way swallowed it and carried on.
    void Check() const { m_budget.Check(); }

private:
    ReaderWorkBudget m_budget;
};

}  // namespace KYV
