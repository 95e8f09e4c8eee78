// The decoding engine's output slots, workers and call records.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "media/KYVDecoderEx.h"

namespace KYV {

// A sample without a readable key-frame attribute is taken for a frame that depends on its
// predecessor: sent to another worker it would decode wrong.
inline bool IsKeyFrameSample(IMediaSample& sample) {
    try {
        return sample.IsKeyFrame();
    } catch (const exception&) {
        return false;
    }
}

// One output slot. States (busy, done, failed): idle (no, no, no); queued or decoding (yes, no,
// no); decoded (yes, yes, no), also while kept; failed (yes, no, yes), left by the retrieval that
// reports it or by Flush.
class KYVDecoderEx::SampleEntry : public std::enable_shared_from_this<KYVDecoderEx::SampleEntry> {
public:
    // A guarded buffer of bufferSize bytes (out_of_memory_exception when it cannot be had) and the
    // output sample over it.
    explicit SampleEntry(unsigned long long bufferSize);
    virtual ~SampleEntry();
    SampleEntry(const SampleEntry&) = delete;
    SampleEntry& operator=(const SampleEntry&) = delete;

    IMediaSample* input = nullptr;            // owned while in flight
    std::unique_ptr<BaseMediaSample> output;  // borrows buffer (copy mode 0)
    WorkingThread* worker = nullptr;          // given this slot; null when idle or decoded
    DecoderRecord* decoder = nullptr;         // the decoder of its chain; null when idle or decoded
    unsigned long long submission = 0;       // the submission's number, in the order of submission
    // The reading whose work the submission's decode is (SetNextSampleOfReading), or null: set as
    // the slot is claimed, read by its worker only while the decode runs.
    ReaderWorkBudget* reading = nullptr;
    std::atomic<bool> busy{false};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    unsigned char* buffer = nullptr;  // guarded allocation
    unsigned long long bufferSize = 0;
    // The decoded pixels stay in the buffer of the decoder that wrote them (lent; output
    // borrows it) until that decoder is about to write it again, when the worker copies them into
    // buffer first, or until retrieval is done with them: a frame taken soon after it was decoded
    // is never copied, and buffer is not written for it. The lock is held by retrieval while its
    // callback reads the pixels and by the worker (decoding with that decoder) that takes them back.
    // Both are changed under it; only the worker decoding with the lender makes a borrow, everyone
    // else only ends one, so that worker reads them without the lock to pass over a borrow its
    // decode leaves alone: a kept frame's pixels may be read for a long time (a large picture
    // copied into the cache), and a decode that writes the decoder's other picture must not wait
    // for that.
    std::mutex pixels;
    std::atomic<const unsigned char*> lent{nullptr};
    std::atomic<DecoderRecord*> lender{nullptr};
    // Kept by retrieval (KeptDecodedFrame) after it was taken off the queue: busy, and out of the
    // queue. Guarded by pixels.
    bool kept = false;
};

// One decoder and what the engine knows of it. Used by one worker at a time: the worker given the
// submissions of the chain that took it, made from that worker's record before its first decode
// when the engine did not make it (DoTransform).
class KYVDecoderEx::DecoderRecord {
public:
    DecoderRecord() = default;
    explicit DecoderRecord(std::unique_ptr<BinaryDecoder> made) : decoder(std::move(made)) {}
    DecoderRecord(const DecoderRecord&) = delete;
    DecoderRecord& operator=(const DecoderRecord&) = delete;

    // A new decoder (or none): none of its picture buffers written yet.
    void UseDecoder(std::unique_ptr<BinaryDecoder> made) {
        decoder = std::move(made);
        written.clear();
    }

    std::unique_ptr<BinaryDecoder> decoder;
    // The picture buffers of decoder that a decode has written.
    std::vector<const unsigned char*> written;
    // The slots its buffers may be lent to: the decoding worker's thread's, and Flush's while every
    // worker is idle.
    std::vector<SampleEntry*> borrowers;
    // Submissions given to it that are not finished: counted up at submission, down (release) by
    // the worker as the last thing it does with the record, or set to 0 by Flush once every
    // worker is idle. At 0 (acquire) no worker touches it and a new chain may take it.
    std::atomic<unsigned> pending{0};
};

// One worker: an asynchronous-call thread, the record its decoders are made from, and the decoder
// its last chain took.
class KYVDecoderEx::WorkingThread {
public:
    WorkingThread(KYVDecoderEx& engine, const Init_decode_info_typeEX& record);
    // Stops the thread (the running call finishes, queued calls are dropped); never throws.
    virtual ~WorkingThread();
    WorkingThread(const WorkingThread&) = delete;
    WorkingThread& operator=(const WorkingThread&) = delete;

    AsyncCallHandler handler;
    Init_decode_info_typeEX record;
    DecoderRecord* lastDecoder = nullptr;  // under the submission lock
};

// One submission, queued on the chosen worker; the worker's handler deletes it after the call.
class KYVDecoderEx::AsynCallParameter : public IAsyncCallParameter {
public:
    explicit AsynCallParameter(SampleEntry& entry) : slot(entry) {}

    SampleEntry& slot;
    // Set once the slot is done or has failed: an error after that (from the listener, or the
    // decoding error travelling on to OnError) no longer touches the slot, which may already be in
    // use again.
    bool finished = false;
};

}  // namespace KYV
