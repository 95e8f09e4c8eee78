// Saving a player window's current frame: as a 24-bit BMP of the picture shown, without overlays,
// or as a one-frame ZOM file (Matroska) holding the frame's encoded data unchanged. The part asks
// its window for what it needs through FrameSaver::Window and never replaces the open file.
#pragma once

#include <memory>

#include "common/dibsection.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "media/MediaSample.h"
#include "media/MediaStream.h"
#include "player/PlayerTypes.h"

namespace KYV {

class FrameSaver {
public:
    // What saving takes from the window whose frame it saves.
    class Window {
    public:
        virtual ~Window() = default;
        // The file open in the window: a frame saved never replaces it, whatever name reaches it.
        virtual string OpenFile() const = 0;
        // The current frame's picture at the output size, without overlays.
        virtual const dibsection& CurrentPicture() = 0;
        virtual bool LoaderRunning() const = 0;
        virtual void EnableLoader(bool on) = 0;
        // The current frame's encoded sample, the content positioned at it as after a seek; asked
        // with the loader stopped. Null when there is none.
        virtual std::unique_ptr<IMediaSample> CurrentEncodedFrame() = 0;
        // The stream of the frame, whose track the file takes, and one frame's duration as played.
        virtual IMediaStream& VideoStream() = 0;
        virtual Time FrameDuration() const = 0;
    };

    explicit FrameSaver(Window& window) : m_window(window) {}

    // Writes the file at exactly path: the save dialog decided it, extension included. Throws
    // data_exception "can't overwrite currently open file" when path names the open file, a ZOM
    // of a frame that is no key frame media_sample_not_key_frame "video", of no frame exception
    // "no video frame to save"; nothing is written then. A ZOM stops the loader while it takes the
    // frame and starts it again when it ran, also after a failure.
    void Save(const string& path, FrameFormat format);

private:
    void save_as_zom(const string& path);

    Window& m_window;
};

}  // namespace KYV
