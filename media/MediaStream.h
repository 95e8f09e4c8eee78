// Media streams: the description of one elementary stream of a container as an attribute map.
#pragma once

#include <cstdint>
#include <vector>

#include "common/kyv_time.h"
#include "media/MediaVariant.h"
#include "media/Ratio.h"

namespace KYV {

// What a stream carries; 0 lets the FourCC code say it instead.
enum MediaStreamSubtype : int32_t {
    kSubtypeFourCC = 0,
    kSubtypeRGB24 = 1,
    kSubtypeRGB32 = 2,
    kSubtypeBMP24 = 3,
    kSubtypeBMP32 = 4,  // BMP images of any depth but 24
    kSubtypeWAVE = 5,   // codec private data: a WAVEFORMATEX record
    kSubtypeTIFF24 = 6,
    kSubtypeTIFF32 = 7,  // TIFF images of any sample count but 3
    kSubtypeDNG24 = 8,
    kSubtypeDNG32 = 9,
    kSubtypeDPX24 = 10,
    kSubtypeDPX32 = 11,
    kSubtypePNG24 = 12,
    kSubtypePNG32 = 13,
};

// A FourCC code: four characters, the first in the lowest byte, compared as a number.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The fractal video stream's code.
constexpr uint32_t KYV2_Payload_FOURCC_CODE = MakeFourCC('K', 'Y', 'V', '2');
constexpr uint32_t H264_FOURCC_CODE = MakeFourCC('H', '2', '6', '4');

// Has no virtual destructor: nobody deletes through it.
class IPartialMediaStream {
public:
    virtual uint32_t GetFourCCCode() const = 0;
    virtual MediaStreamSubtype GetMediaStreamSubtype() const = 0;
    virtual void SetFourCCCode(uint32_t fourCC) = 0;
    virtual void SetMediaStreamSubtype(MediaStreamSubtype subtype) = 0;

protected:
    IPartialMediaStream() = default;
    IPartialMediaStream(const IPartialMediaStream&) = default;
    IPartialMediaStream& operator=(const IPartialMediaStream&) { return *this; }
    ~IPartialMediaStream() = default;
};

class IMediaStream : public IPartialMediaStream {
public:
    virtual ~IMediaStream() = default;
    virtual uint32_t GetId() const = 0;
    virtual unsigned long long GetNumberOfSamples() const = 0;
    virtual Time GetDuration() const = 0;
    virtual Ratio<unsigned int> GetNumberOfSamplesPerSecond() const = 0;
    virtual Time GetSampleDuration() const = 0;
    virtual std::vector<unsigned char> GetCodecPrivateData() const = 0;
    virtual MediaVariant GetAttributeValue(MediaStreamAttributeID id) const = 0;
    virtual bool IsAttributeAvailable(MediaStreamAttributeID id) const = 0;
    virtual std::vector<MediaStreamAttributeID> GetAttributeIdList() const = 0;
    virtual void SetId(uint32_t id) = 0;
    virtual void SetNumberOfSamples(unsigned long long numberOfSamples) = 0;
    virtual void SetNumberOfSamplesPerSecond(Ratio<unsigned int> samplesPerSecond) = 0;
    virtual void SetCodecPrivateData(const std::vector<unsigned char>& codecPrivateData) = 0;
    // Stores a copy; the caller keeps value.
    virtual void SetAttributeValue(MediaStreamAttributeID id, const MediaVariant* value) = 0;
    // A new stream of the same class, owned by the caller.
    virtual IMediaStream* Clone() = 0;

protected:
    IMediaStream() = default;
    IMediaStream(const IMediaStream&) = default;
    IMediaStream& operator=(const IMediaStream&) { return *this; }
};

// Every property lives in the attribute list; only the derived classes are made.
class BaseMediaStream : public IMediaStream {
public:
    BaseMediaStream(uint32_t id, MediaStreamSubtype subtype, unsigned long long numberOfSamples,
                    Ratio<unsigned int> samplesPerSecond, const std::vector<unsigned char>& codecPrivateData,
                    uint32_t fourCC);
    // Copies every attribute into a value of its own.
    BaseMediaStream(const BaseMediaStream& other);
    BaseMediaStream& operator=(const BaseMediaStream&) = delete;
    ~BaseMediaStream() override = default;

    uint32_t GetFourCCCode() const override;
    MediaStreamSubtype GetMediaStreamSubtype() const override;
    void SetFourCCCode(uint32_t fourCC) override;
    void SetMediaStreamSubtype(MediaStreamSubtype subtype) override;

    uint32_t GetId() const override;
    unsigned long long GetNumberOfSamples() const override;
    // Samples over samples per second; a zero rate gives a zero duration.
    Time GetDuration() const override;
    Ratio<unsigned int> GetNumberOfSamplesPerSecond() const override;
    // One over samples per second; a zero rate gives a zero duration.
    Time GetSampleDuration() const override;
    std::vector<unsigned char> GetCodecPrivateData() const override;
    MediaVariant GetAttributeValue(MediaStreamAttributeID id) const override;
    bool IsAttributeAvailable(MediaStreamAttributeID id) const override;
    std::vector<MediaStreamAttributeID> GetAttributeIdList() const override;
    void SetId(uint32_t id) override;
    void SetNumberOfSamples(unsigned long long numberOfSamples) override;
    void SetNumberOfSamplesPerSecond(Ratio<unsigned int> samplesPerSecond) override;
    void SetCodecPrivateData(const std::vector<unsigned char>& codecPrivateData) override;
    void SetAttributeValue(MediaStreamAttributeID id, const MediaVariant* value) override;

    // Refuses a stream whose subtype and FourCC are both 0 or both set; otherwise leaves the
    // stream without attributes.
    void Initialize();

protected:
    // A stored value of kind LibVariant; the lines are those of the calling operation's two
    // failures (key absent, wrong kind).
    const LiberalVariant& ReadValue(MediaStreamAttributeID id, const char* function, int absentLine,
                                    int kindLine) const;
    long long ReadNumber(MediaStreamAttributeID id, const char* function, int absentLine,
                         int kindLine) const {
        return static_cast<long long>(ReadValue(id, function, absentLine, kindLine));
    }
    // A stored value of kind vector. The wrong kind throws null_pointer_exception, or the plain
    // exception when plainKindError is set.
    const std::vector<unsigned char>& ReadBytes(MediaStreamAttributeID id, const char* function,
                                                int absentLine, int kindLine, bool plainKindError) const;
    void StoreNumber(MediaStreamAttributeID id, long long value);
    void StoreBytes(MediaStreamAttributeID id, const std::vector<unsigned char>& bytes);
    // The bytes held by the stored value of id, which live until that value is replaced.
    std::vector<unsigned char>* StoredBytes(MediaStreamAttributeID id);
    // Called once Initialize has destroyed every value.
    virtual void AttributesCleared() {}

private:
    MediaStreamAttributeList m_attributes;
};

}  // namespace KYV
