// Reading a container header into streams, file name patterns and first file numbers.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/kyv_base64.h"
#include "common/kyv_reader_work.h"
#include "media/AudioMediaStream.h"
#include "media/ContainerXMLHeader.h"
#include "media/ContainerXMLHeaderNames.h"
#include "media/MediaThrow.h"
#include "media/VideoMediaStream.h"

namespace KYV {

namespace {

namespace Tag = XMLElementTag;

// Longest element text quoted in the message of a bad number.
constexpr size_t kQuotedTextLength = 64;

// The text as a signed 32-bit number when it is written exactly as that number prints (no sign
// other than a leading "-", no leading zeros or blanks).
bool CanonicalInt(const string& text, int& value) {
    if (text.empty() || text.size() > 11) return false;
    size_t at = text[0] == L'-' ? 1 : 0;
    if (at == text.size()) return false;
    long long v = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < L'0' || text[at] > L'9') return false;
        v = v * 10 + (text[at] - L'0');
    }
    if (text[0] == L'-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return std::to_wstring(value) == static_cast<const std::wstring&>(text);
}

// The element's text in the canonical form of a signed 32-bit number; anything else, a missing
// element included (empty text), throws data_exception "'<text>' is not an integer". The message
// is built here, per call: a header may be read on any thread.
unsigned int Number(const pugi::xml_node& parent, const string& name) {
    const string text(parent.child(name.c_str()).child_value());
    int value = 0;
    if (CanonicalInt(text, value)) return static_cast<unsigned int>(value);
    const std::wstring& whole = text;
    const std::wstring quoted =
        whole.size() > kQuotedTextLength ? whole.substr(0, kQuotedTextLength) + L"..." : whole;
    const std::wstring message = L"'" + quoted + L"' is not an integer";
    media_throw<data_exception>(message.c_str(), "Read", __LINE__);
}

// Loads the file as a document when it is small enough to be a header. A file whose size cannot
// be asked is left to the loader, which fails on it as it would anyway. The loader reads and
// parses the file by itself, past the byte streams: its bytes are counted as the reader's work.
bool LoadHeaderDocument(pugi::xml_document& document, const string& fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data)) {
        const unsigned long long size =
            (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (size > ContainerXMLHeader::kMaxHeaderFileSize) return false;
        CountReaderWork(size);
    }
    return static_cast<bool>(document.load_file(fileName.c_str()));
}

bool IsBase64Character(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' ||
           c == L'/';
}

// Decoding stops at the first character outside the alphabet ("=", a blank or a line break
// included); the bytes before it are the data.
std::vector<unsigned char> DecodeBase64(const string& text) {
    size_t end = 0;
    while (end < text.size() && IsBase64Character(text[end])) ++end;
    const std::wstring decoded = base64_decode(text.substr(0, end));
    std::vector<unsigned char> bytes;
    bytes.reserve(decoded.size());
    for (wchar_t c : decoded) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// The record of the "VELOMA" element: version 1 when "CodecPrivateDataVersion" is 1, else 2.
// The fields are read in the reverse of the writer's order, so the last one fails first.
std::vector<unsigned char> ReadRecord(const pugi::xml_node& record) {
    std::vector<unsigned char> bytes;
    const unsigned int version = Number(record, Tag::CodecPrivateDataVersion);
    const unsigned int reserved2 = Number(record, Tag::Reserved2);
    const unsigned int reserved1 = Number(record, Tag::Reserved1);
    const unsigned int streamVersion = Number(record, Tag::VidovudBinaryStreamVersion);
    const unsigned int encodeMethod = Number(record, Tag::EncodeMethod);
    if (version == 1) {
        const unsigned int zoom = Number(record, Tag::Zoom);
        const auto flag = static_cast<unsigned char>(Number(record, Tag::ZoomEncodedFlag));
        const unsigned int minBlock = Number(record, Tag::MinBlockW);
        const unsigned int maxBlock = Number(record, Tag::MaxBlockW);
        const unsigned int pixelDepth = Number(record, Tag::PixelDepth);
        const unsigned int displayY = Number(record, Tag::DisplayY);
        const unsigned int displayX = Number(record, Tag::DisplayX);
        const unsigned int frameHeight = Number(record, Tag::DecodeFrameHeight);
        const unsigned int frameWidth = Number(record, Tag::DecodeFrameWidth);
        const VelomaCodecPrivateDataVersion1 built(bytes, frameWidth, frameHeight, displayX, displayY,
                                                   pixelDepth, maxBlock, minBlock, flag, zoom, encodeMethod,
                                                   streamVersion, reserved1, reserved2);
    } else {
        const unsigned int zoomDefault = Number(record, Tag::ZoomDefaultScale);
        const unsigned int zoom = Number(record, Tag::Zoom);
        const auto flag = static_cast<unsigned char>(Number(record, Tag::ZoomEncodedFlag));
        const unsigned int minBlock = Number(record, Tag::MinBlockW);
        const unsigned int maxBlock = Number(record, Tag::MaxBlockW);
        const unsigned int pixelDepth = Number(record, Tag::PixelDepth);
        const VelomaCodecPrivateDataVersion2 built(bytes, pixelDepth, maxBlock, minBlock, flag, zoom,
                                                   zoomDefault, encodeMethod, streamVersion, reserved1,
                                                   reserved2);
    }
    return bytes;
}

struct Geometry {
    unsigned int displayWidth = 0, displayHeight = 0, pixelWidth = 0, pixelHeight = 0;
    unsigned int cropTop = 0, cropLeft = 0, aspectNumerator = 0, aspectDenominator = 0, interlace = 0;
};

Geometry ReadGeometry(const pugi::xml_node& element) {
    Geometry g;
    g.displayWidth = Number(element, Tag::DisplayWidth);
    g.displayHeight = Number(element, Tag::DisplayHeight);
    g.pixelWidth = Number(element, Tag::PixelWidth);
    g.pixelHeight = Number(element, Tag::PixelHeight);
    g.cropTop = Number(element, Tag::PixelCropTop);
    g.cropLeft = Number(element, Tag::PixelCropLeft);
    g.aspectDenominator = Number(element, Tag::AspectRatioDenominator);
    g.aspectNumerator = Number(element, Tag::AspectRatioNumerator);
    g.interlace = Number(element, Tag::InterlaceMode);
    return g;
}

}  // namespace

bool ContainerXMLHeader::IsContainerXMLHeaderFile(const string& fileName) {
    pugi::xml_document document;
    return LoadHeaderDocument(document, fileName) &&
           document.child(XMLElementTag::MasterElementTag.c_str()) != nullptr;
}

void ContainerXMLHeader::Read(const string& fileName) {
    // The document takes about three times the file: a larger file is not loaded at all.
    if (!LoadHeaderDocument(*m_document, fileName)) return;
    const pugi::xml_node root = m_document->child(Tag::MasterElementTag.c_str());
    m_containerType = root.child(Tag::ContainerType.c_str()).child_value();
    const pugi::xml_node streams = root.child(Tag::MediaStreamsTag.c_str());

    const size_t streamsBefore = m_mediaStreams.size();
    const size_t patternsBefore = m_fileNamePatterns.size();
    const size_t indicesBefore = m_firstFileIndices.size();
    try {
        for (const pugi::xml_node& element : streams.children(Tag::MediaStreamTag.c_str())) {
            CountReaderWork(1);
            std::unique_ptr<BaseMediaStream> stream(ReadMediaStream(element));
            m_mediaStreams.push_back(stream.get());
            stream.release();
        }
    } catch (...) {
        // Nobody else can have taken the streams of this call yet.
        for (size_t i = streamsBefore; i < m_mediaStreams.size(); ++i) delete m_mediaStreams[i];
        m_mediaStreams.resize(streamsBefore);
        m_fileNamePatterns.resize(patternsBefore);
        m_firstFileIndices.resize(indicesBefore);
        throw;
    }
}

BaseMediaStream* ContainerXMLHeader::ReadMediaStream(const pugi::xml_node& element) {
    // Zero-extended: -1 is 4294967295.
    m_firstFileIndices.push_back(Number(element, Tag::FirstFileIndex));
    m_fileNamePatterns.push_back(string(element.child(Tag::FileNamePattern.c_str()).child_value()));

    pugi::xml_node geometryElement = element.child(Tag::VideoStreamTag.c_str());
    if (!geometryElement) geometryElement = element.child(Tag::AudioStreamTag.c_str());
    const MediaStreamSubtype subtype =
        lookUpStreamTypeByString(string(element.child(Tag::MediaStreamType.c_str()).child_value()));
    const uint32_t fourCC = subtype == kSubtypeFourCC ? Number(element, Tag::FourCCCode) : 0;
    const uint32_t id = Number(element, Tag::StreamId);
    // Sign-extended: -1 is 18446744073709551615.
    const auto numberOfSamples = static_cast<unsigned long long>(
        static_cast<long long>(static_cast<int>(Number(element, Tag::NumberOfSamples))));
    const unsigned int denominator = Number(element, Tag::NumberOfSamplesPerSecondDen);
    const unsigned int numerator = Number(element, Tag::NumberOfSamplesPerSecondNum);
    const Ratio<unsigned int> samplesPerSecond(numerator, denominator);
    Geometry g;
    if (subtype != kSubtypeWAVE) g = ReadGeometry(geometryElement);

    std::vector<unsigned char> codecPrivateData;
    const pugi::xml_node codecElement = element.child(Tag::CodecPrivateDataTag.c_str());
    const pugi::xml_node record = codecElement.child(Tag::KYVElementTag.c_str());
    if (record)
        codecPrivateData = ReadRecord(record);
    else if (codecElement)
        codecPrivateData = DecodeBase64(string(codecElement.child_value()));

    if (subtype == kSubtypeWAVE)
        return new AudioMediaStream(id, subtype, numberOfSamples, samplesPerSecond, codecPrivateData, fourCC);
    const auto interlace = static_cast<KYVVideoInterlaceMode>(static_cast<int32_t>(g.interlace));
    if (record)
        return new VELOMAVideoMediaStream(id, subtype, numberOfSamples, samplesPerSecond, g.displayWidth,
                                          g.displayHeight, g.pixelWidth, g.pixelHeight, g.cropTop, g.cropLeft,
                                          g.aspectNumerator, g.aspectDenominator, interlace, codecPrivateData,
                                          fourCC);
    return new VideoMediaStream(id, subtype, numberOfSamples, samplesPerSecond, g.displayWidth,
                                g.displayHeight, g.pixelWidth, g.pixelHeight, g.cropTop, g.cropLeft,
                                g.aspectNumerator, g.aspectDenominator, interlace, codecPrivateData, fourCC);
}

}  // namespace KYV
