// The decoding engine: decodes the encoded frames of one fractal video stream on several worker
// threads and hands the decoded frames back strictly in the order in which they were submitted.
//
// Placement: every fractal decoder keeps state from the frames it decoded before (the previous
// picture, the colour-fill code of the last header), so a stream is decoded in chains. A sample
// marked as a key frame needs nothing decoded before it and goes to the least-loaded worker (pending
// calls plus the running one; ties go to the first met from a rotating start); every other sample
// goes to the worker that was given the sample submitted just before it. Flush starts the rotation
// again at the first worker.
//
// Decoders: they follow the chains, not the workers. A key frame's chain takes a decoder that no
// submission in flight was given (preferably the one its worker had last), or a new one when all
// are busy; the chain's other samples go to that decoder as they go to its worker. So the engine
// has no more decoders than chains in flight at once, whichever workers the rotation picks. A
// decoder is used by one thread at a time: its chain's samples all go to one worker, and a chain
// takes it only once every submission given to it is finished (its count of them is 0).
//
// Threads: each worker (an AsyncCallHandler) runs OnInvoke, DoTransform, OnError and the listener's
// OnSampleDecoded and OnDecodingError; the caller's threads run everything else. Workers take no
// lock of the engine but the completion lock and the pixels lock of a slot their decoder lent its
// picture to, each alone. Lock order, outermost first: submission, retrieval, flush, queue, slot, a
// slot's pixels, worker choice, completion. SetNextSample holds the submission lock (under which
// alone a chain's decoder is chosen), GetNextSample the retrieval lock (and the front slot's pixels
// lock around its callback), Flush (and Rescale) the submission, retrieval, flush and queue locks,
// each for the whole call. A listener must not call back into the engine.
//
// Decoded pixels: a decoded frame borrows its decoder's picture until the decoder is about to
// write that buffer again (two decodes of that decoder later), when the worker decoding copies the
// pixels into the slot's own buffer first; retrieval soon after decoding copies nothing. A
// retrieval may keep its frame past the call (KeptDecodedFrame): the borrow goes on until the frame
// is let go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "common/AsyncCallHandler.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_time.h"
#include "common/kyv_variant.h"
#include "decoder/BinaryDecoder.h"
#include "media/MediaSample.h"
#include "media/VideoMediaStream.h"

namespace KYV {

// Keys of the map that KYVDecoderEx::GetSampleInfo fills.
enum AttributeID : int32_t {
    kSampleInfoFrameType = 0,    // integer: 0 I-frame (coded type 1), 1 P-frame (0), 3 static (2)
    kSampleInfoDisplayFlag = 1,  // bool: true = show the frame
};

// A submission whose decoding failed, met by retrieval: the engine's text with the number of the
// sample that failed (0 when it had none) and whether it was a key frame.
class frame_decoding_exception : public exception {
public:
    frame_decoding_exception(const wchar_t* message, const wchar_t* file, int line, const char* function,
                             unsigned long long sampleNumber, bool keyFrame = false)
        : exception(message, file, line, function), m_sampleNumber(sampleNumber), m_keyFrame(keyFrame) {}
    unsigned long long sample_number() const { return m_sampleNumber; }
    bool key_frame() const { return m_keyFrame; }

private:
    unsigned long long m_sampleNumber;
    bool m_keyFrame;
};

// Notifications of the engine, called on worker threads (OnAcceptingMoreSamples on the thread
// that retrieves).
class IKYVDecoderExListener {
public:
    virtual ~IKYVDecoderExListener() = default;
    virtual void OnAcceptingMoreSamples() = 0;
    virtual void OnSampleDecoded() = 0;
    virtual void OnDecodingError(exception& error) = 0;
};

// callback(a, decoded, b): decoded is the slot's output BaseMediaSample, whose pixels are valid only
// during the call.
using KYVDecoderExCopyCallback = void (*)(void* a, void* decoded, void* b);

class KeptDecodedFrame;

class KYVDecoderEx : public IAsyncCallListener {
public:
    class SampleEntry;
    class WorkingThread;
    class DecoderRecord;
    class AsynCallParameter;
    class DecodeRunning;
    class HeldDropped;
    // Makes one decoder (a new object the engine owns).
    using DecoderFactory = std::function<BinaryDecoder*()>;

    // The stream must outlive the engine; listener may be null. Refused: no worker, fewer slots
    // than workers, a decoded frame whose byte size does not fit 32 bits; a failure of the first
    // decoder or of a slot buffer stops and frees everything made before the error leaves.
    KYVDecoderEx(VELOMAVideoMediaStream& stream, unsigned short numberOfWorkingThread,
                 unsigned short sampleEntryBufferSize, IKYVDecoderExListener* listener);
    KYVDecoderEx(VELOMAVideoMediaStream& stream, unsigned short numberOfWorkingThread,
                 unsigned short sampleEntryBufferSize, IKYVDecoderExListener* listener,
                 DecoderFactory makeDecoder);
    // Flushes and stops the workers; never throws.
    ~KYVDecoderEx() override;
    KYVDecoderEx(const KYVDecoderEx&) = delete;
    KYVDecoderEx& operator=(const KYVDecoderEx&) = delete;

    void OnInvoke(IAsyncCallParameter& call, AsyncCallHandler& handler) override;
    void OnError(exception& error, IAsyncCallParameter& call, AsyncCallHandler& handler) override;

    // True when a slot was idle: the engine then owns sample (a heap object) and deletes it once
    // decoded or flushed. False leaves it to the caller.
    virtual bool SetNextSample(IMediaSample& sample);
    // As above, for a frame whose decode is part of a reading under way on the calling thread (an
    // opening's first picture): its worker charges the decode's work to reading, carried to it for
    // the decode instead of the budget of a frame of its own, so that the reading's stop
    // (ReaderWorkBudget::StopWhen) ends the decode at its next count, between two rows of blocks or
    // two bands of the picture, and its refusal refuses it. A decode so ended fails as a damaged
    // frame does (retrieval throws frame_decoding_exception and hands out no picture). The caller
    // retrieves the frame, or flushes, before reading ends, and charges nothing to reading
    // meanwhile: one budget is charged on one thread at a time.
    bool SetNextSampleOfReading(IMediaSample& sample, ReaderWorkBudget& reading);
    // The oldest submission, once decoded: callback(a, decoded, b) is called, then a new sample with
    // the decoded frame's attributes (and the copy time) is returned; it borrows the slot's buffer,
    // which is reused by later submissions. Null at once when nothing is in flight. A submission
    // whose decoding failed throws frame_decoding_exception "KYV::KYVDecoderEx decoding thread had
    // exception" with its sample's number, once: it is forgotten (its slot idle again), and the
    // next retrieval goes on with the submission after it. An error of the callback passes out
    // (the slot is freed all the same).
    virtual BaseMediaSample* GetNextSample(void* a, void* b, KYVDecoderExCopyCallback callback);
    // As above, but a wait for the oldest submission ends as soon as giveUp() is true: null is
    // returned then and the submission stays the oldest. giveUp is called under the engine's
    // completion lock (it must be quick and take no lock of the engine); whoever makes it true
    // calls WakeRetrieval, so that a retrieval waiting now tests it again at once.
    BaseMediaSample* GetNextSample(void* a, void* b, KYVDecoderExCopyCallback callback,
                                   const std::function<bool()>& giveUp);
    // As above, and a frame decoded is kept past the call when keep is not null (*keep): a caller
    // can show it before it copies it anywhere. Its pixels are then read through the kept frame
    // alone, not through the sample returned.
    BaseMediaSample* GetNextSample(void* a, void* b, KYVDecoderExCopyCallback callback,
                                   const std::function<bool()>& giveUp, std::unique_ptr<KeptDecodedFrame>* keep);
    void WakeRetrieval();
    // Whether the oldest submission in flight is decoded (or failed): a retrieval now finds it
    // finished and waits for no worker. False when nothing is in flight.
    virtual bool IsNextSampleFinished();
    virtual bool IsAcceptingMoreSamples();
    // Drops queued work, waits for running decodes, frees every slot in flight and all failure
    // state.
    virtual void Flush();
    // Flushes and rebuilds decoders and slots for the stream's current scaling ratio; on failure
    // the engine stays as it was.
    virtual void Rescale();
    // Workers decoding now.
    virtual unsigned short GetNumberOfActiveThread();
    // Submissions queued on the workers that no worker has started yet.
    size_t GetNumberOfQueuedSamples();
    // Submissions not yet retrieved: queued, decoding or decoded.
    size_t GetNumberOfSamplesInFlight();
    // Output slots, idle or in flight.
    size_t GetNumberOfSlots();
    // Whether the caller waits for the frames in the order it submitted them (a player whose clock
    // stands until its lead is cached). While on, a worker starts a decode only when its
    // submission is the oldest not yet decoded, or when fewer than kDecodesBesideOldest decodes of
    // later submissions run and it is the next one ahead: each worker decodes a chain of its own,
    // and the frame waited for would otherwise share the processors with a decode of every other
    // chain and come last. The next one ahead is the earliest submission that a worker with
    // nothing decoding has next (so the chains after the oldest's are decoded ahead in their
    // order, not in the order their workers come free), passing over one whose decode would make
    // its chain's decoder or write one of its pictures for the first time: memory written for the
    // first time is dear on some machines, and the frame waited for and the pictures it goes into
    // would share it; such a decode waits until its submission is the oldest, as with one worker.
    // The frame waited for is then decoded beside at most that many others, however many workers
    // there are, and never later than with fewer. Off (the default), every worker decodes as soon
    // as it has work. A submission held back when a Flush, a Rescale or the engine's end comes,
    // or whose decode would begin while one is under way, is dropped undecoded (the Flush frees
    // its slot).
    static constexpr unsigned kDecodesBesideOldest = 1;
    virtual void ServeOldestFirst(bool on);
    // Workers holding back a submission now (ServeOldestFirst).
    size_t GetNumberOfHeldSubmissions();
    // Grows the output slots to count (never shrinks), the new ones idle; work in flight goes on.
    // Every byte of the new buffers is written on the calling thread before they join, so that no
    // worker decoding into one meets its fresh pages. A buffer that cannot be had throws
    // out_of_memory_exception and leaves the slots as they were. The writing asks stop between its
    // parts (common/kyv_fresh_memory.h): told to stop, the call ends there and no new slot joins.
    void ReserveSlots(size_t count, const std::function<bool()>& stop = {});

    static std::map<AttributeID, LiberalVariant>& GetSampleInfo(IMediaSample& sample,
                                                                std::map<AttributeID, LiberalVariant>& info);
    // The fractal decoder's version text.
    static string GetVersion();
    // The decoders' initialisation record for the stream's current scaling ratio, and the byte size
    // of a decoded frame (computed in 64 bits, saturating).
    void BuildInitDecodeInfo(Init_decode_info_typeEX& info, unsigned long long& size) const;
    // The same for a stream at a zoom factor (1: the coded size), whatever its scaling ratio.
    static void BuildInitDecodeInfo(const VELOMAVideoMediaStream& stream, unsigned long long zoom,
                                    Init_decode_info_typeEX& info, unsigned long long& size);
    // The byte size of a frame an engine made now for the stream would decode (its current scaling
    // ratio): what its decoders' buffers and its slots follow.
    static unsigned long long DecodedFrameBytes(const VELOMAVideoMediaStream& stream);

protected:
    // Decodes the slot's input, on the worker the slot was given to: the output borrows the
    // decoder's picture (see SampleEntry), or holds a copy in the slot's buffer.
    virtual void DoTransform(SampleEntry& slot);

private:
    bool Submit(IMediaSample& sample, ReaderWorkBudget* reading);
    static void RefuseOversizedFrame(unsigned long long size, const char* function);
    std::unique_ptr<BinaryDecoder> MakeDecoder(const Init_decode_info_typeEX& info) const;
    std::vector<std::shared_ptr<SampleEntry>> MakeSlots(size_t count, unsigned long long size) const;
    SampleEntry* ClaimIdleSlot(IMediaSample& sample);
    WorkingThread* ChooseWorker(bool keyFrame);
    // The decoder of the chain the sample joins (under the submission lock, after ChooseWorker):
    // the current chain's, or for a key frame an idle one, the worker's last preferred.
    DecoderRecord* ChooseDecoder(WorkingThread& worker, bool keyFrame);
    // A submission not yet decoded or failed: its worker, whether the worker has come to it (and
    // then whether its decode writes memory for the first time), holds it back, and whether its
    // decode began and ended.
    struct Turn {
        const WorkingThread* worker = nullptr;
        bool arrived = false;
        bool firstWriting = false;
        bool held = false;
        bool begun = false;
        bool ended = false;
    };
    // On the worker, before it decodes the slot: waits while the slot is held back for the oldest
    // submission (ServeOldestFirst). False when a Flush or the engine's end drops it:
    // the worker leaves it alone. True when it decodes: its decode runs until EndOfDecode.
    bool WaitForTurn(SampleEntry& slot);
    // Under the completion lock: the submission a decode beside the oldest goes to (see
    // ServeOldestFirst), or none (the largest number).
    unsigned long long NextAhead() const;
    // Under the completion lock: the oldest submission whose decode has not ended (the frame the
    // caller waits for), or none (the largest number).
    unsigned long long OldestWaitedFor() const;
    // Under the completion lock: the decodes running of submissions later than that.
    unsigned DecodesBesideOldest() const;
    // Under the completion lock: whether the submission's decode may begin now.
    bool MayBegin(unsigned long long submission, const Turn& turn) const;
    // On the slot's worker: whether its decode makes its decoder or writes one of the decoder's
    // pictures for the first time.
    static bool WritesFirstTime(const SampleEntry& slot);
    void EndOfDecode(unsigned long long submission);
    // Whether workers holding a submission back drop it (a Flush or the end under way).
    void DropHeld(bool drop);
    // True once the slot is decoded or failed; false when giveUp ended the wait first.
    bool WaitUntilFinished(SampleEntry& slot, const std::function<bool()>& giveUp);
    void Finish(SampleEntry& slot, bool failed);
    // The pixels the decoder lent from buffer go into their slots' own buffers, before the decoder
    // writes it again; borrows that ended are forgotten.
    static void TakeBackLentPixels(DecoderRecord& decoder, const unsigned char* buffer);
    // Ends every borrow (workers idle); a kept frame's pixels go into its slot's buffer first.
    void EndBorrows();
    void FlushLocked();
    // Stops the workers, then frees the slots; never throws.
    void ReleaseAll() noexcept;

    // Shared with the frames kept (KeptDecodedFrame), which may outlive the engine or a Rescale.
    std::vector<std::shared_ptr<SampleEntry>> m_slots;
    std::deque<SampleEntry*> m_queue;  // in flight, oldest submission first
    std::vector<std::unique_ptr<WorkingThread>> m_workers;
    // Made as chains need them (the first with the engine); changed under the submission lock.
    std::vector<std::unique_ptr<DecoderRecord>> m_decoders;
    std::mutex m_slotLock;          // the choice of an idle slot
    std::mutex m_queueLock;         // the output queue
    std::mutex m_workerChoiceLock;  // the current worker and the next worker index
    std::mutex m_submissionLock;    // the whole of SetNextSample
    std::mutex m_retrievalLock;     // the whole of GetNextSample
    std::mutex m_flushLock;         // Flush alone
    std::mutex m_completionLock;    // slots becoming done or failed
    std::condition_variable m_completion;
    // Under the completion lock: the submissions not yet decoded or failed by number (the first is
    // the oldest), whether the oldest is served first, and whether the workers holding a
    // submission back are to drop it (a Flush or the end under way).
    std::map<unsigned long long, Turn> m_unfinished;
    unsigned long long m_nextSubmission = 0;  // under the submission lock
    bool m_oldestFirst = false;
    bool m_dropHeld = false;
    WorkingThread* m_currentWorker = nullptr;  // given the last submission
    DecoderRecord* m_currentDecoder = nullptr;  // the decoder of m_currentWorker's chain
    unsigned long long m_nextWorkerIndex = 0;  // where the next least-loaded search starts
    VELOMAVideoMediaStream& m_stream;
    IKYVDecoderExListener* m_listener;
    stopwatch m_clock;  // stamps the start of every decode
    DecoderFactory m_makeDecoder;
};

// A decoded frame kept past its retrieval (KYVDecoderEx::GetNextSample's keep). While it lives, its
// slot takes no submission and its pixels stay as decoded: a worker about to write over the
// decoder's picture they are lent from copies them into the slot's own buffer first, and so do a
// Flush, a Rescale and the engine's end. It may outlive the engine.
class KeptDecodedFrame {
public:
    explicit KeptDecodedFrame(std::shared_ptr<KYVDecoderEx::SampleEntry> slot);
    // The slot takes submissions again.
    ~KeptDecodedFrame();
    KeptDecodedFrame(const KeptDecodedFrame&) = delete;
    KeptDecodedFrame& operator=(const KeptDecodedFrame&) = delete;

    // reader(decoded), the pixels held still for the call: decoded is the frame retrieval handed out
    // (its attributes; its data, the pixels). From any thread; reader must not call the engine.
    void Read(const std::function<void(IMediaSample& decoded)>& reader) const;

private:
    std::shared_ptr<KYVDecoderEx::SampleEntry> m_slot;
};

}  // namespace KYV
