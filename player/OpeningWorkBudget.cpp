#include "player/OpeningWorkBudget.h"

#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

namespace KYV {

namespace {

// The Matroska reader tells its element reads and other work in steps, on the reading thread.
void ChargeMatroskaWork(unsigned long long done) { ChargeReaderWork(done); }

}  // namespace

OpeningWorkBudget::OpeningWorkBudget(const string& file) : m_budget(file) {
    // Left in place afterwards: it charges nothing on a thread without an opening under way.
    MKV::ReaderMemory::SetWorkWatch(&ChargeMatroskaWork);
}

}  // namespace KYV
