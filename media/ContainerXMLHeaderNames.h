// The names of the XML container header of an image sequence: its element names and the texts of
// its values. Built with the program's static objects and gone at exit.
#pragma once

#include "common/kyv_string.h"

namespace XMLElementTag {

// These texts are the file format. Lookups compare them exactly, case included, so a changed text
// leaves the elements of existing files unfound.
inline const KYV::string MasterElementTag = L"ZUNK";
// BuildSkeleton writes 1 here; Read does not look at it.
inline const KYV::string VersionNumber = L"Version";
inline const KYV::string ContainerType = L"ContainerType";
inline const KYV::string MediaStreamsTag = L"MediaStreams";
inline const KYV::string MediaStreamTag = L"MediaStream";
inline const KYV::string FileNamePattern = L"FileNamePattern";
inline const KYV::string FirstFileIndex = L"FirstFileIndex";
inline const KYV::string StreamId = L"StreamId";
inline const KYV::string MediaStreamType = L"MediaStreamType";
// Read only when the stream type is FourCC; for the other types the code is 0 and the element may
// be missing.
inline const KYV::string FourCCCode = L"FourCCCode";
inline const KYV::string NumberOfSamples = L"NumberOfSamples";
// Numerator and denominator form one ratio, such as 30000 over 1001. Both must be present, as a
// missing number throws.
inline const KYV::string NumberOfSamplesPerSecondNum = L"NumberOfSamplesPerSecondNumerator";
inline const KYV::string NumberOfSamplesPerSecondDen = L"NumberOfSamplesPerSecondDenominator";
// Holds either a VELOMA element with single fields or Base64 text; the element wins when it is
// there. Without this tag the stream gets empty private data.
inline const KYV::string CodecPrivateDataTag = L"CodecPrivateData";
// Its presence also makes a stream that is not WAVE a VELOMAVideoMediaStream.
inline const KYV::string KYVElementTag = L"VELOMA";
inline const KYV::string CodecPrivateDataVersion = L"CodecPrivateDataVersion";
// This and the next three are read for a version 1 record only.
inline const KYV::string DecodeFrameWidth = L"DecodeFrameWidth";
inline const KYV::string DecodeFrameHeight = L"DecodeFrameHeight";
inline const KYV::string DisplayX = L"DisplayX";
inline const KYV::string DisplayY = L"DisplayY";
inline const KYV::string PixelDepth = L"PixelDepth";
inline const KYV::string MaxBlockW = L"MaxBlockW";
inline const KYV::string MinBlockW = L"MinBlockW";
// Cut to one byte on reading, so 256 would arrive as 0.
inline const KYV::string ZoomEncodedFlag = L"ZoomEncodedFlag";
inline const KYV::string Zoom = L"Zoom";
// Read for every record version but 1.
inline const KYV::string ZoomDefaultScale = L"ZoomDefaultScale";
inline const KYV::string EncodeMethod = L"EncodeMethod";
// The text differs from the constant's name; it is the text that must match the file, or Number
// finds nothing and throws.
inline const KYV::string VidovudBinaryStreamVersion = L"VidovudBrinaryStreamVersion";
inline const KYV::string Reserved1 = L"Reserved1";
inline const KYV::string Reserved2 = L"Reserved2";
inline const KYV::string VideoStreamTag = L"VideoStream";
// Searched for the geometry only when there is no VideoStream element.
inline const KYV::string AudioStreamTag = L"AudioStream";
inline const KYV::string DisplayWidth = L"DisplayWidth";
inline const KYV::string DisplayHeight = L"DisplayHeight";
inline const KYV::string PixelWidth = L"PixelWidth";
inline const KYV::string PixelHeight = L"PixelHeight";
inline const KYV::string PixelCropTop = L"PixelCropTop";
inline const KYV::string PixelCropLeft = L"PixelCropLeft";
inline const KYV::string AspectRatioNumerator = L"AspectRatioNumerator";
inline const KYV::string AspectRatioDenominator = L"AspectRatioDenominator";
inline const KYV::string InterlaceMode = L"InterlaceMode";
// Neither read nor written.
inline const KYV::string FirstFileName = L"FirstFileName";
inline const KYV::string Duration = L"Duration";
inline const KYV::string FrameWidth = L"FrameWidth";
inline const KYV::string FrameHeight = L"FrameHeight";
inline const KYV::string FrameRateNumerator = L"FrameRateNumerator";
inline const KYV::string FrameRateDenominator = L"FrameRateDenominator";

}  // namespace XMLElementTag

namespace XMLElementValue {

// Read stores the container type as it finds it, without comparing it with these three.
inline const KYV::string ContainerType_fragmented = L"fragmented";
inline const KYV::string ContainerType_fixed = L"fixed";
inline const KYV::string ContainerType_normal = L"normal";
// A stream type is recognised through its row in kStreamTypeNames; a text added here alone is
// still refused as unknown.
inline const KYV::string VideoMediaStreamType_FourCC = L"FourCC";
inline const KYV::string VideoMediaStreamType_RGB24 = L"RGB24";
inline const KYV::string VideoMediaStreamType_RGB32 = L"RGB32";
inline const KYV::string VideoMediaStreamType_BMP24 = L"BMP24";
inline const KYV::string VideoMediaStreamType_BMP32 = L"BMP32";
inline const KYV::string VideoMediaStreamType_DPX24 = L"DPX24";
inline const KYV::string VideoMediaStreamType_DPX32 = L"DPX32";
inline const KYV::string VideoMediaStreamType_DNG24 = L"DNG24";
inline const KYV::string VideoMediaStreamType_DNG32 = L"DNG32";
inline const KYV::string VideoMediaStreamType_PNG24 = L"PNG24";
inline const KYV::string VideoMediaStreamType_PNG32 = L"PNG32";
// Gives an AudioMediaStream, for which no geometry is read.
inline const KYV::string AudioMediaStreamType_WAVE = L"WAVE";

}  // namespace XMLElementValue
