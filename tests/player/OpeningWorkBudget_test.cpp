// The budget of an opening charges the Matroska reader's own count (its element reads and other
// work, told in steps) beside what the byte streams count: a lower bound on that count for a file
// of known frames, so that an opening that no longer charges it fails here.
#include <gtest/gtest.h>

#include <memory>

#include "common/kyv_file_bytestream.h"
#include "media/MediaContainerFactory.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "player/OpeningWorkBudget.h"
#include "support/player_fixture_files.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

using namespace KYV;

TEST(OpeningWorkBudget, ChargesTheMatroskaReadersOwnCount) {
    kyvtest::TempFolder folder;
    constexpr unsigned int kFrames = 8000;
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, kFrames, 8);
    recipe.carrier = playertest::Carrier::Matroska;
    const std::wstring path = playertest::WriteFractalVideo(folder.path(), L"clip", recipe).path;

    const OpeningWorkBudget opening(path);
    // What the byte streams and the other readers count goes to the watch and the budget alike; the
    // Matroska reader's own count to the budget alone.
    kyvtest::ReaderWorkCount counted;
    unsigned long long frames = 0;
    {
        std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
            {new FileByteStream(path, bytestream::mode_read)}));
        IMediaStream& stream = *reader->GetStreams()[0];
        IMediaStreamReader* video = reader->GetMediaStreamReader(stream);
        while (std::unique_ptr<IMediaSample> sample{video->GetNextSample()}) ++frames;
    }
    ASSERT_EQ(frames, kFrames);
    const unsigned long long own = opening.budget().Spent() - counted.units();
    // At least one element a frame, less what is still short of the reader's next step.
    EXPECT_GE(own, kFrames - MKV::ReaderMemory::kWatchStep);
    EXPECT_NO_THROW(opening.Check());
}
