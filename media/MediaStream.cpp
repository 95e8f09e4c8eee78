/*
 * Keeps a media stream's description as a map from attribute id to a heap-allocated MediaVariant,
 * which holds either a number or a byte vector. Setters build a new value and hand it to the map,
 * which owns it from then on; getters find the value, check its kind and convert it. Duration and
 * sample duration are not stored but worked out from the sample count and rate at each call.
 * Initialize empties the map, after which the getters throw until the attributes are set again.
 */
#include "media/MediaStream.h"

#include "media/MediaThrow.h"

namespace KYV {

BaseMediaStream::BaseMediaStream(uint32_t id, MediaStreamSubtype subtype, unsigned long long numberOfSamples,
                                 Ratio<unsigned int> samplesPerSecond,
                                 const std::vector<unsigned char>& codecPrivateData, uint32_t fourCC) {
    // The base class's own setters, never a derived class's override.
    BaseMediaStream::SetId(id);
    BaseMediaStream::SetMediaStreamSubtype(subtype);
    BaseMediaStream::SetNumberOfSamples(numberOfSamples);
    BaseMediaStream::SetNumberOfSamplesPerSecond(samplesPerSecond);
    BaseMediaStream::SetFourCCCode(fourCC);
    // Subtype and FourCC are stored as given; whether the two fit together is checked only in
    // Initialize.
    BaseMediaStream::SetCodecPrivateData(codecPrivateData);
}

// A deep copy: SetAttributeValue clones each value, so the two streams share no MediaVariant and
// either may be changed or destroyed alone.
BaseMediaStream::BaseMediaStream(const BaseMediaStream& other) : IMediaStream() {
    for (const auto& entry : other.m_attributes)
        BaseMediaStream::SetAttributeValue(entry.first, entry.second.get());
}

// An absent attribute and one of the wrong kind raise different exception types. The reference is
// into the stored value and must not be used after that attribute is replaced or the map is
// cleared.
const LiberalVariant& BaseMediaStream::ReadValue(MediaStreamAttributeID id, const char* function,
                                                 int absentLine, int kindLine) const {
    const MediaVariant* value = m_attributes.Find(id);
    if (value == nullptr) media_throw<exception>(L"Attribute not found", function, absentLine);
    if (value->type != MediaVariantType::LibVariant)
        media_throw<null_pointer_exception>(L"MediaVariantType is not LibVariant", function, kindLine);
    return value->value;
}

// The counterpart of ReadValue for byte vectors, with the same limit on how long the reference
// lasts. plainKindError chooses the exception type for a value of the wrong kind: plain exception
// when true, null_pointer_exception when false.
const std::vector<unsigned char>& BaseMediaStream::ReadBytes(MediaStreamAttributeID id, const char* function,
                                                             int absentLine, int kindLine,
                                                             bool plainKindError) const {
    const MediaVariant* value = m_attributes.Find(id);
    if (value == nullptr) media_throw<exception>(L"Attribute not found", function, absentLine);
    if (value->type != MediaVariantType::Vector) {
        if (plainKindError) media_throw<exception>(L"MediaVariantType is not vector", function, kindLine);
        media_throw<null_pointer_exception>(L"MediaVariantType is not vector", function, kindLine);
    }
    return value->bytes;
}

// Leaves the kind of the new MediaVariant at its default, whereas StoreBytes must set Vector.
// SetValue replaces the whole object, so an attribute that held bytes becomes a number.
void BaseMediaStream::StoreNumber(MediaStreamAttributeID id, long long number) {
    auto* value = new MediaVariant;
    m_attributes.SetValue(id, value)->value = number;
}

void BaseMediaStream::StoreBytes(MediaStreamAttributeID id, const std::vector<unsigned char>& bytes) {
    auto* value = new MediaVariant;
    value->type = MediaVariantType::Vector;
    // Copied before the old value goes: bytes may be that value's own.
    try {
        // The map does not own the new value yet, so a failed copy has to delete it here; the
        // attribute then keeps its old bytes.
        value->bytes = bytes;
    } catch (...) {
        delete value;
        throw;
    }
    m_attributes.SetValue(id, value);
}

// Gives write access to the stored bytes without a copy, or null when the attribute is absent. The
// kind is not checked, and the pointer ends with the stored value: a later StoreBytes for the same
// id replaces the object it points into.
std::vector<unsigned char>* BaseMediaStream::StoredBytes(MediaStreamAttributeID id) {
    MediaVariant* value = m_attributes.Find(id);
    return value == nullptr ? nullptr : &value->bytes;
}

uint32_t BaseMediaStream::GetFourCCCode() const {
    return static_cast<uint32_t>(ReadNumber(kStreamFourCC, "GetFourCCCode", 107, 108));
}

MediaStreamSubtype BaseMediaStream::GetMediaStreamSubtype() const {
    // Stored and read as an int, while the other numeric attributes go through long long.
    return static_cast<MediaStreamSubtype>(
        static_cast<int>(ReadValue(kStreamSubtype, "GetMediaStreamSubtype", 65, 66)));
}

void BaseMediaStream::SetFourCCCode(uint32_t fourCC) {
    StoreNumber(kStreamFourCC, static_cast<long long>(fourCC));
}

void BaseMediaStream::SetMediaStreamSubtype(MediaStreamSubtype subtype) {
    auto* value = new MediaVariant;
    m_attributes.SetValue(kStreamSubtype, value)->value = static_cast<int>(subtype);
}

uint32_t BaseMediaStream::GetId() const {
    return static_cast<uint32_t>(ReadNumber(kStreamId, "GetId", 56, 57));
}

unsigned long long BaseMediaStream::GetNumberOfSamples() const {
    return static_cast<unsigned long long>(ReadNumber(kStreamNumberOfSamples, "GetNumberOfSamples", 74, 75));
}

// Sample count divided by rate: 250 samples at 25/1 last 10 seconds, and 300 at 30000/1001 last
// 10.01. A numerator of 0 would mean dividing by zero, so the default Time is returned instead.
Time BaseMediaStream::GetDuration() const {
    const double samples = static_cast<double>(GetNumberOfSamples());
    const Ratio<unsigned int> rate = GetNumberOfSamplesPerSecond();
    Time duration;
    if (rate.Numerator() != 0) duration.SetTotalSeconds(samples / rate.AsDouble());
    return duration;
}

// The rate is held as two attributes to keep it exact, since 30000/1001 has no finite decimal
// form. If either half is absent this throws.
Ratio<unsigned int> BaseMediaStream::GetNumberOfSamplesPerSecond() const {
    const long long numerator =
        ReadNumber(kStreamSamplesPerSecondNumerator, "GetNumberOfSamplesPerSecond", 83, 84);
    const long long denominator =
        ReadNumber(kStreamSamplesPerSecondDenominator, "GetNumberOfSamplesPerSecond", 88, 89);
    return Ratio<unsigned int>(static_cast<unsigned int>(numerator), static_cast<unsigned int>(denominator));
}

// The inverse of the rate: 25/1 gives 0.04 seconds. As in GetDuration, a numerator of 0 gives the
// default Time.
Time BaseMediaStream::GetSampleDuration() const {
    const Ratio<unsigned int> rate = GetNumberOfSamplesPerSecond();
    Time duration;
    if (rate.Numerator() != 0) duration.SetTotalSeconds(1.0 / rate.AsDouble());
    return duration;
}

// Returned by value, so a caller may change the result freely; the stream changes only through
// SetCodecPrivateData or StoredBytes.
std::vector<unsigned char> BaseMediaStream::GetCodecPrivateData() const {
    return ReadBytes(kStreamCodecPrivateData, "GetCodecPrivateData", 98, 99, false);
}

// Works for both kinds of value and returns a copy; the caller checks the type itself before using
// value or bytes.
MediaVariant BaseMediaStream::GetAttributeValue(MediaStreamAttributeID id) const {
    const MediaVariant* value = m_attributes.Find(id);
    if (value == nullptr) media_throw<exception>(L"Attribute not found", "GetAttributeValue", 132);
    return *value;
}

bool BaseMediaStream::IsAttributeAvailable(MediaStreamAttributeID id) const {
    return m_attributes.Find(id) != nullptr;
}

// The ids are a snapshot, so attributes may be set while a caller walks the list.
std::vector<MediaStreamAttributeID> BaseMediaStream::GetAttributeIdList() const {
    std::vector<MediaStreamAttributeID> ids;
    for (const auto& entry : m_attributes) ids.push_back(entry.first);
    return ids;
}

void BaseMediaStream::SetId(uint32_t id) { StoreNumber(kStreamId, static_cast<long long>(id)); }

void BaseMediaStream::SetNumberOfSamples(unsigned long long numberOfSamples) {
    StoreNumber(kStreamNumberOfSamples, static_cast<long long>(numberOfSamples));
}

void BaseMediaStream::SetNumberOfSamplesPerSecond(Ratio<unsigned int> samplesPerSecond) {
    // Two separate stores: if the second one throws, the new numerator stands beside the old
    // denominator.
    StoreNumber(kStreamSamplesPerSecondNumerator, static_cast<long long>(samplesPerSecond.Numerator()));
    StoreNumber(kStreamSamplesPerSecondDenominator, static_cast<long long>(samplesPerSecond.Denominator()));
}

void BaseMediaStream::SetCodecPrivateData(const std::vector<unsigned char>& codecPrivateData) {
    StoreBytes(kStreamCodecPrivateData, codecPrivateData);
}

void BaseMediaStream::SetAttributeValue(MediaStreamAttributeID id, const MediaVariant* value) {
    if (value == nullptr)
        media_throw<bad_pointer_exception>(L"value cannot be null", "SetAttributeValue", __LINE__);
    // The caller keeps its own value. The clone is made before SetValue runs, so value may even
    // point at the attribute being replaced.
    m_attributes.SetValue(id, new MediaVariant(*value));
}

// Exactly one of subtype and FourCC must be non-zero: 0 with 0 is refused, and so are two non-zero
// values. If either attribute is absent, its getter throws.
void BaseMediaStream::Initialize() {
    const MediaStreamSubtype subtype = GetMediaStreamSubtype();
    const uint32_t fourCC = GetFourCCCode();
    if (subtype == 0 && fourCC == 0) media_throw<exception>(L"Invalid FourCC value", "Initialize", 41);
    if (subtype != 0 && fourCC != 0) media_throw<exception>(L"Invalid FourCC uses", "Initialize", 42);
    // Reached only after both checks have passed, so a refused call leaves every attribute in
    // place.
    m_attributes.Clear();
    // Called once the map is empty, so pointers obtained earlier from StoredBytes are already
    // invalid here.
    AttributesCleared();
}

}  // namespace KYV
