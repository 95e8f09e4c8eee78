#include "player/FrameSaver.h"

#include <utility>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_memory_bytestream.h"
#include "common/kyv_whole_file.h"
#include "media/BorrowedByteStream.h"
#include "media/MKVContainerWriter.h"
#include "player/FrameFiles.h"

namespace KYV {

namespace {

// Starts the loader again on the way out when it was running, also after a failure: a refused
// save leaves the window playing or paused as it was, with the content positioned at the frame
// shown, as after a seek.
class LoaderPause {
public:
    explicit LoaderPause(FrameSaver::Window& window) : m_window(window), m_running(window.LoaderRunning()) {
        m_window.EnableLoader(false);
    }
    ~LoaderPause() {
        if (m_running) m_window.EnableLoader(true);
    }
    LoaderPause(const LoaderPause&) = delete;
    LoaderPause& operator=(const LoaderPause&) = delete;

private:
    FrameSaver::Window& m_window;
    bool m_running;
};

// A file's bytes made in memory; the file's records (a Matroska segment's file name) name the file.
class FileImage : public MemoryByteStream {
public:
    explicit FileImage(string path) : m_path(std::move(path)) {}
    string GetFilename() override { return m_path; }

private:
    string m_path;
};

}  // namespace

void FrameSaver::Save(const string& path, FrameFormat format) {
    // Written at the path given, as it stands: the save dialog decided it with its extension, and
    // the person was asked about that very file. A name in quotes may give a BMP any extension,
    // the open video's among them: the open video is never the one replaced.
    if (format == kFrameFormatBMP) {
        refuse_open_file(path, m_window.OpenFile());
        save_picture_as_bmp(m_window.CurrentPicture(), path);
        return;
    }
    save_as_zom(path);
}

void FrameSaver::save_as_zom(const string& path) {
    // The open video must not be replaced, whatever name reaches it.
    refuse_open_file(path, m_window.OpenFile());
    LoaderPause pause(m_window);
    std::unique_ptr<IMediaSample> raw = m_window.CurrentEncodedFrame();
    if (!raw) KYV_THROW(exception, L"no video frame to save");
    if (!raw->IsKeyFrame()) KYV_THROW(media_sample_not_key_frame, L"video");

    const Time frameDuration = m_window.FrameDuration();
    // The one-frame file is made in memory and written in one piece, whole or not at all.
    FileImage image(path);
    {
        MKVContainerWriter writer(new BorrowedByteStream(image), frameDuration);
        IMediaStream& track = writer.AddStream(m_window.VideoStream());
        {
            // The per-stream writer is the caller's, and goes before its container.
            std::unique_ptr<IMediaStreamWriter> streamWriter(writer.GetMediaStreamWriter(track));
            BaseMediaSample sample(Time(), frameDuration, 1, true, raw->GetDataSize(), raw->GetData(),
                                   kCopyModeBorrowed);
            streamWriter->SetNextSample(sample);
        }
        raw.reset();
        writer.Close();
    }
    write_whole_file(path,
                     [&](FileByteStream& file) { file.Write(image.data().data(), image.data().size()); });
}

}  // namespace KYV
