// Opening a file in a player window: the byte streams, the container reader, the fractal video
// stream and its reader, the decoding engine, the statistics and the Win32 child window.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"
#include "common/kyv_geometry.h"
#include "common/kyv_reader_budget.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaContainerFactory.h"
#include "player/DovivozEravereWindow.h"
#include "player/OpeningStepSeam.h"
#include "player/PlayerEngineSlots.h"
#include "player/PlayerStatistics.h"
#include "player/WindowStatistics.h"
#include "player/VideoStreamLookup.h"

namespace KYV {

namespace {

constexpr int kMinDecodingThreads = 1;
// The engine counts workers and slots (twice the workers) in 16 bits; 64 is far beyond any machine
// the player runs on.
constexpr int kMaxDecodingThreads = 64;
constexpr unsigned long long kMebibyte = 1048576ull;

// 1 over the sample duration; a rate within 1e-6 of its rounded value becomes that integer.
double native_rate_of(const IMediaStream& stream) {
    const double seconds = stream.GetSampleDuration().TotalSeconds();
    if (!(seconds > 0)) return 0.0;
    const double rate = 1.0 / seconds;
    const int rounded = KYV::round(rate);
    return std::fabs(rate - rounded) <= 1e-6 ? static_cast<double>(rounded) : rate;
}

std::atomic<OpeningStepSeam> g_opening_step_seam{nullptr};

}  // namespace

OpeningStepSeam SetOpeningStepSeam(OpeningStepSeam seam) { return g_opening_step_seam.exchange(seam); }

void OpeningStepBegins(OpeningStep step) {
    if (const OpeningStepSeam seam = g_opening_step_seam.load()) seam(step);
}

void DovivozEravereWindow::take_parameters(const DovivozEravereWindowCreationParameters& parameters) {
    // An error buffer of length 0 has no room even for the terminator.
    if (parameters.error_buffer != nullptr && parameters.error_buffer_length >= 1) {
        error_buffer = parameters.error_buffer;
        error_buffer_capacity = static_cast<unsigned long long>(parameters.error_buffer_length) - 1;
    }
    string path = parameters.file_name;
    content.file_spec = trim(path);
    content.file_name = filename_from_filespec(content.file_spec);
    control_bitmaps = parameters.control_bitmaps;
    speech_system = parameters.speech_system;
    // 0 workers would never decode, and large counts overflow the engine's 16-bit counts.
    decoding_threads = std::clamp(parameters.threads, kMinDecodingThreads, kMaxDecodingThreads);
}

void DovivozEravereWindow::OpenContent(const DovivozEravereWindowCreationParameters& parameters) {
    take_parameters(parameters);
    try {
        open_content(parameters);
        read_opened_clip(parameters);
    } catch (...) {
        release_opened_content();
        throw;
    }
    content_opened = true;
}

bool DovivozEravereWindow::OpenedStreamHoldsOneFrame() const {
    return content.video.stream != nullptr && content.video.stream->GetNumberOfSamples() == 1;
}

void DovivozEravereWindow::TakeOpenedContent(DovivozEravereWindow& from,
                                             const DovivozEravereWindowCreationParameters& parameters) {
    take_parameters(parameters);
    // What open_content made: the read-ahead stream reports into the statistics, which go with it.
    content.file_size = from.content.file_size;
    content.byte_stream_type = from.content.byte_stream_type;
    std::swap(content.container, from.content.container);
    std::swap(content.video, from.content.video);
    std::swap(decoder, from.decoder);
    std::swap(statistics, from.statistics);
    from.content_opened = false;
    from.release_opened_content();
    try {
        read_opened_clip(parameters);
    } catch (...) {
        release_opened_content();
        throw;
    }
    content_opened = true;
}

void DovivozEravereWindow::Create(const DovivozEravereWindowCreationParameters& parameters) {
    if (!content_opened) OpenContent(parameters);
    try {
        create_child_window(parameters);
    } catch (...) {
        release_opened_content();
        throw;
    }
}

void DovivozEravereWindow::open_content(const DovivozEravereWindowCreationParameters& parameters) {
    // The streams are ours until the container factory takes them, which it does on success and
    // on failure alike.
    std::unique_ptr<IByteStream> file(new FileByteStream(content.file_spec, bytestream::mode_read));
    // Short reads come back as counts: the type probe reads the first 100 bytes of any file, so a
    // shorter one is a file of no known kind, and the container readers check every count themselves.
    file->SetPartialReadPolicy(true);

    statistics->AddFirst();
    file->SetPerformanceStats(&statistics->FileReadRecorder());

    content.file_size = file_size(*file);
    content.byte_stream_type = ByteStreamTypeDiscoverer::GetByteStreamType(*file);

    std::unique_ptr<IByteStream> source;
    if (parameters.buffered) {
        const unsigned long long bufferBytes =
            static_cast<unsigned long long>(std::max(parameters.buffer_size_mb, 0)) * kMebibyte;
        // The read-ahead stream owns the file stream from here on, also when it fails.
        source.reset(new BufferedByteStream(file.release(), bufferBytes));
        source->SetPerformanceStats(&statistics->BufferedReadRecorder());
        statistics->AddBuffered();
    } else {
        source = std::move(file);
    }
    statistics->AddRemaining();

    std::vector<IByteStream*> byteStreams(1, nullptr);
    byteStreams[0] = source.release();
    std::unique_ptr<IMediaContainerReader> reader(
        MediaContainerFactory::CreateMediaContainerReader(byteStreams));

    std::vector<IMediaStream*> streams(reader->GetStreams().begin(), reader->GetStreams().end());
    auto* stream = dynamic_cast<VELOMAVideoMediaStream*>(FirstVideoStream(streams));
    if (stream == nullptr)
        KYV_THROW(data_exception, L"Video stream is in old format or it is not in VELOMA format");
    if (stream->GetPixelCropLeft() != 0) KYV_THROW(exception, L"Image cropping from the left not supported");
    if (stream->GetPixelCropTop() != 0) KYV_THROW(exception, L"Image cropping from the top not supported");

    content.container = reader.release();
    content.video.stream = stream;
    content.video.reader = content.container->GetMediaStreamReader(*stream);
    video_stream_found(*stream);

    // The engine's memory follows the picture and the threads asked for, not the file: a valid clip
    // of large pictures is a small file. The opening's budget is told the picture before any of it
    // is made (the decoder and the engine refuse a picture past their size limits themselves).
    AllowReaderMemoryForPictures(KYVDecoderEx::DecodedFrameBytes(*stream),
                                 static_cast<uint64_t>(decoding_threads));
    decoder = new_engine(*stream);

    content.video.codec_private_data = stream->GetVELOMACodecPrivateData();
    content.video.native_frame_rate = native_rate_of(*stream);

    publish_content_statistics(parameters.buffer_size_mb, parameters.buffered, decoding_threads);

    content.video.zoom_scales.clear();
    for (const Ratio<unsigned long long>& level : stream->GetScalingFeatures().GetScalingLevels())
        content.video.zoom_scales.push_back(level.AsDouble());
}

void DovivozEravereWindow::publish_content_statistics(int bufferSizeMb, bool buffered, int threads) {
    int minimum = 0, maximum = 0, unused1 = 0, unused2 = 0;
    content.video.VideoBlockSizes(minimum, maximum, unused1, unused2);
    DovivozEravereStatRecorder& recorder = *statistics->ContentRecorder();
    recorder.Set(DovivozEravereStatRecorder::kReadAheadBufferSize,
                 buffered ? static_cast<double>(bufferSizeMb) : 0.0);
    recorder.Set(DovivozEravereStatRecorder::kMaxDecodingThreads, static_cast<double>(threads));
    recorder.Set(DovivozEravereStatRecorder::kFilename, content.file_name);
    recorder.Set(DovivozEravereStatRecorder::kBlockSize, static_cast<double>(minimum));
    recorder.Set(DovivozEravereStatRecorder::kBlockSize, static_cast<double>(maximum));
    const double seconds = content.video.stream->GetDuration().TotalSeconds();
    const double bandwidth =
        seconds > 0 ? static_cast<double>(content.file_size) * 8.0 / seconds / kMebibyte : 0.0;
    recorder.Set(DovivozEravereStatRecorder::kFileBandwidth, bandwidth);
}

void DovivozEravereWindow::create_child_window(const DovivozEravereWindowCreationParameters& parameters) {
    m_title = content.file_spec;
    RegisterWindowClass(kWindowClassName, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr);
    const DWORD style = WS_CHILD | (parameters.visible ? WS_VISIBLE : 0);
    CreateWin32Window(0, kWindowClassName, content.file_spec.c_str(), style, 0, 0, 1, 1, parameters.parent,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
}

KYVDecoderEx* DovivozEravereWindow::new_engine(VELOMAVideoMediaStream& stream) const {
    return new KYVDecoderEx(stream, static_cast<unsigned short>(decoding_threads), own_engine_slots(stream),
                            nullptr);
}

unsigned short DovivozEravereWindow::own_engine_slots(const VELOMAVideoMediaStream& stream) const {
    // The stream's frames, not the clip's: the engine is made before the clip's range is known.
    const unsigned long long frames = std::min<unsigned long long>(stream.GetNumberOfSamples(), INT_MAX);
    return PlayerEngineSlots(decoding_threads, 1, 0, 0, static_cast<int>(frames));
}

KYVDecoderEx* DovivozEravereWindow::new_engine_at_zoom(double scale) {
    VELOMAVideoMediaStream& stream = *content.video.stream;
    const Ratio<unsigned long long> previous = stream.GetScalingRatio();
    try {
        stream.SetScalingRatio(Ratio<unsigned long long>(static_cast<unsigned long long>(scale), 1));
        return new_engine(stream);
    } catch (...) {
        stream.SetScalingRatio(previous);
        throw;
    }
}

}  // namespace KYV
