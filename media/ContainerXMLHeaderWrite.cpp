// Writing a container header: one "MediaStream" element per call, then the whole document saved.
#include "common/kyv_base64.h"
#include "media/ContainerXMLHeader.h"
#include "media/ContainerXMLHeaderNames.h"
#include "media/LittleEndian.h"
#include "media/MediaThrow.h"
#include "media/VelomaCodecPrivateData.h"
#include "media/VideoMediaStream.h"

namespace KYV {

namespace {

namespace Tag = XMLElementTag;

// A row refers to its tag string and does not copy it, so the string must live as long as the
// table. The byte offset counts from the start of the record, whose first four bytes are the
// version word.
struct RecordField {
    const string& name;
    unsigned int offset;
    bool isByte;  // the zoom flag
};

// The fields of each record version in the writer's order, with their place in the record.
const RecordField kVersion1Fields[] = {
    {Tag::DecodeFrameWidth, 4, false},
    {Tag::DecodeFrameHeight, 8, false},
    {Tag::DisplayX, 12, false},
    {Tag::DisplayY, 16, false},
    {Tag::PixelDepth, 20, false},
    {Tag::MaxBlockW, 24, false},
    {Tag::MinBlockW, 28, false},
    {Tag::ZoomEncodedFlag, 32, true},
    {Tag::Zoom, 33, false},
    {Tag::EncodeMethod, 37, false},
    {Tag::VidovudBinaryStreamVersion, 41, false},
    {Tag::Reserved1, 45, false},
    {Tag::Reserved2, 49, false},
};

// Without the four size fields the rest moves up 16 bytes: PixelDepth sits at 4 here and at 20 in
// version 1. In both tables the flag takes one byte, so the words after it are unaligned. The last
// word ends at byte 41 here and at 53 in version 1; the sizes tested in RecordVersion must cover
// that.
const RecordField kVersion2Fields[] = {
    {Tag::PixelDepth, 4, false},    {Tag::MaxBlockW, 8, false},
    {Tag::MinBlockW, 12, false},    {Tag::ZoomEncodedFlag, 16, true},
    {Tag::Zoom, 17, false},         {Tag::ZoomDefaultScale, 21, false},
    {Tag::EncodeMethod, 25, false}, {Tag::VidovudBinaryStreamVersion, 29, false},
    {Tag::Reserved1, 33, false},    {Tag::Reserved2, 37, false},
};

// The version of bytes that form a whole record, else 0.
unsigned int RecordVersion(const std::vector<unsigned char>& bytes) {
    // The size is compared first, so the version word is read only from a buffer of the full
    // record size.
    if (bytes.size() == VelomaCodecPrivateDataVersion1::kSize && GetLE32(bytes.data()) == 1) return 1;
    if (bytes.size() == VelomaCodecPrivateDataVersion2::kSize && GetLE32(bytes.data()) == 2) return 2;
    return 0;
}

}  // namespace

// Call it after each stream is added: only the last stream gets an element, so three streams added
// before a single call would leave the first two out. The elements of earlier calls stay in the
// document and are saved again with the new one.
bool ContainerXMLHeader::Write(const string& fileName) {
    if (m_mediaStreams.empty())
        media_throw<data_exception>(L"Container header has no stream to write", "Write", __LINE__);
    // The streams, patterns and first indices are parallel lists, and one index serves all three.
    // The checks come before the document is touched, so a refused call leaves no partial element.
    const size_t index = m_mediaStreams.size() - 1;
    if (m_fileNamePatterns.size() <= index || m_firstFileIndices.size() <= index)
        media_throw<data_exception>(
            L"Container header has no file name pattern or first file index for the stream", "Write",
            __LINE__);
    // The flag is tested before m_document is used. On a missing node pugixml's child() returns an
    // empty node, so the chained lookup needs no test in between.
    if (!m_documentBuilt ||
        !m_document->child(Tag::MasterElementTag.c_str()).child(Tag::MediaStreamsTag.c_str()))
        BuildSkeleton();
    // Looked up only now, since a handle taken before BuildSkeleton could refer to a tree that has
    // been replaced.
    pugi::xml_node streams =
        m_document->child(Tag::MasterElementTag.c_str()).child(Tag::MediaStreamsTag.c_str());
    WriteMediaStream(streams, index);
    return SaveXMLDocument(fileName);
}

void ContainerXMLHeader::WriteMediaStream(pugi::xml_node& streams, size_t index) {
    const BaseMediaStream& stream = *m_mediaStreams[index];
    const MediaStreamSubtype subtype = stream.GetMediaStreamSubtype();
    // The pointer cast gives null for a stream that is not video. Only WAVE may go on with null,
    // and it returns before the geometry is read; keep that return ahead of every use of video.
    const auto* video = dynamic_cast<const VideoMediaStream*>(&stream);
    if (subtype != kSubtypeWAVE && video == nullptr)
        media_throw<data_exception>(L"Only a video stream has the geometry the header needs", "Write",
                                    __LINE__);

    pugi::xml_node element = createElement(&streams, Tag::MediaStreamTag);
    createElement(&element, Tag::FileNamePattern, m_fileNamePatterns[index]);
    createElement(&element, Tag::FirstFileIndex, m_firstFileIndices[index]);
    createElement(&element, Tag::StreamId, static_cast<unsigned int>(stream.GetId()));
    createElement(&element, Tag::MediaStreamType, lookUpStreamType(subtype));
    // The code is written for the FourCC subtype alone; for the others the stream type has to be
    // enough.
    if (subtype == kSubtypeFourCC)
        createElement(&element, Tag::FourCCCode, static_cast<unsigned int>(stream.GetFourCCCode()));
    createElement(&element, Tag::NumberOfSamples, stream.GetNumberOfSamples());
    // Simplified on a local copy, so the stream keeps its own ratio.
    Ratio<unsigned int> rate = stream.GetNumberOfSamplesPerSecond();
    rate.Simplify();
    createElement(&element, Tag::NumberOfSamplesPerSecondNum, rate.Numerator());
    createElement(&element, Tag::NumberOfSamplesPerSecondDen, rate.Denominator());
    WriteCodecPrivateData(element, stream);

    if (subtype == kSubtypeWAVE) {
        createElement(&element, Tag::AudioStreamTag);
        return;
    }
    pugi::xml_node geometry = createElement(&element, Tag::VideoStreamTag);
    createElement(&geometry, Tag::DisplayWidth, video->GetDisplayWidth());
    createElement(&geometry, Tag::DisplayHeight, video->GetDisplayHeight());
    createElement(&geometry, Tag::PixelWidth, video->GetPixelWidth());
    createElement(&geometry, Tag::PixelHeight, video->GetPixelHeight());
    createElement(&geometry, Tag::PixelCropTop, video->GetPixelCropTop());
    createElement(&geometry, Tag::PixelCropLeft, video->GetPixelCropLeft());
    createElement(&geometry, Tag::AspectRatioNumerator, video->GetPixelAspectRatioNumerator());
    createElement(&geometry, Tag::AspectRatioDenominator, video->GetPixelAspectRatioDenominator());
    createElement(&geometry, Tag::InterlaceMode, static_cast<unsigned int>(video->GetVideoInterlaceMode()));
}

// A fractal stream's record is written field by field, each from its stored word (a stored
// ZoomScale of 0 stays 0); any other data, and bytes that are no whole record, as Base64.
void ContainerXMLHeader::WriteCodecPrivateData(pugi::xml_node& element, const BaseMediaStream& stream) {
    // A stream without data gets no codec element at all, rather than an empty one.
    const std::vector<unsigned char> bytes = stream.GetCodecPrivateData();
    if (bytes.empty()) return;
    pugi::xml_node codec = createElement(&element, Tag::CodecPrivateDataTag);
    const unsigned int version = RecordVersion(bytes);
    // The record form needs all three: the FourCC subtype, the KYV2 code and a whole record. A
    // KYV2 record one byte short has version 0 and goes out as Base64, so no byte is lost.
    if (stream.GetMediaStreamSubtype() != kSubtypeFourCC ||
        stream.GetFourCCCode() != KYV2_Payload_FOURCC_CODE || version == 0) {
        codec.append_child(pugi::node_pcdata)
            .set_value(base64_encode(bytes.data(), static_cast<unsigned int>(bytes.size())).c_str());
        return;
    }
    pugi::xml_node record = createElement(&codec, Tag::KYVElementTag);
    // The version has no row in the tables, so it is written here, ahead of the fields.
    createElement(&record, Tag::CodecPrivateDataVersion, version);
    const auto write = [&](const RecordField& field) {
        // The flag must be read as a single byte: a 32-bit read at offset 32 of version 1 would
        // take in three bytes of Zoom, which starts at 33.
        const unsigned int value = field.isByte ? bytes[field.offset] : GetLE32(bytes.data() + field.offset);
        createElement(&record, field.name, value);
    };
    // Version 0 has already returned above, so the else branch means version 2.
    if (version == 1) {
        for (const RecordField& field : kVersion1Fields) write(field);
    } else {
        for (const RecordField& field : kVersion2Fields) write(field);
    }
}

}  // namespace KYV
