// The decoding engine over small frames: accepting and refusing, submission order, placement of
// key frames and of the frames that depend on them, the attributes of decoded frames, the sample
// information, the decoders' record, construction refusals and guarded buffers.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>

#include "media/GuardedBuffer.h"
#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "tests/common/support/kyv_program_threads.h"
#include "support/MediaTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using namespace enginetest;
using mediatest::ExpectFailure;

namespace {

// The second argument is the distance between key frames: Small(4, 2) gives key, dependent, key,
// dependent, and an interval of 1 makes each frame a key frame that needs no other.
ZerovurStreamOptions Small(unsigned int frames, unsigned int keyFrameInterval, uint32_t seed = 7) {
    return enginetest::SmallStreamOptions(frames, keyFrameInterval, seed);
}

// Submits frame i as a new sample, optionally with another key-frame flag.
bool Submit(KYVDecoderEx& engine, const ZerovurStreamFrame& frame, int keyFrame = -1) {
    // The unique_ptr keeps the sample until the engine has accepted it, so a refused one is
    // deleted here and a caller that wants to try again has to submit the frame anew.
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frame, {25, 1}));
    // With -1 the flag made from the frame stays. A 0 or 1 overwrites it, which lets a test tie an
    // independently coded frame to the worker of the frame before it.
    if (keyFrame >= 0) sample->SetIsKeyFrame(keyFrame != 0);
    if (!engine.SetNextSample(*sample)) return false;
    // From here on the engine deletes the sample; without the release it would be deleted twice.
    sample.release();
    return true;
}

// Takes out the oldest frame in flight and reports a missing one as a test failure. It uses EXPECT
// because gtest's ASSERT macros need a function returning void; the empty Retrieved lets the
// caller go on without reading an empty optional.
Retrieved MustRetrieve(KYVDecoderEx& engine) {
    std::optional<Retrieved> r = RetrieveOne(engine);
    EXPECT_TRUE(r.has_value());
    return r ? std::move(*r) : Retrieved{};
}

}  // namespace

// The limit of four counts samples submitted and not yet retrieved, decoded or not. That is why
// the fifth is refused even if both workers have long finished, and why no gate is needed to hold
// them back.
TEST(KYVDecoderEx, TakesAsManySamplesAsItHasSlotsAndRefusesTheNext) {
    SmallStream s(Small(6, 1));
    KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
    // Atomic, so that the count holds whichever thread deletes a sample.
    std::atomic<int> deletions{0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(engine.IsAcceptingMoreSamples());
        EXPECT_TRUE(engine.SetNextSample(*new CountedSample(s.frames[i].sample, true, deletions))) << i;
    }
    // The same sample is offered twice: refused now, and accepted at the end when slots are free.
    // The unique_ptr owns it in between and lets go only after the second offer succeeds.
    auto fifth = std::make_unique<CountedSample>(s.frames[4].sample, true, deletions);
    EXPECT_FALSE(engine.SetNextSample(*fifth));
    EXPECT_FALSE(engine.IsAcceptingMoreSamples());
    EXPECT_EQ(fifth->GetDataSize(), s.frames[4].sample.size());  // still ours, untouched

    // One retrieval gives back one slot, so the engine accepts again while three frames are still
    // waiting to be taken out.
    EXPECT_EQ(MustRetrieve(engine).picture, s.frames[0].reference);
    EXPECT_TRUE(engine.IsAcceptingMoreSamples());
    for (int i = 1; i < 4; ++i) EXPECT_EQ(MustRetrieve(engine).picture, s.frames[i].reference) << i;
    EXPECT_EQ(deletions, 4);  // every accepted sample, once decoded
    ASSERT_TRUE(engine.SetNextSample(*fifth));
    fifth.release();
    EXPECT_EQ(MustRetrieve(engine).picture, s.frames[4].reference);
    EXPECT_EQ(deletions, 5);
}

// The slots grow from 4 to 7 while four frames occupy the old ones. All seven pictures must then
// come back whole and in order, so the growth may neither lose nor disturb a buffer that a worker
// is writing or that waits for retrieval.
TEST(KYVDecoderEx, ReservedSlotsTakeMoreSamplesWhileOthersAreInFlight) {
    SmallStream s(Small(8, 4));
    KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Submit(engine, s.frames[i])) << i;
    EXPECT_FALSE(engine.IsAcceptingMoreSamples());
    engine.ReserveSlots(7);
    EXPECT_EQ(engine.GetNumberOfSlots(), 7u);
    for (int i = 4; i < 7; ++i) ASSERT_TRUE(Submit(engine, s.frames[i])) << i;
    // Frame 7 depends on frame 6. Its refusal must leave the chain as it was, because the second
    // submission below has to decode to the right picture from where frame 6 left off.
    EXPECT_FALSE(Submit(engine, s.frames[7]));
    engine.ReserveSlots(3);  // never shrinks
    EXPECT_EQ(engine.GetNumberOfSlots(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(MustRetrieve(engine).picture, s.frames[i].reference) << i;
    ASSERT_TRUE(Submit(engine, s.frames[7]));
    EXPECT_EQ(MustRetrieve(engine).picture, s.frames[7].reference);
}

// Told to stop while it writes the new buffers (a window closing), the growth adds none of them
// and ends at once; the slots there go on taking samples.
TEST(KYVDecoderEx, ReservedSlotsToldToStopWhileWrittenDoNotJoin) {
    SmallStream s(Small(8, 4));
    KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
    for (int stopAtAsk : {1, 2}) {
        SCOPED_TRACE(stopAtAsk);
        int asks = 0;
        // A true answer means stop. With stopAtAsk 2 the first answer lets the growth go on and
        // the second ends it, so the count staying at 4 shows that a growth stopped part-way is
        // dropped as a whole.
        engine.ReserveSlots(7, [&] { return ++asks == stopAtAsk; });
        EXPECT_EQ(asks, stopAtAsk);  // nothing written after the stop
        EXPECT_EQ(engine.GetNumberOfSlots(), 4u);
    }
    // Filling the engine checks its real capacity besides the number it reports: four samples go
    // in, the fifth does not.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Submit(engine, s.frames[i])) << i;
    EXPECT_FALSE(Submit(engine, s.frames[4]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MustRetrieve(engine).picture, s.frames[i].reference) << i;
    // An earlier stop does not bar a later growth: with a callback that lets it finish, the same
    // request reaches 7.
    engine.ReserveSlots(7, [] { return false; });
    EXPECT_EQ(engine.GetNumberOfSlots(), 7u);
}

// An engine with nothing in flight must answer at once instead of waiting for a frame. Of the
// three retrievals here only the middle one has a frame, hence one call of the callback.
TEST(KYVDecoderEx, NothingInFlightGivesNullWithoutCallingTheCallback) {
    SmallStream s(Small(1, 1));
    KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
    int calls = 0;
    // The lambda captures nothing and gets its counter through the first pointer given to
    // GetNextSample, which hands it on to the callback.
    auto count = [](void* a, void*, void*) { ++*static_cast<int*>(a); };
    EXPECT_EQ(engine.GetNextSample(&calls, nullptr, count), nullptr);
    ASSERT_TRUE(Submit(engine, s.frames[0]));
    // The returned sample belongs to the caller, hence the delete.
    delete engine.GetNextSample(&calls, nullptr, count);
    EXPECT_EQ(engine.GetNextSample(&calls, nullptr, count), nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(KYVDecoderEx, KeepsSubmissionOrderWhenALaterFrameFinishesFirst) {
    SmallStream s(Small(3, 2));  // key, dependent, key
    // Gate, listener and engine are declared in this order because they are destroyed in reverse:
    // the engine goes first, while the listener it notifies and the gate the listener waits on
    // still exist.
    Gate hold;
    RecordingListener listener(&hold);
    KYVDecoderEx engine(*s.stream, 2, 8, &listener);
    ASSERT_TRUE(Submit(engine, s.frames[0]));
    listener.firstDecodedEntered.Wait();       // the first worker now sits in its notification
    ASSERT_TRUE(Submit(engine, s.frames[1]));  // queued behind it: it depends on frame 0
    ASSERT_TRUE(Submit(engine, s.frames[2]));  // a key frame: the idle second worker
    // The two counted frames are 0 and 2. Frame 0 counts as soon as its notification is entered,
    // and frame 1 cannot start while the worker it is queued on is held there.
    listener.WaitForDecoded(2);
    EXPECT_EQ(listener.Decoded(), 2);  // frame 2 is done, frame 1 is not
    hold.Open();
    // Declarators are initialised from left to right, so r0 is the first retrieval and r2 the
    // last. As arguments of a single call their order would not be fixed.
    const Retrieved r0 = MustRetrieve(engine), r1 = MustRetrieve(engine), r2 = MustRetrieve(engine);
    // Numbers follow submission and start at 1: frame 2, decoded before frame 1, still gets number
    // 3.
    EXPECT_EQ(r0.number, 1u);
    EXPECT_EQ(r1.number, 2u);
    EXPECT_EQ(r2.number, 3u);
    EXPECT_EQ(r0.picture, s.frames[0].reference);
    EXPECT_EQ(r1.picture, s.frames[1].reference);
    EXPECT_EQ(r2.picture, s.frames[2].reference);
    EXPECT_EQ(r0.threadId, r1.threadId);
    EXPECT_NE(r1.threadId, r2.threadId);
}

// Whether a retrieval would find its frame finished: only the oldest submission counts, a later
// one decoded first does not, and a failed one is finished too.
TEST(KYVDecoderEx, TheNextSampleIsFinishedOnceTheOldestSubmissionIs) {
    SmallStream s(Small(4, 2));  // key, dependent, key, dependent
    Gate hold;
    RecordingListener listener(&hold);
    KYVDecoderEx engine(*s.stream, 2, 8, &listener);
    EXPECT_FALSE(engine.IsNextSampleFinished());  // nothing in flight
    ASSERT_TRUE(Submit(engine, s.frames[0]));
    listener.firstDecodedEntered.Wait();  // frame 0 is decoded; its worker sits in its notification
    // The frame counts as finished while its listener is still being notified, so a slow listener
    // does not delay the answer.
    EXPECT_TRUE(engine.IsNextSampleFinished());
    ASSERT_TRUE(Submit(engine, s.frames[1]));  // queued behind it on the held worker
    ASSERT_TRUE(Submit(engine, s.frames[2]));  // a key frame: the idle second worker
    listener.WaitForDecoded(2);
    // Retrieval needs the frame, not a free worker: frame 0 comes out although the worker that
    // decoded it is still held in the notification.
    EXPECT_EQ(MustRetrieve(engine).picture, s.frames[0].reference);
    EXPECT_FALSE(engine.IsNextSampleFinished()) << "frame 2 is decoded, frame 1 is not";
    hold.Open();
    // Polled, since the first worker decodes frame 1 at some moment after the gate opens. The
    // check after the next retrieval needs no polling, because frame 2 was already seen as
    // decoded.
    EXPECT_TRUE(Eventually([&] { return engine.IsNextSampleFinished(); }));
    EXPECT_EQ(MustRetrieve(engine).picture, s.frames[1].reference);
    EXPECT_TRUE(engine.IsNextSampleFinished());
    EXPECT_EQ(MustRetrieve(engine).picture, s.frames[2].reference);
    EXPECT_FALSE(engine.IsNextSampleFinished());
    // A frame whose decoding fails is finished as well: its retrieval tells the failure.
    std::unique_ptr<BaseMediaSample> damaged(MakeZerovurSample(s.frames[3], {25, 1}));
    // One byte is less than the two that a frame's information takes up, so the decoding fails on
    // the worker. The submission is accepted all the same, and the error waits for the retrieval.
    damaged->SetDataSize(1);
    ASSERT_TRUE(engine.SetNextSample(*damaged));
    damaged.release();
    EXPECT_TRUE(Eventually([&] { return engine.IsNextSampleFinished(); }));
    EXPECT_THROW(RetrieveOne(engine), frame_decoding_exception);
    // The retrieval that threw has used up its place in the order, so nothing is in flight any
    // more.
    EXPECT_FALSE(engine.IsNextSampleFinished());
}

// Nothing holds the workers here, so the first may well be idle again when the second key frame
// arrives. Three different threads therefore come from taking turns; a search for the first idle
// worker could give the same one each time.
TEST(KYVDecoderEx, KeyFramesGoToIdleWorkersInTurn) {
    SmallStream s(Small(4, 1));
    KYVDecoderEx engine(*s.stream, 3, 6, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Submit(engine, s.frames[i]));
    std::set<long long> threads;
    for (int i = 0; i < 3; ++i) {
        const Retrieved r = MustRetrieve(engine);
        EXPECT_EQ(r.picture, s.frames[i].reference);
        EXPECT_NE(r.threadId, 0);
        threads.insert(r.threadId);
    }
    EXPECT_EQ(threads.size(), 3u);
}

TEST(KYVDecoderEx, AKeyFrameGoesToTheLeastLoadedWorker) {
    SmallStream s(Small(5, 1));
    Gate hold;
    RecordingListener listener(&hold);
    KYVDecoderEx engine(*s.stream, 2, 8, &listener);
    ASSERT_TRUE(Submit(engine, s.frames[0]));
    // Holding the first worker keeps its load fixed. If it ran on, frames 1 and 2 could be
    // finished before frame 4 is placed, and the choice would depend on timing.
    listener.firstDecodedEntered.Wait();
    // Two calls pending on the first worker (not marked as key frames, they follow frame 0)...
    ASSERT_TRUE(Submit(engine, s.frames[1], 0));
    ASSERT_TRUE(Submit(engine, s.frames[2], 0));
    ASSERT_TRUE(Submit(engine, s.frames[3]));  // the rotation's turn of the second worker
    // ...so the next key frame, whose search starts at the first worker again, goes to the second.
    ASSERT_TRUE(Submit(engine, s.frames[4]));
    hold.Open();
    std::vector<Retrieved> out;
    for (int i = 0; i < 5; ++i) out.push_back(MustRetrieve(engine));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i].picture, s.frames[i].reference) << i;
    // All five frames are coded as key frames, so the pictures come out right on whichever worker
    // they land. Only the thread numbers tell where each one went.
    EXPECT_EQ(out[1].threadId, out[0].threadId);
    EXPECT_EQ(out[2].threadId, out[0].threadId);
    EXPECT_NE(out[3].threadId, out[0].threadId);
    EXPECT_EQ(out[4].threadId, out[3].threadId);
}

// Ten frames in two groups of five: a key frame and the four kinds of the pattern after it. A
// dependent frame is decoded from what its predecessor left with the worker, so a whole group has
// to stay on one thread.
TEST(KYVDecoderEx, FramesThatAreNotKeyFramesFollowTheirPredecessor) {
    ZerovurStreamOptions o = Small(10, 5);
    o.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh, ZerovurFrameKind::Repeated,
                      ZerovurFrameKind::PredictedNoCode};
    SmallStream s(o);
    KYVDecoderEx engine(*s.stream, 3, 10, nullptr);
    const std::vector<Retrieved> out = DecodeThrough(engine, s.frames, 0, s.frames.size());
    ASSERT_EQ(out.size(), s.frames.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].picture, s.frames[i].reference)
            << i << " " << ZerovurFrameKindName(s.frames[i].kind);
        // The index of the group's key frame: for i = 7 it is 7 - 2 = 5.
        const size_t groupStart = i - i % 5;
        EXPECT_EQ(out[i].threadId, out[groupStart].threadId) << i;
    }
    // The second key frame starts a new choice of worker, and the rotation moves it on from the
    // first group's.
    EXPECT_NE(out[0].threadId, out[5].threadId);
}

TEST(KYVDecoderEx, DecodedFramesCarryTheirAttributes) {
    ZerovurStreamOptions o = Small(4, 4);
    o.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::Repeated, ZerovurFrameKind::Fresh};
    SmallStream s(o);
    struct Row {
        int displayByte;
        long long frameType;  // attribute 8 of coded types 1, 0, 2, 1
        bool display;
    };
    // The first column is the display byte, where 0 means shown and 1 means not shown. The frame
    // type follows the coded type: 1 reads as 0, 0 as 1 and 2 as 3, the same mapping that
    // GetSampleInfo gives.
    const Row rows[] = {{0, 0, true}, {1, 1, false}, {0, 3, true}, {1, 0, false}};
    KYVDecoderEx engine(*s.stream, 1, 4, nullptr);
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[i], {25, 1}));
        // The display byte is overwritten after the frame was made. It changes no pixel, so a
        // frame marked as not shown is still decoded and still has to match its reference.
        sample->GetData()[0] = static_cast<unsigned char>(rows[i].displayByte);
        LiberalVariant extra;
        extra = 42;
        // An attribute the caller puts on the encoded sample has to arrive on the decoded one; 42
        // is looked for again after retrieval.
        sample->SetAttributeValue(kSampleTimeStamp, extra);
        ASSERT_TRUE(engine.SetNextSample(*sample));
        sample.release();
    }
    for (int i = 0; i < 4; ++i) {
        Picture picture;
        // The returned sample only borrows its data, so the callback copies the pixels during the
        // call and the comparison uses that copy.
        std::unique_ptr<BaseMediaSample> out(
            engine.GetNextSample(nullptr, &picture, enginetest::CopyPicture));
        ASSERT_TRUE(out);
        EXPECT_EQ(picture, s.frames[i].reference) << i;
        EXPECT_EQ(static_cast<long long>(out->GetAttributeValue(kSampleFrameType)), rows[i].frameType) << i;
        EXPECT_EQ(static_cast<bool>(out->GetAttributeValue(kSampleDisplayFlag)), rows[i].display) << i;
        EXPECT_EQ(out->GetNumber(), i + 1u);
        EXPECT_EQ(static_cast<long long>(out->GetAttributeValue(kSampleTimeStamp)), 42);
        EXPECT_EQ(out->IsKeyFrame(), i == 0);
        EXPECT_EQ(out->GetDataSize(), 32u * 16u * 4u);
        EXPECT_EQ(out->GetCopyMode(), kCopyModeBorrowed);
        // The times depend on the machine, so the checks ask only that each attribute is there and
        // not negative.
        EXPECT_GE(static_cast<double>(out->GetAttributeValue(kSampleDecodeTime)), 0.0);
        EXPECT_GE(static_cast<double>(out->GetAttributeValue(kSampleDecodeStart)), 0.0);
        EXPECT_GE(static_cast<double>(out->GetAttributeValue(kSampleCopyCallbackTime)), 0.0);
        // The thread must be a real one and not the caller's: decoding takes place on a worker,
        // never inside GetNextSample.
        EXPECT_NE(static_cast<long long>(out->GetAttributeValue(kSampleDecoderThreadId)), 0);
        EXPECT_NE(static_cast<long long>(out->GetAttributeValue(kSampleDecoderThreadId)),
                  static_cast<long long>(GetCurrentThreadId()));
    }
}

TEST(KYVDecoderEx, SampleInformationOfEncodedFrames) {
    // The first byte of a frame must be 0 or 1, and the frame type sits in the low bits of the
    // second, where 0, 1 and 2 are known. So 0x41 reads as type 1, while 0x2F matches none.
    struct Row {
        std::vector<unsigned char> bytes;
        long long frameType;  // -1: fails
        bool display;
        const wchar_t* message;
        int line;
    };
    const Row rows[] = {
        {{0, 1}, 0, true, nullptr, 0},
        {{1, 0, 9}, 1, false, nullptr, 0},
        {{0, 2}, 3, true, nullptr, 0},
        {{0, 0x41, 7}, 0, true, nullptr, 0},  // the compression type is not looked at
        {{2, 1}, -1, false, L"The 'dont display flag' is something other than T/F", 607},
        {{0xFF, 1}, -1, false, L"The 'dont display flag' is something other than T/F", 607},
        {{0, 3}, -1, false, L"No match found for the 'frame_type'", 635},
        {{1, 0x2F}, -1, false, L"No match found for the 'frame_type'", 635},
    };
    for (const Row& row : rows) {
        // The const_cast is there because the constructor takes a pointer to mutable bytes while
        // the rows are const.
        BaseMediaSample sample(Time(), Time(), 1, false, static_cast<unsigned int>(row.bytes.size()),
                               const_cast<unsigned char*>(row.bytes.data()), kCopyModeCopied);
        std::map<AttributeID, LiberalVariant> info;
        if (row.frameType >= 0) {
            // The function returns the very map it was given, filled in.
            EXPECT_EQ(&KYVDecoderEx::GetSampleInfo(sample, info), &info);
            EXPECT_EQ(static_cast<long long>(info[kSampleInfoFrameType]), row.frameType);
            EXPECT_EQ(static_cast<bool>(info[kSampleInfoDisplayFlag]), row.display);
        } else {
            ExpectFailure<data_exception>([&] { KYVDecoderEx::GetSampleInfo(sample, info); }, row.message,
                                          "GetSampleInfo", row.line);
        }
    }
    for (unsigned int size : {0u, 1u}) {
        // The byte is a legal display flag and the pointer is not null even for size 0, so the
        // size alone is what gets refused.
        const unsigned char one[1] = {0};
        BaseMediaSample sample(Time(), Time(), 1, false, size, const_cast<unsigned char*>(one),
                               kCopyModeCopied);
        std::map<AttributeID, LiberalVariant> info;
        ExpectFailure<exception>([&] { KYVDecoderEx::GetSampleInfo(sample, info); },
                                 L"Invalid KYV encoded frame", "GetSampleInfo", 598);
    }
}

TEST(KYVDecoderEx, TheDecodersRecordFollowsTheZoomLevel) {
    struct Row {
        unsigned long long numerator;
        bool zoomEncoded;
        int recordZoom;
        int scale;  // of sizes and block widths
    };
    // Level 1 is recorded as 0 and the other levels as themselves. With the zoom flag off, a ratio
    // of 4 is ignored: the record says 0 and the sizes stay unscaled.
    const Row rows[] = {{1, true, 0, 1}, {2, true, 2, 2}, {4, true, 4, 4}, {8, true, 8, 8}, {4, false, 0, 1}};
    ZerovurStreamOptions o = Small(1, 1);
    o.width = 16;
    o.height = 8;
    o.blockWidth = 2;  // the decoder takes largest blocks of at most 16 zoomed pixels
    o.minBlockWidth = 1;
    o.zoom = 8;  // levels 1, 2, 4 and 8
    for (const Row& row : rows) {
        SCOPED_TRACE(row.numerator);
        auto stream = ZerovurStreamGenerator(o).MakeStream();
        stream->SetScalingRatio(Ratio<unsigned long long>(row.numerator, 1));
        if (!row.zoomEncoded) stream->GetVELOMACodecPrivateData()->SetZoomEncodedFlag(false);
        KYVDecoderEx engine(*stream, 1, 1, nullptr);
        Init_decode_info_typeEX info;
        // Filling the record with a pattern first exposes any checked field that the builder
        // leaves unwritten.
        std::memset(&info, 0x5A, sizeof info);
        unsigned long long size = 0;
        engine.BuildInitDecodeInfo(info, size);
        EXPECT_EQ(info.zoomFactor, row.recordZoom) << row.numerator;
        EXPECT_EQ(info.width, 16 * row.scale);
        EXPECT_EQ(info.height, 8 * row.scale);
        EXPECT_EQ(info.maxBlockWidth, 2 * row.scale);
        EXPECT_EQ(info.minBlockWidth, 1 * row.scale);
        EXPECT_EQ(info.bitsPerPixel, 32);
        EXPECT_EQ(info.alphaValue, 255);
        EXPECT_EQ(info.bgrFlag, 1);
        EXPECT_EQ(info.subsampleFlag, 0);
        // The record describes the format only; its buffer slots must be written as empty, not
        // left as they were.
        for (const KYVFrameBufferSlot& slot : info.frameBuffers) {
            EXPECT_EQ(slot.ptr, nullptr);
            EXPECT_EQ(slot.size, 0u);
        }
        // The product is computed in 64 bits. At level 8 it is 128 x 64 pixels of 4 bytes, 32768
        // bytes.
        EXPECT_EQ(size, 16ull * row.scale * 8 * row.scale * 4);
    }
    auto stream = ZerovurStreamGenerator(o).MakeStream();
    ScalingFeatures features = stream->GetScalingFeatures();
    // The ratio 9 is first made one of the stream's scaling features, so that what refuses it is
    // the building of the record inside the constructor.
    features.AddScalingFeature(Ratio<unsigned long long>(9, 1));
    stream->SetScalingFeatures(features);
    stream->SetScalingRatio(Ratio<unsigned long long>(9, 1));
    ExpectFailure<exception>([&] { KYVDecoderEx engine(*stream, 1, 1, nullptr); }, L"Not a valid zoom factor",
                             "BuildInitDecodeInfo", 70);
}

TEST(KYVDecoderEx, DecodesAtZoomFourIntoBuffersSixteenTimesAsLarge) {
    ZerovurStreamOptions o = Small(3, 3);
    o.width = 8;
    o.height = 8;
    o.blockWidth = 4;
    o.minBlockWidth = 1;
    o.zoom = 4;
    SmallStream s(o);
    KYVDecoderEx engine(*s.stream, 2, 2, nullptr);
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[0], {25, 1}));
    ASSERT_TRUE(engine.SetNextSample(*sample));
    sample.release();
    Picture picture;
    std::unique_ptr<BaseMediaSample> out(engine.GetNextSample(nullptr, &picture, enginetest::CopyPicture));
    ASSERT_TRUE(out);
    // 8 x 8 pixels at zoom 4 become 32 x 32 pixels of 4 bytes: 4096 bytes against 256 without
    // zoom.
    EXPECT_EQ(out->GetDataSize(), 8u * 4 * 8 * 4 * 4);
    EXPECT_EQ(picture, s.frames[0].reference);
}

TEST(KYVDecoderEx, RescaleRebuildsForTheNewZoomAndAFailedOneChangesNothing) {
    ZerovurStreamOptions o = Small(2, 1);
    o.zoom = 2;
    SmallStream s(o);  // frames coded for zoom 2
    s.stream->SetScalingRatio(Ratio<unsigned long long>(1, 1));
    KYVDecoderEx engine(*s.stream, 2, 2, nullptr);
    Init_decode_info_typeEX info;
    unsigned long long size = 0;
    engine.BuildInitDecodeInfo(info, size);
    EXPECT_EQ(size, 32u * 16 * 4);
    ASSERT_TRUE(Submit(engine, s.frames[0]));  // in flight across the rescale: flushed
    // Rescale takes the zoom from the stream, so the ratio has to be set before the call.
    s.stream->SetScalingRatio(Ratio<unsigned long long>(2, 1));
    engine.Rescale();
    // The frame submitted at the old zoom is dropped, not delivered late in a size the caller no
    // longer expects.
    EXPECT_FALSE(RetrieveOne(engine).has_value());
    ASSERT_TRUE(Submit(engine, s.frames[1]));
    Retrieved r = MustRetrieve(engine);
    // A Picture counts pixels, not bytes: 32 x 16 at zoom 2 is 64 x 32.
    EXPECT_EQ(r.picture.size(), 64u * 32);
    EXPECT_TRUE(r.picture == s.frames[1].reference);

    ScalingFeatures features = s.stream->GetScalingFeatures();
    features.AddScalingFeature(Ratio<unsigned long long>(9, 1));
    s.stream->SetScalingFeatures(features);
    s.stream->SetScalingRatio(Ratio<unsigned long long>(9, 1));
    ExpectFailure<exception>([&] { engine.Rescale(); }, L"Not a valid zoom factor", "BuildInitDecodeInfo",
                             70);
    // The stream still carries the ratio 9 at this point. The engine must go on with the record
    // and buffers of its last successful build.
    ASSERT_TRUE(Submit(engine, s.frames[0]));
    r = MustRetrieve(engine);
    EXPECT_TRUE(r.picture == s.frames[0].reference);  // still at zoom 2
}

TEST(KYVDecoderEx, AStreamWithoutItsRecordIsRefused) {
    SmallStream s(Small(1, 1));
    // After Initialize the stream no longer has the codec private data from which the decoders'
    // record is built.
    s.stream->Initialize();
    ExpectFailure<exception>([&] { KYVDecoderEx engine(*s.stream, 1, 1, nullptr); },
                             L"The stream has no codec private data", "BuildInitDecodeInfo");
}

TEST(KYVDecoderEx, ConstructionRefusalsStartNoThread) {
    SmallStream s(Small(1, 1));
    // A zoom the record refuses: the slot count is checked before the record is built.
    ScalingFeatures features = s.stream->GetScalingFeatures();
    features.AddScalingFeature(Ratio<unsigned long long>(9, 1));
    s.stream->SetScalingFeatures(features);
    s.stream->SetScalingRatio(Ratio<unsigned long long>(9, 1));
    // Taken before the first refusal, so a worker started by any of the failing constructions
    // would show in the comparison at the end.
    const auto threadsBefore = kyvtest::ProgramThreads();
    ExpectFailure<exception>([&] { KYVDecoderEx engine(*s.stream, 4, 3, nullptr); },
                             L"sampleEntryBufferSize must be equal or greater than numberOfWorkingThread",
                             "KYVDecoderEx", 115);
    // Both 0, 0 and 0, 2 pass the test that there are at least as many slots as workers, so it is
    // the worker count itself that is refused.
    ExpectFailure<exception>([&] { KYVDecoderEx engine(*s.stream, 0, 0, nullptr); },
                             L"numberOfWorkingThread must be at least 1", "KYVDecoderEx");
    ExpectFailure<exception>([&] { KYVDecoderEx engine(*s.stream, 0, 2, nullptr); },
                             L"numberOfWorkingThread must be at least 1", "KYVDecoderEx");
    // 65536 x 16384 pixels of 4 bytes: 4 GiB, one byte more than a sample's 32-bit size holds.
    ZerovurStreamOptions big = Small(1, 1);
    big.width = 65536;
    big.height = 16384;
    big.references = false;
    auto huge = ZerovurStreamGenerator(big).MakeStream();
    huge->SetScalingRatio(Ratio<unsigned long long>(1, 1));
    ExpectFailure<exception>([&] { KYVDecoderEx engine(*huge, 2, 4, nullptr); },
                             L"Decoded frame size does not fit a sample", "KYVDecoderEx");
    EXPECT_TRUE(kyvtest::ThreadsStartedSince(threadsBefore).empty());
}

TEST(KYVDecoderEx, VersionIsTheDecodersText) {
    char narrow[100] = {};
    ASSERT_NE(BinaryDecoder::GetVersion(narrow, sizeof narrow), nullptr);
    const string version = KYVDecoderEx::GetVersion();
    // Without this check two empty texts would pass the comparison below.
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(version, string(narrow));
}

namespace {

// A real access (the system catches the fault): reading another process's view of the memory
// would bypass the protection.
bool Readable(const void* address) { return !IsBadReadPtr(address, 1); }
bool Writable(void* address) { return !IsBadWritePtr(address, 1); }

// Asks the system for a page's protection without touching the page, which complements the real
// accesses above. The result 0 is no protection constant, so an uncommitted page or a failed query
// cannot match an expected value.
DWORD Protection(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(address, &info, sizeof info) != sizeof info) return 0;
    return info.State == MEM_COMMIT ? info.Protect : 0;
}

}  // namespace

// The end of the buffer lies on a page boundary with an inaccessible page behind it. 5000 bytes
// need two pages of 4096, so the buffer starts 8192 - 5000 = 3192 bytes into the first; only
// multiples of 4096 start on a boundary. Size 0 still gives one usable byte.
TEST(GuardedBuffer, TheByteAfterTheBufferFaults) {
    struct Row {
        unsigned long long size;
        unsigned long long usable;
        bool pageAligned;
    };
    for (const Row& row : {Row{0, 1, false}, Row{1, 1, false}, Row{4096, 4096, true}, Row{5000, 5000, false},
                           Row{8192, 8192, true}}) {
        auto* buffer = static_cast<unsigned char*>(GuardedBufferAlloc(row.size));
        ASSERT_NE(buffer, nullptr) << row.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 4096 == 0, row.pageAligned) << row.size;
        buffer[0] = 1;
        buffer[row.usable - 1] = 2;
        EXPECT_EQ(buffer[row.usable - 1], 2);
        EXPECT_EQ(Protection(buffer + row.usable - 1), static_cast<DWORD>(PAGE_READWRITE));
        EXPECT_EQ(Protection(buffer + row.usable), static_cast<DWORD>(PAGE_NOACCESS)) << row.size;
        EXPECT_TRUE(Readable(buffer + row.usable - 1));
        EXPECT_TRUE(Writable(buffer + row.usable - 1));
        EXPECT_FALSE(Readable(buffer + row.usable)) << row.size;
        EXPECT_FALSE(Writable(buffer + row.usable)) << row.size;
        // The size handed back is the one that was asked for, 0 included, not the usable size.
        GuardedBufferFree(buffer, row.size);
        MEMORY_BASIC_INFORMATION info{};
        // The query does not read the memory, so it may be asked about a freed address. MEM_FREE
        // shows that the range itself was given back; a mere decommit would leave it reserved.
        ASSERT_EQ(VirtualQuery(buffer, &info, sizeof info), sizeof info);
        EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << row.size;
    }
    GuardedBufferFree(nullptr, 10);  // nothing
}

TEST(GuardedBuffer, ImpossibleSizesGiveNull) {
    // Rounding the largest 64-bit number up to whole pages would wrap around. 2 to the power of 62
    // does not wrap, but is more than a process can address.
    EXPECT_EQ(GuardedBufferAlloc(~0ULL), nullptr);
    EXPECT_EQ(GuardedBufferAlloc(1ULL << 62), nullptr);
    // The limit is inclusive: 101 bytes are refused, 100 are granted.
    enginetest::GuardedBufferLimit limit(100);
    EXPECT_EQ(GuardedBufferAlloc(101), nullptr);
    void* small = GuardedBufferAlloc(100);
    EXPECT_NE(small, nullptr);
    GuardedBufferFree(small, 100);
}
