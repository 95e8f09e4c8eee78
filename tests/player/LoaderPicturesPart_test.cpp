// The loader's picture and the pictures changing hands, through the part alone (a ring and a maker,
// no window): pictures of the slots' size change places with the slot's, others are copied into
// it; the loader's next picture is a retired frame's before a spare, and finding none asks the
// maker for one only when told to; a picture of a layout before is let go.
#include "player/LoaderPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/kyv_thread.h"
#include "support/spare_made.h"

using namespace KYV;

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// A ring of frames + 1 slots laid out for pictures of kWidth x kHeight, and a maker started on it
// but held off it: the tests hold the ring's mutex while they look at the maker's word.
struct Pictures {
    explicit Pictures(int frames = 5) {
        cache.SetSize(frames);
        cache.Allocate(FrameCache::Picture{kWidth, kHeight, false, 40}, kWidth, kHeight);
        lock = std::make_unique<resource_lock>(cache.Ring().Mutex());
        PictureMaker::Layout layout;
        layout.width = kWidth;
        layout.height = kHeight;
        maker.Start(cache.Ring(), layout);
    }
    ~Pictures() {
        lock.reset();
        maker.Stop();
    }
    // A picture of the slots' size whose pixels are all value.
    static void Fill(dibsection& picture, uint32_t value, int width = kWidth, int height = kHeight) {
        picture.create32(width, height);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.pixel_addr() +
                                                    static_cast<size_t>(y) * picture.rowbytes());
            for (int x = 0; x < width; ++x) row[x] = value;
        }
    }
    static bool AllAre(const dibsection& picture, uint32_t value) {
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(picture.pixel_addr() +
                                                                static_cast<size_t>(y) * picture.rowbytes());
            for (int x = 0; x < picture.width(); ++x)
                if (row[x] != value) return false;
        }
        return true;
    }

    FrameCache cache;
    PictureMaker maker;
    LoaderPictures part{cache, maker};
    std::unique_ptr<resource_lock> lock;
};

}  // namespace

TEST(LoaderPicturesPart, PicturesOfTheSlotsSizeChangePlacesOthersAreCopied) {
    struct Case {
        const char* what;
        bool circulate;
        bool slot_picture;   // the slot has a picture of its own
        bool spare;          // a spare waits
        bool taken;          // the slot ends with the loader's picture itself
        bool spare_in_slot;  // the slot ends with the spare's picture
    };
    const Case cases[] = {
        {"circulating into a slot without a picture", true, false, false, true, false},
        {"circulating into a slot with one", true, true, false, true, false},
        {"copied into the slot's own", false, true, false, false, false},
        {"copied into a spare the slot takes", false, false, true, false, true},
        {"copied into a picture the slot makes", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pictures p;
        PreparedVideoSample& slot = p.cache.Ring().NewestFrame();
        if (c.slot_picture) Pictures::Fill(slot.frame, 0x111111);
        const uint8_t* slotBefore = slot.frame.exists() ? slot.frame.pixel_addr() : nullptr;
        const uint8_t* spareAt = nullptr;
        if (c.spare) {
            auto spare = std::make_unique<PreparedVideoSample>();
            Pictures::Fill(spare->frame, 0x222222);
            spareAt = spare->frame.pixel_addr();
            p.cache.Ring().AddSpare(std::move(spare));
        }
        Pictures::Fill(p.part.Frame().frame, 0xABCDEF);
        const uint8_t* loaderBefore = p.part.Frame().frame.pixel_addr();

        p.part.Publish(slot, c.circulate);

        ASSERT_TRUE(slot.frame.exists());
        EXPECT_TRUE(Pictures::AllAre(slot.frame, 0xABCDEF));
        EXPECT_EQ(slot.frame.pixel_addr() == loaderBefore, c.taken);
        EXPECT_EQ(slot.frame.pixel_addr() == spareAt, c.spare_in_slot);
        if (c.circulate) {
            // The loader has the slot's picture back, or none.
            EXPECT_EQ(p.part.Frame().frame.exists() ? p.part.Frame().frame.pixel_addr() : nullptr,
                      slotBefore);
        } else {
            EXPECT_EQ(p.part.Frame().frame.pixel_addr(), loaderBefore) << "the loader keeps its own";
            if (c.slot_picture) { EXPECT_EQ(slot.frame.pixel_addr(), slotBefore); }
        }
        // A spare taken for a copy asks the maker for the next.
        EXPECT_EQ(p.cache.Ring().SpareToMake(), c.spare);
    }
}

TEST(LoaderPicturesPart, TheNextPictureIsARetiredFramesBeforeASpareAndNoneAsksOnlyWhenTold) {
    struct Case {
        const char* what;
        bool retired;  // a frame retired three slots behind the tail, with its picture
        bool spare;
        bool ask;
        bool found;
        bool asked;  // the maker is asked for a picture
    };
    const Case cases[] = {
        {"a retired frame's", true, true, true, true, false},
        {"a spare, none retired", false, true, true, true, true},
        {"none, asked for", false, false, true, false, true},
        {"none, not asked for", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pictures p;
        VideoFramesCache& ring = p.cache.Ring();
        const uint8_t* retiredAt = nullptr;
        if (c.retired) {
            // Six slots, five frames published and retired: the tail at slot 5, slot 2 three behind.
            for (int i = 0; i < ring.Size(); ++i) {
                Pictures::Fill(ring[i].frame, 0x333333);
                ring[i].frame_number = i;
            }
            ring.MoveHead(5);
            ring.MoveTail(5);
            retiredAt = ring[2].frame.pixel_addr();
        }
        const uint8_t* spareAt = nullptr;
        if (c.spare) {
            auto spare = std::make_unique<PreparedVideoSample>();
            Pictures::Fill(spare->frame, 0x222222);
            spareAt = spare->frame.pixel_addr();
            ring.AddSpare(std::move(spare));
        }

        EXPECT_EQ(p.part.Take(c.ask), c.found);

        const uint8_t* at = p.part.Frame().frame.exists() ? p.part.Frame().frame.pixel_addr() : nullptr;
        EXPECT_EQ(at, c.retired ? retiredAt : spareAt);
        if (c.retired) { EXPECT_EQ(ring[2].frame_number, -1) << "the retired frame's slot is free"; }
        EXPECT_EQ(playertest::SparesWaiting(ring), c.spare && c.retired ? 1 : 0);
        EXPECT_EQ(ring.SpareToMake(), c.asked);
    }
}

TEST(LoaderPicturesPart, ALayoutsSizesAndAPictureOfALayoutBefore) {
    Pictures p;
    EXPECT_TRUE(p.part.Circulate(kWidth, kHeight));
    EXPECT_FALSE(p.part.Circulate(kWidth + 1, kHeight));
    EXPECT_FALSE(p.part.Circulate(kWidth, kHeight + 1));
    p.cache.Ring().SetKeepUnscaled(true);
    const PictureMaker::Layout layout = p.part.Layout(32, 16);
    EXPECT_EQ(layout.width, kWidth);
    EXPECT_EQ(layout.height, kHeight);
    EXPECT_TRUE(layout.unscaled);
    EXPECT_EQ(layout.unscaled_width, 32);
    EXPECT_EQ(layout.unscaled_height, 16);
    p.cache.Ring().SetKeepUnscaled(false);
    EXPECT_FALSE(p.part.Layout(32, 16).unscaled);

    EXPECT_FALSE(p.part.Fits(kWidth, kHeight)) << "no picture yet";
    ASSERT_TRUE(p.part.MakeOwn(kWidth, kHeight));
    Pictures::Fill(p.part.Frame().unscaled_frame, 0x444444, 32, 16);
    EXPECT_TRUE(p.part.Fits(kWidth, kHeight));
    EXPECT_FALSE(p.part.Fits(kWidth, kHeight + 1));
    // The layout's own size keeps both pictures; another lets both go.
    p.part.LetGoOtherSize(kWidth, kHeight);
    EXPECT_TRUE(p.part.Frame().frame.exists());
    EXPECT_TRUE(p.part.Frame().unscaled_frame.exists());
    p.part.LetGoOtherSize(kWidth * 2, kHeight);
    EXPECT_FALSE(p.part.Frame().frame.exists());
    EXPECT_FALSE(p.part.Frame().unscaled_frame.exists());
}
