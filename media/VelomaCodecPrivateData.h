// The fractal stream's codec private data record: a typed view over bytes that somebody else owns
// (as a rule a fractal stream's own codec private data). Version 1 is 53 bytes, version 2 is 41;
// both are packed little-endian layouts whose words after the one-byte zoom flag are unaligned.
#pragma once

#include <cstdint>
#include <vector>

namespace KYV {

// The view keeps a reference to the vector; the vector must outlive it. Every field operation
// refuses a vector shorter than its version's layout, so a shrunk vector is never read past.
class VelomaCodecPrivateData {
public:
    explicit VelomaCodecPrivateData(std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    VelomaCodecPrivateData(const VelomaCodecPrivateData&) = delete;
    VelomaCodecPrivateData& operator=(const VelomaCodecPrivateData&) = delete;
    virtual ~VelomaCodecPrivateData() = default;

    virtual unsigned int GetVersion() const = 0;
    virtual unsigned int GetPixelDepth() const = 0;
    virtual unsigned int GetMaxBlockWidth() const = 0;
    virtual unsigned int GetMinBlockWidth() const = 0;
    virtual bool GetZoomEncodedFlag() const = 0;
    // 2 when the flag is set and the stored word is 0.
    virtual unsigned int GetZoomScale() const = 0;
    // 1 when the flag is set and the stored word is 0.
    virtual unsigned int GetZoomDefaultScale() const = 0;
    virtual unsigned int GetEncodeMethod() const = 0;
    virtual unsigned int GetVidovudBinaryStreamVersion() const = 0;
    virtual unsigned int GetReserved1() const = 0;
    virtual unsigned int GetReserved2() const = 0;
    virtual void SetVersion(unsigned int value) = 0;
    virtual void SetPixelDepth(unsigned int value) = 0;
    virtual void SetMaxBlockWidth(unsigned int value) = 0;
    virtual void SetMinBlockWidth(unsigned int value) = 0;
    // Stores the flag byte, then ZoomScale 2 and ZoomDefaultScale 1 (set) or 0 and 0 (cleared).
    virtual void SetZoomEncodedFlag(bool value) = 0;
    virtual void SetZoomScale(unsigned int value) = 0;
    virtual void SetZoomDefaultScale(unsigned int value) = 0;
    virtual void SetEncodeMethod(unsigned int value) = 0;
    virtual void SetVidovudBinaryStreamVersion(unsigned int value) = 0;
    virtual void SetReserved1(unsigned int value) = 0;
    virtual void SetReserved2(unsigned int value) = 0;

    // The viewed vector itself.
    virtual const std::vector<unsigned char>& GetCodecPrivateData() const { return m_bytes; }
    // Copies bytes into the viewed vector; bytes of another size or version word are refused
    // and nothing changes.
    virtual void SetCodecPrivateData(const std::vector<unsigned char>& bytes);

protected:
    virtual unsigned int LayoutSize() const = 0;
    virtual unsigned int LayoutVersion() const = 0;
    // The viewed bytes after checking that the vector still holds the whole layout.
    unsigned char* Checked(const char* function) const;
    unsigned int Word(unsigned int offset, const char* function) const;
    void SetWord(unsigned int offset, unsigned int value, const char* function);
    // The rules of the two zoom getters, over the stored words.
    unsigned int ZoomScaleFrom(unsigned int stored) const {
        return GetZoomEncodedFlag() && stored == 0 ? 2 : stored;
    }
    unsigned int ZoomDefaultFrom(unsigned int stored) const {
        return GetZoomEncodedFlag() && stored == 0 ? 1 : stored;
    }

    std::vector<unsigned char>& m_bytes;
};

class VelomaCodecPrivateDataVersion1 : public VelomaCodecPrivateData {
public:
    static constexpr unsigned int kSize = 53;

    // Over existing bytes: checks the size, then the version word.
    explicit VelomaCodecPrivateDataVersion1(std::vector<unsigned char>& bytes);
    // Resizes the vector to 53 bytes and writes version 1 and every value. Reserved1 is also
    // the default zoom scale's word.
    VelomaCodecPrivateDataVersion1(std::vector<unsigned char>& bytes, unsigned int decodeFrameWidth,
                                   unsigned int decodeFrameHeight, unsigned int displayX,
                                   unsigned int displayY, unsigned int pixelDepth, unsigned int maxBlockWidth,
                                   unsigned int minBlockWidth, unsigned char zoomEncodedFlag,
                                   unsigned int zoomScale, unsigned int encodeMethod,
                                   unsigned int vidovudBinaryStreamVersion, unsigned int reserved1,
                                   unsigned int reserved2);

    unsigned int GetVersion() const override { return Word(0, "GetVersion"); }
    unsigned int GetPixelDepth() const override { return Word(20, "GetPixelDepth"); }
    unsigned int GetMaxBlockWidth() const override { return Word(24, "GetMaxBlockWidth"); }
    unsigned int GetMinBlockWidth() const override { return Word(28, "GetMinBlockWidth"); }
    bool GetZoomEncodedFlag() const override { return Checked("GetZoomEncodedFlag")[32] != 0; }
    unsigned int GetZoomScale() const override { return ZoomScaleFrom(Word(33, "GetZoomScale")); }
    unsigned int GetZoomDefaultScale() const override {
        return ZoomDefaultFrom(Word(45, "GetZoomDefaultScale"));
    }
    unsigned int GetEncodeMethod() const override { return Word(37, "GetEncodeMethod"); }
    unsigned int GetVidovudBinaryStreamVersion() const override {
        return Word(41, "GetVidovudBinaryStreamVersion");
    }
    unsigned int GetReserved1() const override { return Word(45, "GetReserved1"); }
    unsigned int GetReserved2() const override { return Word(49, "GetReserved2"); }
    void SetVersion(unsigned int value) override { SetWord(0, value, "SetVersion"); }
    void SetPixelDepth(unsigned int value) override { SetWord(20, value, "SetPixelDepth"); }
    void SetMaxBlockWidth(unsigned int value) override { SetWord(24, value, "SetMaxBlockWidth"); }
    void SetMinBlockWidth(unsigned int value) override { SetWord(28, value, "SetMinBlockWidth"); }
    void SetZoomEncodedFlag(bool value) override;
    void SetZoomScale(unsigned int value) override { SetWord(33, value, "SetZoomScale"); }
    void SetZoomDefaultScale(unsigned int value) override { SetWord(45, value, "SetZoomDefaultScale"); }
    void SetEncodeMethod(unsigned int value) override { SetWord(37, value, "SetEncodeMethod"); }
    void SetVidovudBinaryStreamVersion(unsigned int value) override {
        SetWord(41, value, "SetVidovudBinaryStreamVersion");
    }
    void SetReserved1(unsigned int value) override { SetWord(45, value, "SetReserved1"); }
    void SetReserved2(unsigned int value) override { SetWord(49, value, "SetReserved2"); }

    const unsigned char* GetVelomaCodePrivateData() const { return m_bytes.data(); }

protected:
    unsigned int LayoutSize() const override { return kSize; }
    unsigned int LayoutVersion() const override { return 1; }
};

class VelomaCodecPrivateDataVersion2 : public VelomaCodecPrivateData {
public:
    static constexpr unsigned int kSize = 41;

    explicit VelomaCodecPrivateDataVersion2(std::vector<unsigned char>& bytes);
    // Resizes the vector to 41 bytes and writes version 2 and every value.
    VelomaCodecPrivateDataVersion2(std::vector<unsigned char>& bytes, unsigned int pixelDepth,
                                   unsigned int maxBlockWidth, unsigned int minBlockWidth,
                                   unsigned char zoomEncodedFlag, unsigned int zoomScale,
                                   unsigned int zoomDefaultScale, unsigned int encodeMethod,
                                   unsigned int vidovudBinaryStreamVersion, unsigned int reserved1,
                                   unsigned int reserved2);

    unsigned int GetVersion() const override { return Word(0, "GetVersion"); }
    unsigned int GetPixelDepth() const override { return Word(4, "GetPixelDepth"); }
    unsigned int GetMaxBlockWidth() const override { return Word(8, "GetMaxBlockWidth"); }
    unsigned int GetMinBlockWidth() const override { return Word(12, "GetMinBlockWidth"); }
    bool GetZoomEncodedFlag() const override { return Checked("GetZoomEncodedFlag")[16] != 0; }
    unsigned int GetZoomScale() const override { return ZoomScaleFrom(Word(17, "GetZoomScale")); }
    unsigned int GetZoomDefaultScale() const override {
        return ZoomDefaultFrom(Word(21, "GetZoomDefaultScale"));
    }
    unsigned int GetEncodeMethod() const override { return Word(25, "GetEncodeMethod"); }
    unsigned int GetVidovudBinaryStreamVersion() const override {
        return Word(29, "GetVidovudBinaryStreamVersion");
    }
    unsigned int GetReserved1() const override { return Word(33, "GetReserved1"); }
    unsigned int GetReserved2() const override { return Word(37, "GetReserved2"); }
    void SetVersion(unsigned int value) override { SetWord(0, value, "SetVersion"); }
    void SetPixelDepth(unsigned int value) override { SetWord(4, value, "SetPixelDepth"); }
    void SetMaxBlockWidth(unsigned int value) override { SetWord(8, value, "SetMaxBlockWidth"); }
    void SetMinBlockWidth(unsigned int value) override { SetWord(12, value, "SetMinBlockWidth"); }
    void SetZoomEncodedFlag(bool value) override;
    void SetZoomScale(unsigned int value) override { SetWord(17, value, "SetZoomScale"); }
    void SetZoomDefaultScale(unsigned int value) override { SetWord(21, value, "SetZoomDefaultScale"); }
    void SetEncodeMethod(unsigned int value) override { SetWord(25, value, "SetEncodeMethod"); }
    void SetVidovudBinaryStreamVersion(unsigned int value) override {
        SetWord(29, value, "SetVidovudBinaryStreamVersion");
    }
    void SetReserved1(unsigned int value) override { SetWord(33, value, "SetReserved1"); }
    void SetReserved2(unsigned int value) override { SetWord(37, value, "SetReserved2"); }

    const unsigned char* GetVelomaCodePrivateData() const { return m_bytes.data(); }

protected:
    unsigned int LayoutSize() const override { return kSize; }
    unsigned int LayoutVersion() const override { return 2; }
};

// Never instantiated.
class VelomaCodecPrivateDataFactory {
public:
    virtual ~VelomaCodecPrivateDataFactory() = default;

    // The view of the version that the first word names; owned by the caller.
    static VelomaCodecPrivateData* CreateVelomaCodecPrivateData(std::vector<unsigned char>& bytes);
    // A version-2 record built from the values, unchanged; owned by the caller.
    static VelomaCodecPrivateData* CreateDefaultVelomaCodecPrivateData(
        std::vector<unsigned char>& bytes, unsigned int pixelDepth, unsigned int maxBlockWidth,
        unsigned int minBlockWidth, unsigned char zoomEncodedFlag, unsigned int zoomScale,
        unsigned int zoomDefaultScale, unsigned int encodeMethod, unsigned int vidovudBinaryStreamVersion,
        unsigned int reserved1, unsigned int reserved2);

private:
    VelomaCodecPrivateDataFactory() = default;
};

}  // namespace KYV
