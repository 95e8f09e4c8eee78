// The engine's worker side: slots and workers, the call that decodes one submission, failures,
// the decoders' initialisation record, and the sample information of an encoded frame.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "media/CodedFrame.h"
#include "media/GuardedBuffer.h"
#include "media/KYVDecoderEx.h"
#include "media/KYVDecoderExInternal.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

// Values the decoder cannot take become one it refuses (it wants positive 32-bit ones).
int32_t DecoderValue(unsigned long long value) {
    return value > INT32_MAX ? -1 : static_cast<int32_t>(value);
}

LiberalVariant Real(double value) {
    LiberalVariant v;
    v = value;
    return v;
}

// Counts a submission of the decoder finished when the worker is done with the decoder, whatever
// way the decode ends; from then on the worker leaves the record alone.
class DecoderDone {
public:
    explicit DecoderDone(std::atomic<unsigned>* pending) : m_pending(pending) {}
    ~DecoderDone() {
        if (m_pending != nullptr) m_pending->fetch_sub(1, std::memory_order_release);
    }
    DecoderDone(const DecoderDone&) = delete;
    DecoderDone& operator=(const DecoderDone&) = delete;

private:
    std::atomic<unsigned>* m_pending;
};

}  // namespace

// Ends a decode begun, whatever way it ends: its worker moves on to its next submission.
class KYVDecoderEx::DecodeRunning {
public:
    DecodeRunning(KYVDecoderEx& engine, unsigned long long submission) : m_engine(engine), m_submission(submission) {}
    ~DecodeRunning() { m_engine.EndOfDecode(m_submission); }
    DecodeRunning(const DecodeRunning&) = delete;
    DecodeRunning& operator=(const DecodeRunning&) = delete;

private:
    KYVDecoderEx& m_engine;
    unsigned long long m_submission;
};

bool KYVDecoderEx::WritesFirstTime(const SampleEntry& slot) {
    // Only this worker decodes with the chain's decoder, so nothing changes it while the worker
    // waits.
    const DecoderRecord* record = slot.decoder;
    if (record == nullptr) return false;
    if (!record->decoder) return true;
    const unsigned char* target = record->decoder->NextPictureBuffer();
    return target != nullptr && std::find(record->written.begin(), record->written.end(), target) == record->written.end();
}

unsigned long long KYVDecoderEx::NextAhead() const {
    // A worker with a decode begun has its next submission behind it; every other worker has come,
    // or is coming, to its earliest one.
    std::vector<const WorkingThread*> busy, passed;
    for (const auto& [number, turn] : m_unfinished)
        if (turn.begun && !turn.ended) busy.push_back(turn.worker);
    for (const auto& [number, turn] : m_unfinished) {
        if (turn.begun) continue;
        if (std::find(busy.begin(), busy.end(), turn.worker) != busy.end()) continue;
        if (std::find(passed.begin(), passed.end(), turn.worker) != passed.end()) continue;
        passed.push_back(turn.worker);
        // It waits to be the oldest: the one after it goes ahead meanwhile.
        if (turn.arrived && turn.firstWriting) continue;
        return number;
    }
    return UINT64_MAX;
}

unsigned long long KYVDecoderEx::OldestWaitedFor() const {
    // A decode that has ended is as good as finished: its worker only records it.
    for (const auto& [number, turn] : m_unfinished)
        if (!turn.ended) return number;
    return UINT64_MAX;
}

unsigned KYVDecoderEx::DecodesBesideOldest() const {
    // Counted now, not when they began: a decode begun ahead that comes to be the oldest's is
    // beside nothing.
    const unsigned long long oldest = OldestWaitedFor();
    unsigned running = 0;
    for (const auto& [number, turn] : m_unfinished)
        if (number > oldest && turn.begun && !turn.ended) ++running;
    return running;
}

bool KYVDecoderEx::MayBegin(unsigned long long submission, const Turn& turn) const {
    if (!m_oldestFirst || submission <= OldestWaitedFor()) return true;
    return !turn.firstWriting && DecodesBesideOldest() < kDecodesBesideOldest && NextAhead() == submission;
}

bool KYVDecoderEx::WaitForTurn(SampleEntry& slot) {
    const bool firstWriting = WritesFirstTime(slot);
    std::unique_lock<std::mutex> lock(m_completionLock);
    // A Flush or the end under way: the slot goes undecoded, whether held back or not.
    if (m_dropHeld) return false;
    const auto found = m_unfinished.find(slot.submission);
    // Every slot queued has its turn until it is finished: a missing one is served at once.
    if (found == m_unfinished.end()) return true;
    Turn& turn = found->second;
    turn.arrived = true;
    turn.firstWriting = firstWriting;
    if (!MayBegin(slot.submission, turn)) {
        // Its arrival may make a later one the next ahead.
        m_completion.notify_all();
        turn.held = true;
        m_completion.wait(lock, [&] { return m_dropHeld || MayBegin(slot.submission, turn); });
        turn.held = false;
        if (m_dropHeld) return false;
    }
    turn.begun = true;
    // Its worker is busy now: the next ahead may be another worker's.
    m_completion.notify_all();
    return true;
}

void KYVDecoderEx::EndOfDecode(unsigned long long submission) {
    {
        std::lock_guard<std::mutex> lock(m_completionLock);
        // Its worker comes to its next submission: a worker held for the next ahead must not pass
        // over it meanwhile.
        const auto turn = m_unfinished.find(submission);
        if (turn != m_unfinished.end()) turn->second.ended = true;
    }
    m_completion.notify_all();
}

void KYVDecoderEx::ServeOldestFirst(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_completionLock);
        if (m_oldestFirst == on) return;
        m_oldestFirst = on;
    }
    m_completion.notify_all();
}

size_t KYVDecoderEx::GetNumberOfHeldSubmissions() {
    // A worker woken to begin, which has not yet taken the lock, holds nothing back any more.
    std::lock_guard<std::mutex> lock(m_completionLock);
    size_t held = 0;
    for (const auto& [number, turn] : m_unfinished)
        if (turn.held && !m_dropHeld && !MayBegin(number, turn)) ++held;
    return held;
}

KYVDecoderEx::SampleEntry::SampleEntry(unsigned long long size) : bufferSize(size) {
    buffer = static_cast<unsigned char*>(GuardedBufferAlloc(size));
    if (buffer == nullptr)
        media_throw<out_of_memory_exception>(L"Failed to allocate a decoded frame buffer", "SampleEntry",
                                             __LINE__);
    try {
        // The engine refuses frames whose size does not fit 32 bits before any slot is made.
        output = std::make_unique<BaseMediaSample>(Time(), Time(), 0, false, static_cast<unsigned int>(size),
                                                   buffer, kCopyModeBorrowed);
    } catch (...) {
        GuardedBufferFree(buffer, bufferSize);
        throw;
    }
}

KYVDecoderEx::SampleEntry::~SampleEntry() {
    delete input;
    output.reset();
    GuardedBufferFree(buffer, bufferSize);
}

KYVDecoderEx::WorkingThread::WorkingThread(KYVDecoderEx& engine, const Init_decode_info_typeEX& initRecord)
    : handler(engine, "KYVDecoderEx"), record(initRecord) {}

KYVDecoderEx::WorkingThread::~WorkingThread() {
    try {
        handler.Stop();
    } catch (...) {
        // The handler's own destructor tries once more.
    }
}

void KYVDecoderEx::OnInvoke(IAsyncCallParameter& call, AsyncCallHandler& /*handler*/) {
    auto* parameter = dynamic_cast<AsynCallParameter*>(&call);
    if (parameter == nullptr) media_throw<exception>(L"AsynCallParameter is invalid", "OnInvoke", 390);
    SampleEntry& slot = parameter->slot;
    try {
        if (!WaitForTurn(slot)) {
            // Dropped (a Flush or the end under way, which frees the slot): never decoded.
            parameter->finished = true;
            return;
        }
        {
            const DecodeRunning running(*this, slot.submission);
            // Before the slot is finished: once retrieval has a frame, its decoder is free for
            // another chain.
            const DecoderDone done(slot.decoder != nullptr ? &slot.decoder->pending : nullptr);
            DoTransform(slot);
        }
        // OnInvoke runs on the handler's thread: its id without asking the handler (a system call).
        LiberalVariant threadId;
        threadId = static_cast<long long>(::GetCurrentThreadId());
        slot.output->SetAttributeValue(kSampleDecoderThreadId, threadId);
    } catch (...) {
        // Marked here, not in OnError: should the handler fail to report an error (no memory for
        // its text), retrieval must still not wait for this slot forever. From here on the worker
        // leaves the slot alone: retrieval frees it and it may be claimed again at once.
        parameter->finished = true;
        Finish(slot, true);
        throw;
    }
    delete slot.input;
    slot.input = nullptr;
    slot.worker = nullptr;
    slot.decoder = nullptr;
    // From here on the slot belongs to retrieval and may be reused at any moment.
    parameter->finished = true;
    Finish(slot, false);
    if (m_listener != nullptr) m_listener->OnSampleDecoded();
}

void KYVDecoderEx::OnError(exception& error, IAsyncCallParameter& call, AsyncCallHandler& /*handler*/) {
    auto* parameter = dynamic_cast<AsynCallParameter*>(&call);
    if (parameter != nullptr && !parameter->finished) Finish(parameter->slot, true);
    if (m_listener != nullptr) m_listener->OnDecodingError(error);
}

void KYVDecoderEx::DoTransform(SampleEntry& slot) {
    IMediaSample& input = *slot.input;
    const unsigned int size = input.GetDataSize();
    const unsigned char* data = input.GetData();
    if (size < 2 || data == nullptr) media_throw<exception>(L"Invalid KYV encoded frame", "DoTransform", 425);
    // A key frame may go to any worker: one whose bytes are another kind of frame's (its data
    // damaged, its container's flag whole) would be decoded onto a picture it was not made from.
    if (IsKeyFrameSample(input) && !coded_frame::IsKeyFrame(data, size))
        media_throw<data_exception>(L"The key frame's bytes are not a key frame's", "DoTransform", __LINE__);
    BaseMediaSample& output = *slot.output;
    output.SetAttributeValue(kSampleDecodeStart, Real(m_clock.elapsed()));
    DecoderRecord& record = *slot.decoder;
    // A decoder that cannot be made fails this frame; the next frame given to the record tries
    // again.
    if (!record.decoder) record.UseDecoder(MakeDecoder(slot.worker->record));
    BinaryDecoder& decoder = *record.decoder;
    // A reading's frame is that reading's work: its budget is carried here for the decode (its
    // picture told when the reading read the frame), so that its stop ends the decode within a
    // row or a band. Any other frame has a budget of its own, its decoder's memory made already (of
    // the picture the opening accepted): a decode whose work runs away fails this frame as damage
    // does, and the worker goes on with the next.
    std::optional<ReaderWorkBudgetOnThread> carried;
    std::optional<ReaderWorkBudget> own;
    if (slot.reading != nullptr) {
        carried.emplace(slot.reading);
    } else {
        string frame;
        frame.format(L"decoding frame %llu", input.GetNumber());
        own.emplace(ReaderWorkBudget::ForFrame{}, frame, size);
        AllowReaderWorkForPicture();
    }
    const unsigned char* target = decoder.NextPictureBuffer();
    TakeBackLentPixels(record, target);
    // Its first writing pays for fresh memory, once (a decoder writes its two buffers in turn).
    const bool fresh =
        target != nullptr && std::find(record.written.begin(), record.written.end(), target) == record.written.end();
    if (fresh) record.written.push_back(target);
    LiberalVariant wroteFresh;
    wroteFresh = fresh;
    output.SetAttributeValue(kSampleDecodeWroteFresh, wroteFresh);
    stopwatch watch;
    uint8_t* pixels = nullptr;
    // The sample's own size: a truncated frame fails instead of being read past its end.
    decoder.Decode(data, size, &pixels);
    output.SetAttributeValue(kSampleDecodeTime, Real(watch.elapsed() * 1000.0));
    if (pixels == nullptr) media_throw<exception>(L"Decode frame failed", "DoTransform", 464);
    // The decoder's own picture, which its next decode reads and leaves, is lent; a picture of
    // another making (a decoder that writes one buffer every time) is copied.
    const bool lend = pixels == decoder.LastPicture() && pixels != decoder.NextPictureBuffer();
    if (!lend) std::memcpy(slot.buffer, pixels, static_cast<size_t>(slot.bufferSize));
    // Every attribute of the input but the two that describe the buffer, which stay the slot's
    // (copying them over first would let the output own the guarded buffer for a moment).
    for (MediaSampleAttributeID id : input.GetAttributeIdList())
        if (id != kSampleCopyMode && id != kSampleDataSize)
            output.SetAttributeValue(id, input.GetAttributeValue(id));
    output.SetCopyMode(kCopyModeBorrowed);
    output.SetDataSize(static_cast<unsigned int>(slot.bufferSize));
    std::map<AttributeID, LiberalVariant> info;
    GetSampleInfo(input, info);
    output.SetAttributeValue(kSampleFrameType, info[kSampleInfoFrameType]);
    output.SetAttributeValue(kSampleDisplayFlag, info[kSampleInfoDisplayFlag]);
    if (!lend) return;
    // Last: a decode that fails lends nothing.
    {
        std::lock_guard<std::mutex> lock(slot.pixels);
        slot.lent = pixels;
        slot.lender = &record;
        output.SetData(pixels);
    }
    if (std::find(record.borrowers.begin(), record.borrowers.end(), &slot) == record.borrowers.end())
        record.borrowers.push_back(&slot);
}

void KYVDecoderEx::TakeBackLentPixels(DecoderRecord& decoder, const unsigned char* buffer) {
    for (auto it = decoder.borrowers.begin(); it != decoder.borrowers.end();) {
        SampleEntry& slot = **it;
        // Lent from the picture the decode reads: it stays, and whoever reads it now goes on. Only
        // this worker lends the decoder's pictures; a borrow ended meanwhile is forgotten next time.
        if (slot.lender.load() == &decoder && slot.lent.load() != buffer) {
            ++it;
            continue;
        }
        std::lock_guard<std::mutex> lock(slot.pixels);
        if (slot.lender == &decoder && slot.lent != buffer) {
            ++it;
            continue;
        }
        if (slot.lender == &decoder) {
            std::memcpy(slot.buffer, slot.lent, static_cast<size_t>(slot.bufferSize));
            slot.output->SetData(slot.buffer);
            slot.lent = nullptr;
            slot.lender = nullptr;
        }
        it = decoder.borrowers.erase(it);
    }
}

std::map<AttributeID, LiberalVariant>& KYVDecoderEx::GetSampleInfo(
    IMediaSample& sample, std::map<AttributeID, LiberalVariant>& info) {
    const unsigned char* data = sample.GetData();
    if (sample.GetDataSize() < 2 || data == nullptr)
        media_throw<exception>(L"Invalid KYV encoded frame", "GetSampleInfo", 598);
    LiberalVariant display;
    switch (data[0]) {
        case 0:
            display = true;
            break;
        case 1:
            display = false;
            break;
        default:
            media_throw<data_exception>(L"The 'dont display flag' is something other than T/F",
                                        "GetSampleInfo", 607);
    }
    LiberalVariant type;
    switch (data[1] & 0x0F) {
        case 1:
            type = 0;  // I-frame
            break;
        case 0:
            type = 1;  // P-frame
            break;
        case 2:
            type = 3;  // static carry-forward
            break;
        default:
            media_throw<data_exception>(L"No match found for the 'frame_type'", "GetSampleInfo", 635);
    }
    info[kSampleInfoFrameType] = type;
    info[kSampleInfoDisplayFlag] = display;
    return info;
}

namespace {

unsigned long long DecodedZoom(const VELOMAVideoMediaStream& stream) {
    const VelomaCodecPrivateData* record = stream.GetVELOMACodecPrivateData();
    const bool zoomed = record != nullptr && record->GetZoomEncodedFlag();
    return zoomed ? stream.GetScalingRatio().Numerator() : 1;
}

}  // namespace

void KYVDecoderEx::BuildInitDecodeInfo(Init_decode_info_typeEX& info, unsigned long long& size) const {
    BuildInitDecodeInfo(m_stream, DecodedZoom(m_stream), info, size);
}

unsigned long long KYVDecoderEx::DecodedFrameBytes(const VELOMAVideoMediaStream& stream) {
    Init_decode_info_typeEX info;
    unsigned long long size = 0;
    BuildInitDecodeInfo(stream, DecodedZoom(stream), info, size);
    return size;
}

void KYVDecoderEx::BuildInitDecodeInfo(const VELOMAVideoMediaStream& stream, unsigned long long zoom,
                                       Init_decode_info_typeEX& info, unsigned long long& size) {
    std::memset(&info, 0, sizeof info);
    const VelomaCodecPrivateData* record = stream.GetVELOMACodecPrivateData();
    if (record == nullptr)
        media_throw<exception>(L"The stream has no codec private data", "BuildInitDecodeInfo", __LINE__);
    if (record->GetZoomEncodedFlag()) {
        if (zoom > 8) media_throw<exception>(L"Not a valid zoom factor", "BuildInitDecodeInfo", 70);
        info.zoomFactor = zoom == 1 ? 0 : static_cast<int32_t>(zoom);
    }
    const unsigned long long z = info.zoomFactor > 1 ? static_cast<unsigned long long>(info.zoomFactor) : 1;
    const unsigned long long width = stream.GetPixelWidth() * z;
    const unsigned long long height = stream.GetPixelHeight() * z;
    info.width = DecoderValue(width);
    info.height = DecoderValue(height);
    info.bitsPerPixel = 32;
    info.alphaValue = 255;
    info.maxBlockWidth = DecoderValue(record->GetMaxBlockWidth() * z);
    info.minBlockWidth = DecoderValue(record->GetMinBlockWidth() * z);
    info.bgrFlag = 1;
    info.subsampleFlag = 0;
    // 64-bit arithmetic that saturates: both factors stay below 2^35.
    size = height != 0 && width > UINT64_MAX / 4 / height ? UINT64_MAX : width * height * 4;
}

string KYVDecoderEx::GetVersion() {
    char text[100] = {};
    BinaryDecoder::GetVersion(text, sizeof text);
    return string(text);
}

}  // namespace KYV
