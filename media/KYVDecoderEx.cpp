// The engine's life and its callers' side: construction, submission with the placement rule,
// retrieval in submission order, Flush, Rescale and destruction.
#include "media/KYVDecoderEx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/kyv_fresh_memory.h"
#include "common/kyv_reader_work.h"
#include "media/KYVDecoderExInternal.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

BinaryDecoder* MakeBinaryDecoder() { return new BinaryDecoder(); }

}  // namespace

// Ends a Flush's dropping of held submissions, whatever way the Flush ends.
class KYVDecoderEx::HeldDropped {
public:
    explicit HeldDropped(KYVDecoderEx& engine) : m_engine(engine) {}
    ~HeldDropped() {
        try {
            m_engine.DropHeld(false);
        } catch (...) {
            // The lock could not be taken: the next Flush sets it anew.
        }
    }
    HeldDropped(const HeldDropped&) = delete;
    HeldDropped& operator=(const HeldDropped&) = delete;

private:
    KYVDecoderEx& m_engine;
};

void KYVDecoderEx::DropHeld(bool drop) {
    {
        std::lock_guard<std::mutex> lock(m_completionLock);
        m_dropHeld = drop;
    }
    m_completion.notify_all();
}

namespace {

// Frees a slot taken off the queue when retrieval ends, whatever way it ends.
class SlotRelease {
public:
    explicit SlotRelease(KYVDecoderEx::SampleEntry& slot) : m_slot(&slot) {}
    ~SlotRelease() { Now(); }
    SlotRelease(const SlotRelease&) = delete;
    SlotRelease& operator=(const SlotRelease&) = delete;

    // The slot stays busy: it is kept.
    void Dismiss() { m_slot = nullptr; }

    void Now() {
        if (m_slot == nullptr) return;
        m_slot->done = false;
        m_slot->failed = false;
        m_slot->busy = false;
        m_slot = nullptr;
    }

private:
    KYVDecoderEx::SampleEntry* m_slot;
};

// Holds the slot's pixels while retrieval reads them, and ends a borrow of a decoder's picture when
// it is done, whatever way it ends: the slot then owns its output again.
class PixelsRead {
public:
    explicit PixelsRead(KYVDecoderEx::SampleEntry& slot) : m_slot(slot), m_lock(slot.pixels) {}
    ~PixelsRead() {
        if (m_slot.kept) return;  // the borrow goes on
        m_slot.lent = nullptr;
        m_slot.lender = nullptr;
        m_slot.output->SetData(m_slot.buffer);
    }
    PixelsRead(const PixelsRead&) = delete;
    PixelsRead& operator=(const PixelsRead&) = delete;

private:
    KYVDecoderEx::SampleEntry& m_slot;
    std::lock_guard<std::mutex> m_lock;
};

}  // namespace

KYVDecoderEx::KYVDecoderEx(VELOMAVideoMediaStream& stream, unsigned short numberOfWorkingThread,
                           unsigned short sampleEntryBufferSize, IKYVDecoderExListener* listener)
    : KYVDecoderEx(stream, numberOfWorkingThread, sampleEntryBufferSize, listener, MakeBinaryDecoder) {}

KYVDecoderEx::KYVDecoderEx(VELOMAVideoMediaStream& stream, unsigned short numberOfWorkingThread,
                           unsigned short sampleEntryBufferSize, IKYVDecoderExListener* listener,
                           DecoderFactory makeDecoder)
    : m_stream(stream), m_listener(listener), m_makeDecoder(makeDecoder ? makeDecoder : MakeBinaryDecoder) {
    if (numberOfWorkingThread == 0)
        media_throw<exception>(L"numberOfWorkingThread must be at least 1", "KYVDecoderEx", __LINE__);
    if (sampleEntryBufferSize < numberOfWorkingThread)
        media_throw<exception>(L"sampleEntryBufferSize must be equal or greater than numberOfWorkingThread",
                               "KYVDecoderEx", 115);
    m_clock.reset();
    Init_decode_info_typeEX info;
    unsigned long long size = 0;
    BuildInitDecodeInfo(info, size);
    RefuseOversizedFrame(size, "KYVDecoderEx");
    try {
        // Only the first decoder is made now: a record the decoder refuses fails the engine at
        // once, and the others are made by workers before their first decodes with them, so that
        // an opening's first frame pays for the tables and buffers of one decoder.
        m_decoders.push_back(std::make_unique<DecoderRecord>(MakeDecoder(info)));
        for (unsigned short i = 0; i < numberOfWorkingThread; ++i)
            m_workers.push_back(std::make_unique<WorkingThread>(*this, info));
        m_currentWorker = m_workers.front().get();
        m_currentDecoder = m_decoders.front().get();
        m_currentWorker->lastDecoder = m_currentDecoder;
        m_slots = MakeSlots(sampleEntryBufferSize, size);
    } catch (...) {
        ReleaseAll();
        throw;
    }
}

KYVDecoderEx::~KYVDecoderEx() {
    try {
        Flush();
    } catch (...) {
        // Whatever Flush left in the slots goes with them below.
    }
    ReleaseAll();
}

void KYVDecoderEx::ReleaseAll() noexcept {
    // Workers first: a worker still running a call writes into its slot. A kept frame's pixels
    // leave its decoder's picture before the decoder goes (Flush did so already, unless it failed).
    // A worker holding a submission back drops it, so that its thread can end.
    try {
        DropHeld(true);
    } catch (...) {
        // A lock that could not be taken: no worker waits on it either.
    }
    // Every worker is told before any is waited for: each wakes to its end on its own turn of the
    // processors, which on a busy machine would otherwise add up, one after another.
    for (const std::unique_ptr<WorkingThread>& worker : m_workers) {
        try {
            worker->handler.TellStop();
        } catch (...) {
            // Stop below tells it again.
        }
    }
    for (const std::unique_ptr<WorkingThread>& worker : m_workers) {
        try {
            worker->handler.Stop();
        } catch (...) {
            // The worker's destructor tries once more.
        }
    }
    try {
        EndBorrows();
    } catch (...) {
        // A lock that could not be taken: nothing was lent through it.
    }
    m_workers.clear();
    m_decoders.clear();
    m_queue.clear();
    m_slots.clear();
}

void KYVDecoderEx::RefuseOversizedFrame(unsigned long long size, const char* function) {
    // The output sample's data size is a 32-bit value: a larger frame could never be handed out.
    if (size > UINT32_MAX)
        media_throw<exception>(L"Decoded frame size does not fit a sample", function, __LINE__);
}

std::unique_ptr<BinaryDecoder> KYVDecoderEx::MakeDecoder(const Init_decode_info_typeEX& info) const {
    std::unique_ptr<BinaryDecoder> decoder(m_makeDecoder());
    if (!decoder) media_throw<exception>(L"No decoder for a working thread", "MakeDecoder", __LINE__);
    // Init may raise the record's zoom; every decoder starts from the same record.
    Init_decode_info_typeEX record = info;
    decoder->Init(&record);
    return decoder;
}

std::vector<std::shared_ptr<KYVDecoderEx::SampleEntry>> KYVDecoderEx::MakeSlots(
    size_t count, unsigned long long size) const {
    // Buffers of the stream's picture: charged to the reading under way before they are made.
    CountReaderPictureMemory(static_cast<unsigned long long>(count) * size);
    std::vector<std::shared_ptr<SampleEntry>> slots;
    slots.reserve(count);
    for (size_t i = 0; i < count; ++i) slots.push_back(std::make_shared<SampleEntry>(size));
    return slots;
}

bool KYVDecoderEx::SetNextSample(IMediaSample& sample) { return Submit(sample, nullptr); }

bool KYVDecoderEx::SetNextSampleOfReading(IMediaSample& sample, ReaderWorkBudget& reading) {
    return Submit(sample, &reading);
}

bool KYVDecoderEx::Submit(IMediaSample& sample, ReaderWorkBudget* reading) {
    std::lock_guard<std::mutex> submission(m_submissionLock);
    SampleEntry* slot = ClaimIdleSlot(sample);
    if (slot == nullptr) return false;
    // Seen by the worker through the hand-over of the call below.
    slot->reading = reading;
    std::unique_ptr<AsynCallParameter> call;
    WorkingThread* worker = nullptr;
    try {
        call = std::make_unique<AsynCallParameter>(*slot);
        const bool keyFrame = IsKeyFrameSample(sample);
        // A record for a new chain is made, when every one is busy, before the worker is chosen:
        // nothing after the choice may fail, so that the current worker and the current decoder
        // change together. Counts only fall meanwhile: the one made stays idle.
        if (keyFrame && std::none_of(m_decoders.begin(), m_decoders.end(), [](const auto& d) {
                return d->pending.load(std::memory_order_acquire) == 0;
            }))
            m_decoders.push_back(std::make_unique<DecoderRecord>());
        worker = ChooseWorker(keyFrame);
        slot->decoder = ChooseDecoder(*worker, keyFrame);
        slot->worker = worker;
        std::lock_guard<std::mutex> queue(m_queueLock);
        // Unfinished before any worker can see the slot.
        slot->submission = m_nextSubmission;
        {
            std::lock_guard<std::mutex> completion(m_completionLock);
            m_unfinished[slot->submission].worker = worker;
        }
        try {
            m_queue.push_back(slot);
        } catch (...) {
            std::lock_guard<std::mutex> completion(m_completionLock);
            m_unfinished.erase(slot->submission);
            throw;
        }
        ++m_nextSubmission;
        slot->decoder->pending.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        // Not queued: the slot is idle again and the sample stays the caller's.
        slot->decoder = nullptr;
        slot->worker = nullptr;
        slot->input = nullptr;
        slot->busy = false;
        throw;
    }
    try {
        worker->handler.DoAsyncCall(*call);
        call.release();  // the handler owns it now
    } catch (...) {
        // Queued but never to be decoded: the engine keeps the sample, and retrieval reports the
        // slot as failed, as it reports every decoding error. No worker has the decoder for it.
        slot->decoder->pending.fetch_sub(1, std::memory_order_release);
        Finish(*slot, true);
    }
    return true;
}

KYVDecoderEx::SampleEntry* KYVDecoderEx::ClaimIdleSlot(IMediaSample& sample) {
    std::lock_guard<std::mutex> lock(m_slotLock);
    for (const std::shared_ptr<SampleEntry>& slot : m_slots) {
        if (!slot->busy) {
            slot->input = &sample;
            slot->done = false;
            slot->failed = false;
            slot->busy = true;
            return slot.get();
        }
    }
    return nullptr;
}

KYVDecoderEx::WorkingThread* KYVDecoderEx::ChooseWorker(bool keyFrame) {
    std::lock_guard<std::mutex> lock(m_workerChoiceLock);
    if (!keyFrame) return m_currentWorker;
    auto load = [](WorkingThread& worker) {
        return worker.handler.GetNumberOfPendingAsyncCalls() + (worker.handler.IsBusy() ? 1 : 0);
    };
    const size_t count = m_workers.size();
    size_t chosen = static_cast<size_t>(m_nextWorkerIndex % count);
    uint64_t chosenLoad = load(*m_workers[chosen]);
    for (size_t k = 1; k < count; ++k) {
        const size_t i = (static_cast<size_t>(m_nextWorkerIndex % count) + k) % count;
        const uint64_t l = load(*m_workers[i]);
        if (l < chosenLoad) {
            chosen = i;
            chosenLoad = l;
        }
    }
    m_currentWorker = m_workers[chosen].get();
    m_nextWorkerIndex = (chosen + 1) % count;
    return m_currentWorker;
}

KYVDecoderEx::DecoderRecord* KYVDecoderEx::ChooseDecoder(WorkingThread& worker, bool keyFrame) {
    if (!keyFrame) return m_currentDecoder;
    // Only an idle decoder: the chain that had it may still decode on another worker. The one the
    // worker had last keeps each worker on its own decoder while there are enough.
    auto idle = [](const DecoderRecord* d) { return d->pending.load(std::memory_order_acquire) == 0; };
    DecoderRecord* chosen = worker.lastDecoder != nullptr && idle(worker.lastDecoder) ? worker.lastDecoder : nullptr;
    for (size_t i = 0; chosen == nullptr && i < m_decoders.size(); ++i)
        if (idle(m_decoders[i].get())) chosen = m_decoders[i].get();
    worker.lastDecoder = chosen;
    m_currentDecoder = chosen;
    return chosen;
}

BaseMediaSample* KYVDecoderEx::GetNextSample(void* a, void* b, KYVDecoderExCopyCallback callback) {
    return GetNextSample(a, b, callback, std::function<bool()>());
}

BaseMediaSample* KYVDecoderEx::GetNextSample(void* a, void* b, KYVDecoderExCopyCallback callback,
                                             const std::function<bool()>& giveUp) {
    return GetNextSample(a, b, callback, giveUp, nullptr);
}

BaseMediaSample* KYVDecoderEx::GetNextSample(void* a, void* b, KYVDecoderExCopyCallback callback,
                                             const std::function<bool()>& giveUp,
                                             std::unique_ptr<KeptDecodedFrame>* keep) {
    std::lock_guard<std::mutex> retrieval(m_retrievalLock);
    SampleEntry* slot = nullptr;
    {
        std::lock_guard<std::mutex> queue(m_queueLock);
        if (m_queue.empty()) return nullptr;
        // Only retrieval and Flush take slots off the queue, and both hold the retrieval lock: the
        // front stays the front while we wait for it.
        slot = m_queue.front();
    }
    if (!WaitUntilFinished(*slot, giveUp)) return nullptr;
    {
        std::lock_guard<std::mutex> queue(m_queueLock);
        m_queue.pop_front();
    }
    SlotRelease release(*slot);
    std::optional<PixelsRead> reading(std::in_place, *slot);
    if (!slot->done) {
        // The failed submission is told once and forgotten, so that retrieval goes on with the
        // ones after it; the caller learns which frame failed. Its worker no longer touches the
        // slot (the failure was marked once the worker was done with it).
        std::unique_ptr<IMediaSample> failed(slot->input);
        slot->input = nullptr;
        slot->worker = nullptr;
        slot->decoder = nullptr;
        const unsigned long long number = failed ? failed->GetNumber() : 0;
        const bool key = failed && IsKeyFrameSample(*failed);
        failed.reset();
        reading.reset();
        release.Now();
        throw_traced(frame_decoding_exception(L"KYV::KYVDecoderEx decoding thread had exception",
                                              L"Unknown file", 331, "GetNextSample", number, key));
    }
    auto result = std::make_unique<BaseMediaSample>(*slot->output, kCopyModeBorrowed);
    stopwatch watch;
    if (callback != nullptr) callback(a, slot->output.get(), b);
    LiberalVariant copyTime;
    copyTime = watch.elapsed() * 1000.0;
    result->SetAttributeValue(kSampleCopyCallbackTime, copyTime);
    if (keep != nullptr) {
        // Made before the slot is marked, so that a failure leaves it to the release as usual.
        auto kept = std::make_unique<KeptDecodedFrame>(slot->shared_from_this());
        slot->kept = true;  // under the pixels lock, which reading holds
        release.Dismiss();
        *keep = std::move(kept);
    }
    reading.reset();
    release.Now();
    if (m_listener != nullptr && IsAcceptingMoreSamples()) m_listener->OnAcceptingMoreSamples();
    return result.release();
}

bool KYVDecoderEx::WaitUntilFinished(SampleEntry& slot, const std::function<bool()>& giveUp) {
    // Woken by the worker that finishes the slot (Finish), not by polling: a 1 ms sleep can last a
    // whole timer tick on Windows, far longer than the hand-over needs.
    std::unique_lock<std::mutex> lock(m_completionLock);
    m_completion.wait(lock, [&] { return slot.done || slot.failed || (giveUp && giveUp()); });
    return slot.done || slot.failed;
}

void KYVDecoderEx::WakeRetrieval() {
    // Taking the lock orders the caller's change of the give-up condition before the waiter's next
    // test of it.
    { std::lock_guard<std::mutex> lock(m_completionLock); }
    m_completion.notify_all();
}

void KYVDecoderEx::Finish(SampleEntry& slot, bool failed) {
    std::lock_guard<std::mutex> lock(m_completionLock);
    m_unfinished.erase(slot.submission);
    if (failed)
        slot.failed = true;
    else
        slot.done = true;
    m_completion.notify_all();
}

bool KYVDecoderEx::IsNextSampleFinished() {
    // The queue lock keeps the front where it is (retrieval and Flush take it to take slots off).
    std::lock_guard<std::mutex> queue(m_queueLock);
    if (m_queue.empty()) return false;
    std::lock_guard<std::mutex> lock(m_completionLock);
    return m_queue.front()->done || m_queue.front()->failed;
}

bool KYVDecoderEx::IsAcceptingMoreSamples() {
    std::lock_guard<std::mutex> lock(m_slotLock);
    for (const std::shared_ptr<SampleEntry>& slot : m_slots)
        if (!slot->busy) return true;
    return false;
}

unsigned short KYVDecoderEx::GetNumberOfActiveThread() {
    unsigned short active = 0;
    for (const std::unique_ptr<WorkingThread>& worker : m_workers)
        if (worker->handler.IsBusy()) ++active;
    return active;
}

size_t KYVDecoderEx::GetNumberOfSamplesInFlight() {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

size_t KYVDecoderEx::GetNumberOfQueuedSamples() {
    size_t queued = 0;
    for (const std::unique_ptr<WorkingThread>& worker : m_workers)
        queued += static_cast<size_t>(worker->handler.GetNumberOfPendingAsyncCalls());
    return queued;
}

size_t KYVDecoderEx::GetNumberOfSlots() {
    std::lock_guard<std::mutex> lock(m_slotLock);
    return m_slots.size();
}

void KYVDecoderEx::ReserveSlots(size_t count, const std::function<bool()>& stop) {
    // The new buffers are made and written without a lock: writing them may take long, and the
    // submissions go on meanwhile. The submission lock keeps Rescale from exchanging the slots while
    // they join; slots made for a size a Rescale has since changed go again. Queued slots are reached
    // through their own pointers, which stay where they are.
    size_t have = 0;
    unsigned long long size = 0;
    {
        std::lock_guard<std::mutex> submission(m_submissionLock);
        have = GetNumberOfSlots();
        if (count <= have) return;
        Init_decode_info_typeEX info;
        BuildInitDecodeInfo(info, size);
    }
    std::vector<std::shared_ptr<SampleEntry>> added = MakeSlots(count - have, size);
    for (const std::shared_ptr<SampleEntry>& slot : added)
        if (!WriteFreshMemory(slot->buffer, static_cast<size_t>(slot->bufferSize), stop)) return;
    std::lock_guard<std::mutex> submission(m_submissionLock);
    std::lock_guard<std::mutex> lock(m_slotLock);
    if (!m_slots.empty() && m_slots.front()->bufferSize != size) return;
    for (std::shared_ptr<SampleEntry>& slot : added) {
        if (m_slots.size() >= count) break;
        m_slots.push_back(std::move(slot));
    }
}

void KYVDecoderEx::Flush() {
    std::lock_guard<std::mutex> submission(m_submissionLock);
    std::lock_guard<std::mutex> retrieval(m_retrievalLock);
    std::lock_guard<std::mutex> flush(m_flushLock);
    std::lock_guard<std::mutex> queue(m_queueLock);
    FlushLocked();
}

void KYVDecoderEx::FlushLocked() {
    // Queued calls are dropped unrun, every worker's before the wait for any running call: while
    // one worker's call is awaited, a worker not yet purged would start its next call, and the
    // waits would add up instead of overlapping. Nothing new can be queued while the submission
    // lock is held.
    // A worker holding a submission back for the oldest drops it: its decode is not waited for.
    DropHeld(true);
    const HeldDropped dropped(*this);
    for (const std::unique_ptr<WorkingThread>& worker : m_workers) worker->handler.DropPending();
    for (const std::unique_ptr<WorkingThread>& worker : m_workers) worker->handler.WaitUntilIdle();
    {
        // Every submission in flight goes below: none is unfinished any more.
        std::lock_guard<std::mutex> lock(m_completionLock);
        m_unfinished.clear();
    }
    // The calls dropped never count their decoders' submissions finished; no worker has any
    // decoder now.
    for (const std::unique_ptr<DecoderRecord>& decoder : m_decoders) decoder->pending.store(0);
    EndBorrows();
    for (SampleEntry* slot : m_queue) {
        if (!slot->busy) media_throw<exception>(L"Logical error: Entry should by busy", "Flush", 510);
        delete slot->input;
        slot->input = nullptr;
        slot->worker = nullptr;
        slot->decoder = nullptr;
        slot->failed = false;
        slot->done = false;
        slot->busy = false;
    }
    m_queue.clear();
    std::lock_guard<std::mutex> lock(m_workerChoiceLock);
    m_nextWorkerIndex = 0;
}

void KYVDecoderEx::EndBorrows() {
    for (const std::unique_ptr<DecoderRecord>& decoder : m_decoders) decoder->borrowers.clear();
    std::lock_guard<std::mutex> lock(m_slotLock);
    for (const std::shared_ptr<SampleEntry>& slot : m_slots) {
        std::lock_guard<std::mutex> pixels(slot->pixels);
        // A kept frame's pixels are still wanted: they go where its decoder cannot write over them.
        if (slot->kept && slot->lent != nullptr)
            std::memcpy(slot->buffer, slot->lent, static_cast<size_t>(slot->bufferSize));
        slot->lent = nullptr;
        slot->lender = nullptr;
        slot->output->SetData(slot->buffer);
    }
}

void KYVDecoderEx::Rescale() {
    std::lock_guard<std::mutex> submission(m_submissionLock);
    std::lock_guard<std::mutex> retrieval(m_retrievalLock);
    std::lock_guard<std::mutex> flush(m_flushLock);
    std::lock_guard<std::mutex> queue(m_queueLock);
    FlushLocked();
    Init_decode_info_typeEX info;
    unsigned long long size = 0;
    BuildInitDecodeInfo(info, size);
    if (size > UINT32_MAX)
        media_throw<exception>(L"Decoded frame size does not fit a sample", "Rescale", __LINE__);
    // Everything new is made before anything old goes, so a failure leaves the engine as it was.
    std::vector<std::shared_ptr<SampleEntry>> slots = MakeSlots(m_slots.size(), size);
    // The first decoder now, the others as chains need them (as when the engine is made).
    std::vector<std::unique_ptr<DecoderRecord>> decoders;
    decoders.push_back(std::make_unique<DecoderRecord>(MakeDecoder(info)));
    // The workers are idle (purged, nothing queued) and no slot borrows a picture: the decoders
    // can be exchanged.
    for (const std::unique_ptr<WorkingThread>& worker : m_workers) {
        worker->record = info;
        worker->lastDecoder = nullptr;
    }
    m_decoders.swap(decoders);
    m_currentDecoder = m_decoders.front().get();
    m_currentWorker->lastDecoder = m_currentDecoder;
    std::lock_guard<std::mutex> slotLock(m_slotLock);
    m_slots.swap(slots);
}

KeptDecodedFrame::KeptDecodedFrame(std::shared_ptr<KYVDecoderEx::SampleEntry> slot) : m_slot(std::move(slot)) {}

KeptDecodedFrame::~KeptDecodedFrame() {
    {
        std::lock_guard<std::mutex> pixels(m_slot->pixels);
        m_slot->kept = false;
        m_slot->lent = nullptr;
        m_slot->lender = nullptr;
        m_slot->output->SetData(m_slot->buffer);
    }
    // The last: from here on the slot may be claimed again.
    m_slot->done = false;
    m_slot->failed = false;
    m_slot->busy = false;
}

void KeptDecodedFrame::Read(const std::function<void(IMediaSample& decoded)>& reader) const {
    std::lock_guard<std::mutex> pixels(m_slot->pixels);
    reader(*m_slot->output);
}

}  // namespace KYV
