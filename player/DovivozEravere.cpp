#include "player/DovivozEravere.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_geometry.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_trace.h"
#include "player/SideFileReading.h"

namespace KYV {

void VovudivOvavaContent::VideoBlockSizes(int& a, int& b, int& c, int& d) const {
    a = b = c = d = 0;
    if (codec_private_data == nullptr) return;
    const int minimum = static_cast<int>(codec_private_data->GetMinBlockWidth());
    a = c = d = minimum;
    b = static_cast<int>(codec_private_data->GetMaxBlockWidth());
}

bool VovudivOvavaContent::CanZoom() const {
    int sizes[4];
    VideoBlockSizes(sizes[0], sizes[1], sizes[2], sizes[3]);
    const int largest = *std::max_element(sizes, sizes + 4);
    return zoom_scales.size() > 1 && largest < kMaxBlockSize;
}

string SideFilePath(const string& path, const wchar_t* extension) {
    const int dot = filename_extension_position(path);
    string result = dot >= 0 ? string(path.substr(0, static_cast<size_t>(dot))) : path;
    result += L'.';
    result += extension;
    return result;
}

namespace {

std::atomic<ClipEndSeam> clip_end_seam{nullptr};

// The reader's next sample; each one asked for widens the budget of an opening under way first, so
// that the memory a reader makes for the picture (a probe's decoder) is allowed for.
IMediaSample* next_sample(IMediaStreamReader& reader) {
    AllowReaderWorkForPicture();
    return reader.GetNextSample();
}

// A sample that says it depends on the frames before it; one without the flag is not taken for one.
bool flagged_dependent(const IMediaSample& sample) {
    return sample.IsAttributeAvailable(kSampleKeyFrame) &&
           static_cast<double>(sample.GetAttributeValue(kSampleKeyFrame)) == 0.0;
}

}  // namespace

ClipEndSeam SetClipEndSeam(ClipEndSeam seam) { return clip_end_seam.exchange(seam); }

std::unique_ptr<IMediaSample> DovivozEravere::next_sample_past_damage() {
    // A reader goes on after the damage it fails on: each failure moves it on, and its end comes.
    for (;;) {
        try {
            return std::unique_ptr<IMediaSample>(next_sample(*video.reader));
        } catch (const reader_work_exceeded&) {
            throw;
        } catch (const exception& e) {
            trace(L"Video stream fails while the clip's start is sought: %s\n", e.describe().c_str());
            if (video.reader->FailureReachedEndOfBytes()) return nullptr;
        }
    }
}

std::unique_ptr<IMediaSample> DovivozEravere::first_decodable_sample(std::unique_ptr<IMediaSample> landed,
                                                                     std::vector<unsigned long long>& read) {
    // Frames that come before the stream's first key frame decode from nothing (a stream cut
    // from a longer one, say): a clip that would start among them starts at that key frame. A
    // frame after it is left to the reader's rule, which lands where its key frames allow.
    video.reader->SetPosition(Time());
    for (;;) {
        std::unique_ptr<IMediaSample> sample = next_sample_past_damage();
        // Without any key frame there is nothing better than where the reader landed.
        if (!sample) return landed;
        if (flagged_dependent(*sample)) {
            read.push_back(sample->GetNumber());
            continue;
        }
        return sample->GetNumber() > landed->GetNumber() ? std::move(sample) : std::move(landed);
    }
}

unsigned long long DovivozEravere::sample_due_at(const Time& streamTime) const {
    // Frame starts given as times land on their own frame, whatever the rounding of the seconds.
    const double position =
        streamTime.TotalSeconds() * video.stream->GetNumberOfSamplesPerSecond().AsDouble();
    if (!(position > 0.0)) return 1;
    if (position >= 1e15) return 1000000000000000ULL;
    return static_cast<unsigned long long>(std::floor(position + 1e-6)) + 1;
}

unsigned int DovivozEravere::GetNumberOfVideoFrames() const {
    return static_cast<unsigned int>(last_sample - first_sample + 1);
}

void DovivozEravere::Init(const Time& start, const Time& end, bool loopClip) {
    loop = loopClip;
    ended_early = false;
    early_end_told = false;
    start_time = start;
    end_time = end != Time() ? end : video.stream->GetDuration();

    video.reader->SetPosition(start_time);
    const unsigned long long passedBefore = video.reader->FramesPassedOverBeforeKeyFrame();
    std::unique_ptr<IMediaSample> first(next_sample(*video.reader));
    if (!first) KYV_THROW(unexpected_eof_exception, L"start time past end of media file");
    // The first frame the reader met, whether it handed it out or passed it over for a key frame.
    const unsigned long long passed = video.reader->FramesPassedOverBeforeKeyFrame() - passedBefore;
    const unsigned long long met = first->GetNumber() > passed ? first->GetNumber() - passed : 1;
    const unsigned long long due = sample_due_at(start_time);
    std::vector<unsigned long long> read;  // frames before the first key frame read whole
    if (flagged_dependent(*first)) first = first_decodable_sample(std::move(first), read);
    const unsigned long long key = first->GetNumber();
    const bool damagedStart = met > due && due <= key;
    current_sample = 0;
    if (damagedStart) {
        // Damage took the frames from the one due: the clip starts there all the same.
        start_time.SetTotalSeconds(video.stream->GetSampleDuration().TotalSeconds() *
                                   static_cast<double>(due - 1));
        first_sample = static_cast<int>(std::min<unsigned long long>(due, std::numeric_limits<int>::max()));
    } else {
        // The clip starts at the sample the reader delivers for the requested start.
        start_time = first->GetTimeStamp();
        first_sample = static_cast<int>(key);
    }
    first_key_sample = static_cast<int>(std::min<unsigned long long>(key, std::numeric_limits<int>::max()));
    start_decodable = !(damagedStart && flagged_dependent(*first));

    // Clamped while still a double: an end time far beyond the stream (a clip range from a
    // playlist) would overflow the integer and give a one-frame clip instead of the whole stream.
    const double samplesPerSecond = video.stream->GetNumberOfSamplesPerSecond().AsDouble();
    double last =
        std::trunc(GetVideoStreamDuration().TotalSeconds() * samplesPerSecond + first_sample + 0.5) - 1;
    const double count = static_cast<double>(
        std::min<unsigned long long>(video.stream->GetNumberOfSamples(), std::numeric_limits<int>::max()));
    if (!(last <= count)) last = count;  // NaN included
    last_sample = std::max(static_cast<int>(std::max(last, 0.0)), first_sample);

    Time clip;
    clip.SetTotalSeconds(video.stream->GetSampleDuration().TotalSeconds() * (last_sample - first_sample + 1));
    end_time = start_time + clip;

    account.Reset(static_cast<int>(GetNumberOfVideoFrames()));
    if (damagedStart) {
        note(due, met - 1, FrameAccount::State::Lost);
        // The frames the reader met before the key frame cannot be decoded; those it passed over
        // between the ones read whole are lost.
        unsigned long long from = met;
        for (size_t i = 0; i < read.size() && read[i] < key; ++i) {
            const unsigned long long next = i + 1 < read.size() ? std::min(read[i + 1], key) : key;
            if (next <= read[i] + 1) continue;
            if (read[i] >= from) note(from, read[i], FrameAccount::State::Undecodable);
            note(read[i] + 1, next - 1, FrameAccount::State::Lost);
            from = next;
        }
        if (from < key) note(from, key - 1, FrameAccount::State::Undecodable);
    }
    SetVideoStreamPosition(Time());

    SeekAuxiliaryStreams(Time());
    if (audio != nullptr) {
        audio->Pause();
        trace(L"Audio stream told to pause\n");
    }
}

void DovivozEravere::SetVideoStreamPosition(const Time& clipTime) {
    trace(L"Seeking to time %.6f seconds\n", clipTime.TotalSeconds());
    if (ReaderWorkBudget::Current() != nullptr) {
        video.reader->SetPosition(clipTime + start_time);
    } else {
        // A move runs on the window's thread: a reader that reads ahead to place it (the Matroska
        // walk over the clusters of a file without cues) does so within a budget of its own, which
        // allows for reading the whole file once, as an opening may, and no more.
        string move;
        move.format(L"moving to %.3f s of '%s'", clipTime.TotalSeconds(), file_spec.c_str());
        const ReaderWorkBudget budget(ReaderWorkBudget::ForFrame{}, move, file_size);
        video.reader->SetPosition(clipTime + start_time);
    }
    current_sample = 0;
    passed_over = 0;
    damage_before_end = false;
    key_frame_seen = false;
    positioned_sample =
        sample_due_at(clipTime) + static_cast<unsigned long long>(std::max(first_sample, 1)) - 1;
}

int DovivozEravere::FrameDueAt(const Time& clipTime) const {
    return static_cast<int>(
        std::min<unsigned long long>(sample_due_at(clipTime), std::numeric_limits<int>::max()));
}

IMediaSample* DovivozEravere::GetNextVideoFrame() {
    bool justWrapped = false;
    for (;;) {
        if (current_sample >= last_sample && loop) {
            wrapped = true;
            SetVideoStreamPosition(Time());
            justWrapped = true;
        }
        if (current_sample >= last_sample) return nullptr;

        std::unique_ptr<IMediaSample> sample(read_video_sample());
        if (sample && current_sample > 0 &&
            sample->GetNumber() <= static_cast<unsigned long long>(current_sample)) {
            // A frame whose time goes back to one already delivered (a block's or a cluster's time
            // code damaged): where it belongs is unknown, so it is damage at the place it stands.
            // Taken for its number it would move the clip back and, at the stream's end, shrink it
            // to that frame.
            trace(L"Video stream goes back to sample %llu after %d\n", sample->GetNumber(), current_sample);
            damage_before_end = true;
            continue;
        }
        // A reader sent to the clip start may land before its first key frame, on frames that
        // precede the stream's first key frame (a file without a cue for it) or that depend on
        // frames damage took: they are passed over, never decoded.
        if (sample && flagged_dependent(*sample) &&
            sample->GetNumber() < static_cast<unsigned long long>(first_key_sample)) {
            // Read all the same: what the reader fails on after it is damage, and a jump in the
            // numbers from it is frames lost.
            const unsigned long long number = sample->GetNumber();
            if (positioned_sample > 0) {
                if (number > positioned_sample)
                    note(positioned_sample, number - 1, FrameAccount::State::Lost, true);
                positioned_sample = number + 1;
            }
            passed_over = static_cast<int>(number);
            continue;
        }
        if (sample) {
            const unsigned long long number = sample->GetNumber();
            if (number < static_cast<unsigned long long>(first_sample) ||
                (number > static_cast<unsigned long long>(last_sample) && current_sample <= 0))
                KYV_THROW(data_exception, L"bad video frame number");
            // Numbers that jump forward are frames the reader passed over, damaged in the file; so
            // are those between the frame positioned at and the first one after positioning.
            const unsigned long long expected =
                current_sample > 0 ? static_cast<unsigned long long>(current_sample) + 1 : positioned_sample;
            // Not reached from the place positioned at, a frame read whole from elsewhere stays so.
            if (expected > 0 && number > expected)
                note(expected,
                     std::min<unsigned long long>(number - 1, static_cast<unsigned long long>(last_sample)),
                     FrameAccount::State::Lost, current_sample <= 0);
            positioned_sample = 0;
            damage_before_end = false;
            if (number > static_cast<unsigned long long>(last_sample)) {
                // The damage reached past the clip's last frame: the clip's end is reached.
                current_sample = last_sample;
                continue;
            }
            current_sample = static_cast<int>(number);
            note(number, number, FrameAccount::State::Whole);
            sample->SetNumber(static_cast<unsigned long long>(current_sample - first_sample + 1));
            const bool key = sample->IsAttributeAvailable(kSampleKeyFrame) &&
                             static_cast<double>(sample->GetAttributeValue(kSampleKeyFrame)) != 0.0;
            if (key) {
                last_gop_count = key_frame_seen ? gop_count.load() : 0;
                key_frame_seen = true;
                gop_count = 1;
            } else if (key_frame_seen) {
                ++gop_count;
            }
            return sample.release();
        }
        if (current_sample > 0 && current_sample < last_sample) {
            // A reader that passed over damage after the last frame it delivered lost what stood
            // there up to the clip's end (its last blocks): told as damage anywhere is. A stream
            // that simply ends sooner than its count (the file cut at a boundary of its elements, a
            // header that counts more frames than it holds) loses nothing it had, but its end comes
            // early all the same and is told so, once.
            if (video.reader->EndFollowsDamage() || damage_before_end) {
                note(static_cast<unsigned long long>(current_sample) + 1,
                     static_cast<unsigned long long>(last_sample), FrameAccount::State::Lost);
            } else if (!early_end_told) {
                early_end_text.format(L"The stream ends after frame %d of %d", current_sample,
                                      last_sample.load());
                early_end_told = true;
            }
            end_clip_early();
        }
        if (!loop) return nullptr;
        // Once back at the clip start the reader must deliver: wrapping again would never end.
        if (justWrapped)
            KYV_THROW(unexpected_eof_exception,
                      L"video stream empty after wrapping around to read first frame");
        current_sample = last_sample;
    }
}

IMediaSample* DovivozEravere::budgeted_sample() {
    // Under an opening its budget takes the read. Past it (the loader), the read has a budget of its
    // own: a damaged stream whose reading runs away fails this frame, which is then damage as any
    // failure of a read is, and the loader goes on.
    if (ReaderWorkBudget::Current() != nullptr) return next_sample(*video.reader);
    string frame;
    frame.format(L"reading the frame after %d of '%s'", current_sample, file_spec.c_str());
    const ReaderWorkBudget budget(ReaderWorkBudget::ForFrame{}, frame, 0);
    return next_sample(*video.reader);
}

IMediaSample* DovivozEravere::read_video_sample() {
    const bool opening = ReaderWorkBudget::Current() != nullptr;
    try {
        return budgeted_sample();
    } catch (const reader_work_exceeded&) {
        if (opening) throw;
        return after_failed_read();
    } catch (const exception&) {
        return after_failed_read();
    }
}

IMediaSample* DovivozEravere::after_failed_read() {
    // Called while the failure is handled: a bare throw passes it on.
    const bool opening = ReaderWorkBudget::Current() != nullptr;
    string text;
    try {
        throw;
    } catch (const exception& e) {
        text = e.describe();
    }
    // Right after positioning nothing tells a cut or damage from a stream that cannot be read:
    // the error stands. After a frame read, whether delivered or passed over, it is damage.
    const int after = current_sample > 0 ? current_sample : passed_over;
    if (after <= 0) throw;
    const bool cut = video.reader->FailureReachedEndOfBytes();
    trace(L"Video stream fails after sample %d: %s\n", after, text.c_str());
    // A reader that goes on after damaged bytes delivers the next frame it found whole; how far
    // its number jumps tells the frames lost.
    try {
        if (IMediaSample* next = budgeted_sample()) return next;
    } catch (const reader_work_exceeded& again) {
        if (opening) throw;
        trace(L"Video stream fails again: %s\n", again.describe().c_str());
    } catch (const exception& again) {
        trace(L"Video stream fails again: %s\n", again.describe().c_str());
    }
    if (!cut) {
        // Nothing whole after the damage: every frame from it to the clip's end is lost.
        damage_before_end = true;
        note(static_cast<unsigned long long>(after) + 1, static_cast<unsigned long long>(last_sample),
             FrameAccount::State::Lost);
    } else if (!early_end_told) {
        // The bytes of a file cut short (a download that stopped) end there.
        early_end_text = text;
        early_end_told = true;
    }
    trace(L"Video stream ends early after sample %d\n", after);
    return nullptr;
}

void DovivozEravere::note(unsigned long long first, unsigned long long last, FrameAccount::State state,
                          bool keepWhole) {
    if (state != FrameAccount::State::Whole)
        trace(L"Video stream damaged from sample %llu to %llu\n", first, last);
    const unsigned long long base = static_cast<unsigned long long>(std::max(first_sample, 1)) - 1;
    if (last <= base || last < first) return;
    first = std::max(first, base + 1);
    constexpr unsigned long long kMost = std::numeric_limits<int>::max();
    account.Note(static_cast<int>(std::min(first - base, kMost)),
                 static_cast<int>(std::min(last - base, kMost)), state, keepWhole);
}

void DovivozEravere::end_clip_early() {
    trace(L"Video stream ends at sample %d of %d\n", current_sample, last_sample.load());
    account.EndAfter(current_sample - first_sample + 1);
    // The UI thread tells the early end when it sees the clip's length change, and it sees that
    // once: the end and its text are published before the length, so the turn that sees the new
    // length sees why it changed. Lowered first, a turn between the two could take the new length
    // for a stream whose end was not told and never tell the cut.
    ended_early.store(true, std::memory_order_release);
    if (const ClipEndSeam seam = clip_end_seam.load(std::memory_order_acquire)) seam();
    last_sample = current_sample;
}

Time DovivozEravere::GetVideoStreamDuration() const {
    // end_time belongs to the UI thread; the loader shortens the clip through last_sample alone.
    if (!ended_early.load(std::memory_order_acquire)) return end_time - start_time;
    Time clip;
    clip.SetTotalSeconds(video.stream->GetSampleDuration().TotalSeconds() * GetNumberOfVideoFrames());
    return clip;
}

void DovivozEravere::SeekAuxiliaryStreams(const Time& clipTime) {
    SeekSideLists(clipTime);
    if (audio != nullptr) {
        audio->Play(clipTime + start_time);
        trace(L"Audio stream told to play\n");
    }
}

void DovivozEravere::SeekSideLists(const Time& clipTime) {
    const Time target = clipTime + start_time;
    narration.last_spoken = nullptr;
    if (subtitles.visual_subtitles.Exists()) subtitles.visual_subtitles.Seek(target);
    if (narration.spoken_subtitles.Exists()) narration.spoken_subtitles.Seek(target);
}

void DovivozEravere::LoadAuxiliaryStreams() {
    SideLists lists;
    ReadSideFiles(file_spec, lists);
    TakeSideLists(lists);
}

void DovivozEravere::TakeSideLists(SideLists& lists) {
    subtitles.visual_subtitles.TakeItems(lists.subtitles);
    narration.spoken_subtitles.TakeItems(lists.narration);
    subtitles.file = lists.subtitle_file;
    narration.file = lists.narration_file;
    // They pointed into the items replaced.
    subtitles.last_spoken = nullptr;
    narration.last_spoken = nullptr;
    side_file_errors.clear();
    for (const SideFile* file : {&subtitles.file, &narration.file})
        if (file->origin() == SideFile::Origin::kFailed) side_file_errors.push_back(file->error());
}

}  // namespace KYV
