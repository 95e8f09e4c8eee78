// Saves a paused frame of a generated clip as BMP and as ZOM, reopens the ZOM as a still image and
// saves that as BMP too, and writes what the peers must find: the frame's pixels as RGB bytes and
// its encoded bytes as stored in the clip. Prints the output size as JSON.
// Usage: frame_save_tool FOLDER
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "player/DovivozEravereWindowFactory.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/test_player_window.h"
#include "support/video_test_clips.h"
#include "ui/kyv_window_error.h"

namespace {

constexpr int kFrame = 5;  // a key frame: one every 4 from frame 1

std::vector<unsigned char> Rgb(const KYV::dibsection& picture) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint8_t* p = picture.pixel_addr() + picture.rowbytes() * y + x * 4;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    return rgb;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_save_tool FOLDER\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    try {
        const auto video = playertest::WriteClip(folder, L"peer", 12, 4);
        playertest::PlaybackHarness h;
        KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = false;
        h.Open(p);
        h.step = 1.0 / 25;
        auto& w = h.Window();
        if (!h.RunUntil([&] { return !w.needs_idle_events(); })) throw std::runtime_error("no paused cache");
        w.SeekToVideoFrameHighLevel(kFrame);
        if (!h.RunUntil([&] { return !w.needs_idle_events(); })) throw std::runtime_error("no seek");
        w.SaveCurrentVideoFrame(folder + L"\\frame.bmp", KYV::kFrameFormatBMP);
        w.SaveCurrentVideoFrame(folder + L"\\frame.zom", KYV::kFrameFormatZOM);
        playertest::WriteBytes(folder + L"\\frame.rgb", Rgb(w.current_frame.frame));
        const int width = w.VideoFrameWidth(), height = w.VideoFrameHeight();
        h.Close();

        playertest::TestPlayerWindow source;
        source.Create(playertest::OpenParameters(video.path));
        source.content.Init(KYV::Time(), KYV::Time(), false);
        std::unique_ptr<KYV::IMediaSample> stored;
        for (int i = 0; i < kFrame; ++i) stored.reset(source.content.GetNextVideoFrame());
        playertest::WriteBytes(
            folder + L"\\frame.raw",
            std::vector<unsigned char>(stored->GetData(), stored->GetData() + stored->GetDataSize()));

        bool becameImage = false;
        std::unique_ptr<KYV::DovivozEravereWindow> still(KYV::CreateDovivozEravereWindow(
            playertest::OpenParameters(folder + L"\\frame.zom"), becameImage));
        MoveWindow(*still, 0, 0, still->VideoFrameWidth(), still->VideoFrameHeight(), FALSE);
        KYV::RethrowWindowError();
        still->SaveCurrentVideoFrame(folder + L"\\still.bmp", KYV::kFrameFormatBMP);
        std::printf("{\"width\": %d, \"height\": %d}\n", width, height);
        return 0;
    } catch (const KYV::exception& e) {
        std::fwprintf(stderr, L"%ls\n", e.describe().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "failed\n");
    }
    return 1;
}
