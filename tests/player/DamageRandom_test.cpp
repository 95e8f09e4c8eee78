// The real window on virtual time against a plain model of a clip's frames, on clips of every
// carrier (HWO, Matroska of several clusters, image sequences) with groups of 2 to 6 frames or one
// group only, whole or with damage on purpose (at the first frame, the last, inside the only group)
// and at random, of the carrier's own kinds (HWO: chunk ids and sizes; Matroska: block data
// zeroed, blocks damaged with their element headers whole, elements misplaced in a cluster; image
// sequences: files missing, empty or cut; all: frames no decoder takes), driven by random moves
// (steps, go-to, Home, End, Page keys, digits, the playbar, Play for a while or to the end): every
// move lands where the model says (the nearest frame that can be shown in its direction, or nowhere
// at a true end), every picture drawn is the reference decode of its frame, Play shows every frame
// that can be shown in order, each at its own time, up to the end, and the notices tell each run of
// damage the picture crosses, in one line, and nothing that is not damage.
//
// A fixed set of seeds runs by default, the carriers in turn, and a few further seeds chosen for
// their shapes; KYV_DAMAGE_RANDOM_ROUNDS asks for more rounds (the seeds that follow),
// KYV_DAMAGE_RANDOM_SEED for one seed alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "media/CodedFrame.h"
#include "support/damaged_clips.h"
#include "support/matroska_damage.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::DamagedClip;
using playertest::PlaybackHarness;
using playertest::TellingWindow;

namespace {

constexpr int kDefaultRounds = 24;  // every purpose on every carrier twice over (see the purposes below)
constexpr uint32_t kFirstSeed = 5501;
// Seeds run besides those rounds, each for a shape they do not draw: a stray element behind whole
// blocks that follow damage (5656), a clip of one group whose first block is damaged (5791), a cut
// at each kind of boundary (HWO at a chunk 5532, Matroska at a block's end 5539, between two
// clusters 5551, right after a cluster's header 5581), an HWO chunk's size damaged in a file cut at
// a later chunk (5616). The rounds draw the others: a time code that goes back (5503, 5509), moves
// in a Matroska file without cues (5512, 5515).
constexpr uint32_t kFurtherSeeds[] = {5656, 5791, 5532, 5539, 5551, 5581, 5616};

int EnvironmentNumber(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : otherwise;
}

// The seed's carrier: the seeds take the carriers in turn.
Carrier CarrierOf(uint32_t seed) {
    static const Carrier carriers[] = {Carrier::Hwo, Carrier::Matroska, Carrier::XmlSequence};
    return carriers[seed % 3];
}

const char* CarrierName(Carrier carrier) {
    return carrier == Carrier::Hwo ? "HWO" : carrier == Carrier::Matroska ? "Matroska" : "image sequence";
}

enum class Kind {
    BrokenIds,         // HWO: chunk ids broken, their frames lost
    ChunkSize,         // HWO: a chunk's size too small or running over the chunks after it
    ZeroedData,        // Matroska: block data zeroed, the block's headers whole
    DamagedBlock,      // Matroska: from a block's track number to its frame's end zeroed
    MisplacedElement,  // Matroska: an element a cluster may not hold, after a block
    MissingFiles,      // image sequence: frame files deleted
    EmptyFile,         // image sequence: a frame file emptied
    CutFile,           // image sequence: a frame file cut short
    Undecodable,       // any: the don't-display flag 2, which no decoder takes
    // The shapes of a file's end and of its times, drawn apart (see Damager::Shape):
    CutAtBoundary,  // HWO, Matroska: the file cut at a chunk's or a block's end, or at a cluster
    TimeGoesBack,   // Matroska: a block's relative time code set to FF 00, back before its cluster
};

std::vector<Kind> KindsOf(Carrier carrier) {
    switch (carrier) {
        case Carrier::Hwo:
            return {Kind::BrokenIds, Kind::ChunkSize, Kind::Undecodable};
        case Carrier::Matroska:
            return {Kind::ZeroedData, Kind::DamagedBlock, Kind::MisplacedElement, Kind::Undecodable};
        case Carrier::XmlSequence:
            return {Kind::MissingFiles, Kind::EmptyFile, Kind::CutFile, Kind::Undecodable};
    }
    return {};
}

// The damage of one round, as the model takes it.
struct RandomDamage {
    std::set<int> lost;         // frames the reader cannot read
    std::set<int> undecodable;  // frames no decoder takes, decoded all the same
    std::string told;           // what was done, for the failure message
    bool cut = false;           // the file ends at a boundary before its last frame: told as an early end
};

// Damage of a clip's frames, site by site, each site's damage its own: a damaged size is never next
// to other damage (nothing could tell whose bytes are whose).
class Damager {
public:
    Damager(DamagedClip& clip, Carrier carrier, int frames) : clip(clip), carrier(carrier), frames(frames) {}

    // Damages frames first to last (a kind may take fewer, or the frames after) with damage of kind;
    // false, and nothing done, where the kind cannot go or other damage is too near. Draws from
    // random what the kind leaves open.
    bool Place(int first, int last, Kind kind, std::mt19937& random) {
        switch (kind) {
            case Kind::BrokenIds:
            case Kind::MissingFiles: {
                if (!free(first, last, 0)) return false;
                for (int f = first; f <= last; ++f) {
                    if (kind == Kind::BrokenIds)
                        playertest::DamageChunkId(clip, f);
                    else
                        playertest::DeleteFrameFile(clip, f);
                    d.lost.insert(f);
                }
                touch(first, last);
                told << (kind == Kind::BrokenIds ? "ids " : "files missing ") << first << "-" << last << "; ";
                return true;
            }
            case Kind::ChunkSize: {
                // A size that says too little, one that runs over the next chunk, one into the middle
                // of the chunk after the next. Not on the last chunk: no chunk after it tells its size.
                if (first >= frames - 2 || !free(first, first + 2, 1)) return false;
                const unsigned how = random() % 3;
                const long long delta =
                    how == 0   ? -12LL
                    : how == 1 ? static_cast<long long>(playertest::ChunkBytes(clip, first + 1))
                               : static_cast<long long>(playertest::ChunkBytes(clip, first + 1) + 20);
                playertest::DamageChunkSize(clip, first, delta);
                d.lost.insert(first);
                touch(first, first + 2);
                told << "size of " << first << " by " << delta << "; ";
                return true;
            }
            case Kind::Undecodable: {
                const int end = std::min(last, first + 1);
                if (!free(first, end, 0)) return false;
                for (int f = first; f <= end; ++f) {
                    playertest::MakeUndecodable(clip, f);
                    d.undecodable.insert(f);
                }
                touch(first, end);
                told << "undecodable " << first << "-" << end << "; ";
                return true;
            }
            case Kind::ZeroedData:
            case Kind::DamagedBlock: {
                // The block's ID and size stay whole; damaged, its track number, time code and flags
                // (the four bytes before the frame's data) go too.
                const int end = std::min(last, first + 1);
                if (!free(first, end, 1)) return false;
                const size_t before = kind == Kind::DamagedBlock ? 4 : 0;
                for (int f = first; f <= end; ++f) {
                    const size_t at = clip.starts[static_cast<size_t>(f - 1)];
                    playertest::DamageBytes(clip, at - before,
                                            at + clip.video.frames[static_cast<size_t>(f - 1)].sample.size(),
                                            0);
                    if (kind == Kind::DamagedBlock) d.lost.insert(f);
                }
                touch(first, end);
                told << (kind == Kind::DamagedBlock ? "blocks damaged " : "data zeroed ") << first << "-"
                     << end << "; ";
                return true;
            }
            case Kind::MisplacedElement: {
                // An empty TrackEntry or ChapterAtom between two blocks of a cluster.
                if (first >= frames || !free(first, first + 1, 1)) return false;
                const bool chapter = random() % 2 == 0;
                if (!playertest::matroska::InsertAfterFrame(clip, first,
                                                            chapter ? std::vector<unsigned char>{0xB6, 0x80}
                                                                    : std::vector<unsigned char>{0xAE, 0x80}))
                    return false;
                touch(first, first + 1);
                told << (chapter ? "ChapterAtom" : "TrackEntry") << " after " << first << "; ";
                return true;
            }
            case Kind::EmptyFile:
            case Kind::CutFile: {
                if (!free(first, first, 0)) return false;
                const size_t size = clip.video.frames[static_cast<size_t>(first - 1)].sample.size();
                const size_t keep =
                    kind == Kind::EmptyFile ? 0 : 1 + random() % std::max<size_t>(1, size / 2);
                playertest::CutFrameFile(clip, first, keep);
                if (keep == 0) d.lost.insert(first);
                touch(first, first);
                told << "file " << first << " cut to " << keep << " bytes; ";
                return true;
            }
            case Kind::CutAtBoundary:
            case Kind::TimeGoesBack:
                return false;  // drawn apart, by Shape
        }
        return false;
    }

    // One of the shapes of a file's end and of its times, after the damage placed before: the file
    // cut at a boundary behind all of it (HWO: at a chunk; Matroska: at a block's end, right after a
    // cluster's header, or between two clusters), or, in Matroska, a time code that goes back on a
    // block that is neither a key frame nor its cluster's first. False when none fits.
    bool Shape(std::mt19937& random) {
        if (carrier == Carrier::XmlSequence) return false;
        if (carrier == Carrier::Matroska && random() % 2 == 0) {
            for (int tries = 0; tries < 20; ++tries) {
                const int f = 2 + static_cast<int>(random() % static_cast<unsigned>(frames - 1));
                if (TimeGoesBack(f)) return true;
            }
            return false;
        }
        for (int tries = 0; tries < 20; ++tries)
            if (CutAtBoundary(random)) return true;
        return false;
    }

    // A few sites at random; the first and last frames are drawn more often than their share.
    void AtRandom(std::mt19937& random) {
        const std::vector<Kind> kinds = KindsOf(carrier);
        const int sites = 1 + static_cast<int>(random() % 3);
        for (int site = 0, tries = 0; site < sites && tries < 50; ++tries) {
            const unsigned pick = random() % 8;
            const int first = pick == 0   ? 1
                              : pick == 1 ? frames
                                          : 1 + static_cast<int>(random() % static_cast<unsigned>(frames));
            const Kind kind = kinds[random() % kinds.size()];
            const int last = std::min(frames, first + static_cast<int>(random() % 3));
            if (Place(first, last, kind, random)) ++site;
        }
    }

    // Damage of the carrier's kinds at frame first on purpose: the kind drawn first, or the next
    // that fits there. A frame damaged already stays as it is.
    void At(int first, std::mt19937& random) {
        if (touched.count(first) != 0) return;
        const std::vector<Kind> kinds = KindsOf(carrier);
        const size_t from = random() % kinds.size();
        const int last = std::min(frames, first + static_cast<int>(random() % 2));
        told << "on purpose: ";
        for (size_t k = 0; k < kinds.size(); ++k)
            if (Place(first, last, kinds[(from + k) % kinds.size()], random)) return;
        told << "none at " << first << "; ";
    }

    RandomDamage Done() {
        d.told = told.str();
        return d;
    }

private:
    bool TimeGoesBack(int f) {
        if (clip.video.frames[static_cast<size_t>(f - 1)].keyFrame || !free(f, f, 1)) return false;
        for (const std::vector<int>& cluster : playertest::matroska::FramesByCluster(clip))
            if (!cluster.empty() && cluster.front() == f) return false;
        std::vector<unsigned char> bytes = playertest::ReadBytes(clip.video.path);
        const size_t at = clip.starts[static_cast<size_t>(f - 1)];
        bytes[at - 3] = 0xFF;  // the two bytes of the time code, behind the one of the track number
        bytes[at - 2] = 0x00;
        playertest::WriteBytes(clip.video.path, bytes);
        d.lost.insert(f);
        touch(f, f);
        told << "time code of " << f << " goes back; ";
        return true;
    }

    bool CutAtBoundary(std::mt19937& random) {
        namespace mkv = playertest::matroska;
        std::vector<unsigned char> bytes = playertest::ReadBytes(clip.video.path);
        int first = 0;  // the first frame the cut takes
        size_t at = 0;
        const char* where = "";
        const unsigned how = carrier == Carrier::Hwo ? 0 : random() % 3;
        if (how == 0) {
            first = 3 + static_cast<int>(random() % static_cast<unsigned>(frames - 2));
            const size_t end = clip.starts[static_cast<size_t>(first - 2)] +
                               clip.video.frames[static_cast<size_t>(first - 2)].sample.size();
            // An HWO chunk ends with a pad byte when its frame's length is odd.
            at = carrier == Carrier::Hwo ? clip.starts[static_cast<size_t>(first - 1)] - 8 : end;
            where = carrier == Carrier::Hwo ? "at a chunk" : "at a block's end";
        } else {
            const std::vector<mkv::Element> clusters = mkv::Clusters(bytes);
            const std::vector<std::vector<int>> held = mkv::FramesByCluster(clip);
            const size_t k = 1 + random() % (clusters.size() - 1);
            if (held[k].empty()) return false;
            first = held[k].front();
            at = how == 1 ? clusters[k].data : clusters[k].start;
            where = how == 1 ? "right after a cluster's header" : "between two clusters";
        }
        if (first < 3 || !free(first - 2, frames, 0)) return false;
        bytes.resize(at);
        playertest::WriteBytes(clip.video.path, bytes);
        for (int f = first; f <= frames; ++f) d.lost.insert(f);
        touch(first, frames);
        d.cut = true;
        told << "cut " << where << " before " << first << "; ";
        return true;
    }

    bool free(int first, int last, int margin) const {
        for (int f = first - margin; f <= last + margin; ++f)
            if (touched.count(f) != 0) return false;
        return first >= 1 && last <= frames;
    }
    void touch(int first, int last) {
        for (int f = first; f <= last; ++f) touched.insert(f);
    }

    DamagedClip& clip;
    Carrier carrier;
    int frames;
    RandomDamage d;
    std::ostringstream told;
    std::set<int> touched;
};

// Where a round damages its clip on purpose, besides where damage falls at random: at its first
// frame, at its last, or inside the only group of a clip of one; or nowhere, a whole clip. The
// seeds take the carriers in turn and, every three seeds, the next of these: any twelve seeds in a
// row hold each of them on each carrier.
enum class Purpose { FirstFrame, LastFrame, OnlyGroup, Whole };

Purpose PurposeOf(uint32_t seed) { return static_cast<Purpose>(seed / 3 % 4); }

// A run of frames the notices tell: lost, or read and not to be shown.
struct DamageRun {
    int first, last;
    bool lost;
    std::wstring Text() const {
        return lost ? playertest::DamageNotice(first, last) : playertest::UndecodableNotice(first, last);
    }
};

// The model: which frames can be shown, the clip's length (its stream ends at the last frame that
// is not lost), and the runs of damage.
struct Model {
    std::vector<bool> showable;  // by one-based frame
    std::set<int> lost;
    int frames = 0;  // as written
    int length = 0;
    bool endsEarly = false;  // an image sequence cut before its last frame: its end is told as such

    bool Shows(int f) const { return f >= 1 && f <= length && showable[static_cast<size_t>(f)]; }
    int Nearest(int from, int direction) const {
        for (int f = from; f >= 1 && f <= length; f += direction)
            if (Shows(f)) return f;
        return 0;
    }
    // Where a step or a jump from `from` towards wanted lands; from itself when refused.
    int Step(int from, int direction) const {
        const int f = Nearest(from + direction, direction);
        return f != 0 ? f : from;
    }
    int Jump(int from, int wanted) const {
        wanted = std::clamp(wanted, 1, std::max(length, 1));
        if (wanted == from) return from;
        const int direction = wanted > from ? 1 : -1;
        int f = Nearest(wanted, direction);
        if (f == 0) f = Nearest(wanted, -direction);
        return f != 0 ? f : from;
    }
    // The runs of frames lost or not to be shown, in order; those past an early end are gone.
    std::vector<DamageRun> Runs() const {
        std::vector<DamageRun> runs;
        const int end = endsEarly ? length : frames;
        for (int f = 1; f <= end; ++f) {
            const bool isLost = lost.count(f) != 0;
            if (!isLost && showable[static_cast<size_t>(f)]) continue;
            if (!runs.empty() && runs.back().last == f - 1 && runs.back().lost == isLost)
                runs.back().last = f;
            else
                runs.push_back(DamageRun{f, f, isLost});
        }
        return runs;
    }
    std::wstring EarlyEndText() const {
        return L"The file ends early, after frame " + std::to_wstring(length);
    }
};

// The frames a notice tells, when it tells damage.
std::optional<DamageRun> ParseNotice(const std::wstring& text) {
    int a = 0, b = 0;
    wchar_t rest = 0;
    if (std::swscanf(text.c_str(), L"The file is damaged at frames %d to %d%lc", &a, &b, &rest) == 2)
        return DamageRun{a, b, true};
    if (std::swscanf(text.c_str(), L"The file is damaged at frame %d%lc", &a, &rest) == 1)
        return DamageRun{a, a, true};
    if (std::swscanf(text.c_str(), L"Frames %d to %d cannot be decoded%lc", &a, &b, &rest) == 2)
        return DamageRun{a, b, false};
    if (std::swscanf(text.c_str(), L"Frame %d cannot be decoded%lc", &a, &rest) == 1)
        return DamageRun{a, a, false};
    return std::nullopt;
}

// The failures the running test has recorded so far: a round stops at its first.
int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) ++failed;
    return failed;
}

// The free-text notices showing now.
std::vector<std::wstring> ShowingNotices(playertest::TestVideoWindow& w) {
    std::vector<std::wstring> texts;
    for (const KYV::TemporaryMessage& m : w.notices.Messages())
        if (m.kind == KYV::TemporaryMessage::kText && m.duration > 0.0 && m.age.elapsed() <= m.duration)
            texts.push_back(m.text);
    return texts;
}

class Round {
public:
    Round(uint32_t seed) : random(seed), carrier(CarrierOf(seed)) {
        const Purpose purpose = PurposeOf(seed);
        const int frames = 24 + static_cast<int>(random() % 12);
        // A clip of one group has its key frame first and none after.
        const unsigned drawnInterval = 2 + random() % 5;
        const unsigned keyInterval = purpose == Purpose::OnlyGroup ? static_cast<unsigned>(frames) : drawnInterval;
        // Matroska at one or two frames a second: a cluster spans 10 s, so the clip has several.
        const unsigned rate = carrier == Carrier::Matroska ? 1 + random() % 2 : 25;
        // I-frames that are no key frames, in the carriers that can tell them apart.
        const bool dependentIFrames = carrier != Carrier::Hwo && random() % 2 == 0;
        clip = playertest::WriteDamageableClip(folder.path(), carrier, static_cast<unsigned>(frames),
                                               keyInterval, rate, dependentIFrames);
        std::ostringstream what;
        what << CarrierName(carrier) << ", " << frames << " frames, ";
        if (purpose == Purpose::OnlyGroup)
            what << "one group";
        else
            what << "a key every " << keyInterval;
        if (dependentIFrames) what << ", dependent I-frames";
        if (carrier == Carrier::Matroska) {
            const size_t clusters = playertest::matroska::FramesByCluster(clip).size();
            if (clusters < 2) throw std::runtime_error("a Matroska clip of one cluster");
            what << ", " << clusters << " clusters";
        }
        what << ", ";
        // Damage at random, then where the round's purpose puts it, drawn apart from the rest: the
        // damage at random of a seed stays what it was before the purposes came.
        Damager damager(clip, carrier, frames);
        const bool whole = random() % 4 == 0;
        if (purpose != Purpose::Whole && !whole) damager.AtRandom(random);
        std::mt19937 purposeful(seed ^ 0x9E3779B9u);
        if (purpose == Purpose::FirstFrame) damager.At(1, purposeful);
        if (purpose == Purpose::LastFrame) damager.At(frames, purposeful);
        if (purpose == Purpose::OnlyGroup) damager.At(1 + static_cast<int>(purposeful() % frames), purposeful);
        // The shapes of a file's end and of its times, and a Matroska file without cues, drawn apart
        // too, so that the seeds before them keep their damage.
        std::mt19937 shaped(seed ^ 0xC2B2AE35u);
        const unsigned shape = shaped() % 8;
        if (purpose != Purpose::Whole && shape < 3) damager.Shape(shaped);
        if (carrier == Carrier::Matroska && shape >= 6 && !whole) {
            // Moves in a file whose cues are gone. The seek that reads forward through the clusters
            // for these is another change's; here they land where the model says, however found.
            playertest::TurnCuesIntoVoid(clip.video.path);
            what << "no cues, ";
        }
        if (purpose != Purpose::Whole) damage = damager.Done();
        if (damage.told.empty()) damage.told = "whole; ";
        told = what.str() + damage.told;
        h.make_window = [] { return std::make_unique<TellingWindow>(); };
        try {
            w = &playertest::OpenDamaged(h, clip, 1 + random() % 2);  // 15 or 31 frames cached
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + " opening " + told);
        }
        h.keep_pictures = true;
        const auto samples = playertest::SamplesAsRead(clip, damage.lost, damage.undecodable);
        reference = playertest::ReferenceOfSamples(*w->decoder, samples);
        // The Matroska reader flags a key frame by its block, which damage to the frame's data
        // leaves whole; the HWO reader every I-frame; an image sequence's reader its first frame and
        // every frame that decodes alone. A frame flagged a key frame whose bytes are no key frame's cannot
        // be decoded.
        std::vector<bool> keys(static_cast<size_t>(frames));
        std::set<int> undecodable = damage.undecodable;
        for (size_t i = 0; i < keys.size(); ++i) {
            const bool bytesKey = KYV::coded_frame::IsKeyFrame(samples[i].data(), samples[i].size());
            keys[i] =
                carrier == Carrier::Matroska ? clip.video.frames[i].keyFrame
                : carrier == Carrier::XmlSequence
                    ? i == 0 || (bytesKey && playertest::DecodesOnAFreshDecoder(*w->decoder, samples[i]))
                    : bytesKey;
            if (keys[i] && !bytesKey && damage.lost.count(static_cast<int>(i) + 1) == 0)
                undecodable.insert(static_cast<int>(i) + 1);
        }
        model.frames = frames;
        model.lost = damage.lost;
        model.showable = playertest::ShowableFrames(clip.video, damage.lost, undecodable, reference, &keys);
        model.length = frames;
        while (model.length > 0 && damage.lost.count(model.length) != 0) --model.length;
        model.endsEarly = (carrier == Carrier::XmlSequence && model.length < frames) || damage.cut;
        // For the failure message: K a key frame, then one letter a frame: + shown, - not.
        std::ostringstream frames_told;
        for (int f = 1; f <= frames; ++f)
            frames_told << (clip.video.frames[static_cast<size_t>(f - 1)].keyFrame ? "K" : "")
                        << (model.Shows(f) ? '+' : '-');
        told += frames_told.str();
    }

    // Turns until the paused window rests. A window that waits for a loader that has stopped (with
    // no error to show) would wait for ever: that is told at once.
    void Settle() {
        bool stuck = false;
        ASSERT_TRUE(h.RunUntil(
            [&] {
                stuck = w->needs_idle_events() && !w->loader_running() && !w->ErrorOccurred();
                return stuck || !w->needs_idle_events();
            },
            400000, 60000))
            << "the window does not rest";
        ASSERT_FALSE(stuck) << "the window waits for a frame loader that has stopped";
        for (int i = 0; i < 3; ++i) h.Turn();
    }

    // Every notice showing tells a run of the model's damage whole, or its early end, and no two
    // tell the same frames.
    void CheckNotices() {
        std::vector<DamageRun> showing;
        const std::vector<DamageRun> runs = model.Runs();
        for (const std::wstring& text : ShowingNotices(*w)) {
            if (model.endsEarly && text == model.EarlyEndText()) continue;
            const std::optional<DamageRun> run = ParseNotice(text);
            ASSERT_TRUE(run.has_value()) << "a notice that tells no damage: " << Narrow(text);
            ASSERT_TRUE(
                std::any_of(runs.begin(), runs.end(), [&](const DamageRun& r) { return r.Text() == text; }))
                << "a notice of damage the clip does not have: " << Narrow(text);
            for (const DamageRun& other : showing)
                ASSERT_TRUE(other.last < run->first || run->last < other.first)
                    << "frames told twice: " << Narrow(text) << " beside " << Narrow(other.Text());
            showing.push_back(*run);
        }
        // Nothing else was ever told, and a sequence's early end once at most.
        const std::vector<std::wstring>& told = static_cast<TellingWindow*>(w)->told;
        for (const std::wstring& text : told)
            ASSERT_TRUE(ParseNotice(text).has_value() || (model.endsEarly && text == model.EarlyEndText()))
                << "told: " << Narrow(text);
        ASSERT_LE(std::count(told.begin(), told.end(), model.EarlyEndText()), 1)
            << "the early end told again";
    }

    // The runs of damage before frame b, which the opening passed on its way to the first picture,
    // were told. Not that they show still: while the paused window fills its cache the notices may
    // run out of their time, and at a frame or two a second that comes soon.
    void CheckToldAtOpening(int b) {
        const std::vector<std::wstring>& told = static_cast<TellingWindow*>(w)->told;
        for (const DamageRun& run : model.Runs()) {
            if (run.first >= b) continue;
            ASSERT_NE(std::find(told.begin(), told.end(), run.Text()), told.end())
                << "opening on " << b << " without the notice " << Narrow(run.Text());
        }
    }

    // The runs of damage between frames a and b (exclusive), crossed by the picture, show their
    // notices now.
    void CheckCrossed(int a, int b, const char* how) {
        const std::vector<std::wstring> showing = ShowingNotices(*w);
        for (const DamageRun& run : model.Runs()) {
            if (run.last <= a || run.first >= b) continue;
            ASSERT_NE(std::find(showing.begin(), showing.end(), run.Text()), showing.end())
                << how << " from " << a << " to " << b << " without the notice " << Narrow(run.Text());
        }
    }

    // Every frame drawn since from can be shown and is its reference picture.
    void CheckDrawn(size_t from) {
        for (size_t i = from; i < h.drawn.size(); ++i) {
            const int f = h.drawn[i].frame_number + 1;
            ASSERT_TRUE(model.Shows(f)) << "frame " << f << " drawn";
        }
        ASSERT_TRUE(playertest::DrawnPicturesAre(h, from, reference));
    }

    void CheckShows(int frame) {
        ASSERT_EQ(w->CurrentPhysicalVideoFrame(), frame);
        ASSERT_TRUE(playertest::ShowsPicture(h, frame - 1, reference)) << "the picture of frame " << frame;
    }

    // Plays from frame at for turns idle turns (0: to the end); each turn, the frames drawn come in
    // the model's order and the damage they crossed is told. Returns the frame on screen after.
    int Play(int at, int turns, const std::string& what) {
        const size_t drawn = h.drawn.size();
        size_t seen = drawn;
        int previous = at;  // the frame on screen before the frames drawn since
        w->Play();
        const int most = turns > 0 ? turns : (model.frames + 8) * 40;
        int t = 0;
        for (; t < most && !(h.counts[kNoFramesLeft] > 0); ++t) {
            h.Turn();
            for (; seen < h.drawn.size(); ++seen) {
                const int f = h.drawn[seen].frame_number + 1;
                if (f == previous) continue;
                const int expected = model.Nearest(previous + 1, 1);
                if (f != expected) {
                    ADD_FAILURE() << what << " from " << at << ": frame " << f << " shown after " << previous
                                  << ", not " << expected;
                    return w->CurrentPhysicalVideoFrame();
                }
                CheckCrossed(previous, f, what.c_str());
                if (Failed()) return f;
                previous = f;
            }
        }
        if (turns == 0) {
            // The end comes once every frame that can be shown was.
            EXPECT_GT(h.counts[kNoFramesLeft], 0)
                << what << " from " << at << ": no end after " << t << " turns";
            EXPECT_EQ(previous, std::max(at, model.Nearest(model.length, -1)))
                << what << " from " << at << " ended early";
            // The damage after the last frame shown was met there, and a sequence cut short was told
            // so once, when its end was found.
            CheckCrossed(previous, model.frames + 1, "the end");
            const std::vector<std::wstring>& told = static_cast<TellingWindow*>(w)->told;
            EXPECT_EQ(std::count(told.begin(), told.end(), model.EarlyEndText()), model.endsEarly ? 1 : 0)
                << "the early end told";
        }
        w->Pause();
        EXPECT_EQ(w->CurrentPhysicalVideoFrame(), previous) << what << ": the frame on screen";
        EXPECT_TRUE(playertest::DrawnAtTheirTimes(h, drawn)) << what;
        h.counts[kNoFramesLeft] = 0;
        return previous;
    }

    bool Failed() const { return FailedParts() > failures_before; }

    void Run(int moves) {
        failures_before = FailedParts();
        Settle();
        int at = model.Nearest(1, 1);
        if (at == 0) {
            // Nothing can be shown: the placeholder stays, and the damage is told all the same.
            ASSERT_FALSE(h.drawn.empty());
            EXPECT_EQ(h.drawn.back().frame_number, -1);
            CheckNotices();
            CheckToldAtOpening(model.length + 1);
            return;
        }
        CheckShows(at);
        // The opening passed the damage before its first frame.
        CheckToldAtOpening(at);
        CheckNotices();
        if (Failed()) return;
        for (int m = 0; m < moves; ++m) {
            const size_t drawn = h.drawn.size();
            const unsigned kind = random() % 12;
            long long result = 0;
            int expected = at;
            std::ostringstream what;
            if (kind <= 1) {
                const bool forward = kind == 0;
                what << (forward ? "Right" : "Left");
                w->handle_keydown_event(forward ? VK_RIGHT : VK_LEFT, result);
                expected = model.Step(at, forward ? 1 : -1);
            } else if (kind <= 3) {
                const int frame =
                    1 + static_cast<int>(random() % static_cast<unsigned>(w->NumberOfVideoFrames()));
                what << "go-to " << frame;
                expected = model.Jump(at, std::min(frame, w->NumberOfVideoFrames()));
                w->SeekToVideoFrameHighLevel(frame);
            } else if (kind <= 6) {
                // Keys and the playbar give a position; the window turns it into a frame of the
                // clip as it counts it now.
                static const int keys[] = {VK_HOME, VK_END, VK_PRIOR, VK_NEXT, '1', '5', '9'};
                double position = 0.0;
                const unsigned which = random() % 8;
                const double now = w->CurrentNormalizedPosition();
                if (which < 7) {
                    const int key = keys[which];
                    what << "key " << key;
                    position = key == VK_HOME    ? 0.0
                               : key == VK_END   ? 0.9
                               : key == VK_PRIOR ? std::max(0.0, now - 0.1)
                               : key == VK_NEXT  ? std::min(1.0, now + 0.1)
                                                 : (key - '1') / 9.0;
                    expected = model.Jump(at, KYV::round(lerp(1, w->NumberOfVideoFrames(), position)));
                    w->handle_keyboard_event(key, result);
                } else {
                    position = (random() % 1001) / 1000.0;
                    what << "playbar " << position;
                    expected = model.Jump(at, KYV::round(lerp(1, w->NumberOfVideoFrames(), position)));
                    w->SeekHighLevel(position);
                }
            } else {
                // Played for a while, or to the end, then paused.
                const int turns = kind == 11 ? 0 : 4 + static_cast<int>(random() % 60);
                what << (turns == 0 ? std::string("Play to the end")
                                    : "Play for " + std::to_string(turns) + " turns");
                expected = Play(at, turns, what.str());
            }
            SCOPED_TRACE(testing::Message() << "move " << m << ": " << what.str() << " from " << at);
            if (Failed()) return;
            Settle();
            CheckDrawn(drawn);
            CheckShows(expected);
            CheckNotices();
            ASSERT_FALSE(w->ErrorOccurred());
            if (Failed()) return;
            at = expected;
        }
    }

    std::mt19937 random;
    Carrier carrier;
    kyvtest::TempFolder folder;
    DamagedClip clip;
    RandomDamage damage;
    std::string told;
    Model model;
    PlaybackHarness h;
    playertest::TestVideoWindow* w = nullptr;
    std::vector<std::vector<uint8_t>> reference;

private:
    int failures_before = 0;
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
};

// One seed asked for alone is looked at closely: the window's trace goes to standard error.
void TraceToStandardError(const wchar_t* line) { std::fputws(line, stderr); }

}  // namespace

TEST(DamageRandom, EveryMoveOnEveryCarrierLandsWhereTheModelSaysAndShowsAndTellsWhatItShould) {
    const int only = EnvironmentNumber("KYV_DAMAGE_RANDOM_SEED", 0);
    const KYV::TraceSink before = only != 0 ? KYV::set_trace_sink(&TraceToStandardError) : nullptr;
    const int rounds = only != 0 ? 1 : EnvironmentNumber("KYV_DAMAGE_RANDOM_ROUNDS", kDefaultRounds);
    std::vector<uint32_t> seeds;
    for (int r = 0; r < rounds; ++r)
        seeds.push_back(only != 0 ? static_cast<uint32_t>(only) : kFirstSeed + static_cast<uint32_t>(r));
    if (only == 0) seeds.insert(seeds.end(), std::begin(kFurtherSeeds), std::end(kFurtherSeeds));
    for (const uint32_t seed : seeds) {
        // A round that throws (a clip the window refuses, an error while it plays) names its seed.
        const KYV::stopwatch made;
        std::unique_ptr<Round> round;
        try {
            round = std::make_unique<Round>(seed);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "seed " << seed << ": " << e.what();
            continue;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << round->told);
        const KYV::stopwatch took;
        try {
            round->Run(16);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        std::printf("seed %u: %s (%.1f s, %.1f s to make and open)\n", seed, round->told.c_str(),
                    took.elapsed(), made.elapsed() - took.elapsed());
    }
    if (only != 0) KYV::set_trace_sink(before);
}
