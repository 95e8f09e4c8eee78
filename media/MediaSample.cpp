/*
 * Keeps a sample's properties in a map of variants and its bytes behind one raw pointer. The typed
 * setters convert to a 64-bit integer and store through SetAttributeValue; the typed getters go
 * through Lookup, which throws for an absent attribute, and convert back. Whether the buffer is
 * freed depends on the copy mode stored at that moment, and the stored data size tells how many
 * bytes a copy takes. Both must therefore be right before SetData is called.
 */
#include "media/MediaSample.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "media/FreeDeleter.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

Time TimeFromNanoseconds(long long nanoseconds) { return Time(static_cast<uint64_t>(nanoseconds)); }

}  // namespace

BaseMediaSample::BaseMediaSample(Time timeStamp, Time duration, unsigned long long number, bool isKeyFrame,
                                 unsigned int dataSize, unsigned char* data, CopyMode copyMode) {
    BaseMediaSample::SetTimeStamp(timeStamp);
    BaseMediaSample::SetDuration(duration);
    BaseMediaSample::SetNumber(number);
    BaseMediaSample::SetIsKeyFrame(isKeyFrame);
    BaseMediaSample::SetDataSize(dataSize);
    BaseMediaSample::SetCopyMode(copyMode);
    // Assigned last: if a setter above throws, the destructor does not run and an adopted buffer
    // still belongs to the caller.
    m_data = copyMode == kCopyModeCopied ? CopyBuffer(data, dataSize, "BaseMediaSample") : data;
}

BaseMediaSample::BaseMediaSample(BaseMediaSample& source, CopyMode copyMode) {
    // Brings over the source's copy mode as well, which must be replaced below. With a source in
    // mode 2 and a request for mode 0, keeping the 2 would make this sample free a buffer it only
    // borrows.
    BaseMediaSample::CopyAttributes(source);
    // Guards the new bytes until m_data takes them, since SetCopyMode may throw while storing its
    // attribute.
    std::unique_ptr<unsigned char, FreeDeleter> copy;
    if (copyMode != kCopyModeBorrowed)
        copy.reset(CopyBuffer(source.GetData(), source.GetDataSize(), "BaseMediaSample"));
    // Any owning mode is a copy of the bytes: adopting the source's buffer would give it two owners.
    BaseMediaSample::SetCopyMode(copyMode == kCopyModeBorrowed ? kCopyModeBorrowed : kCopyModeCopied);
    m_data = copyMode == kCopyModeBorrowed ? source.GetData() : copy.release();
}

BaseMediaSample::~BaseMediaSample() {
    if (OwnsBuffer()) std::free(m_data);
    m_data = nullptr;
}

unsigned char* BaseMediaSample::CopyBuffer(const unsigned char* data, unsigned int size,
                                           const char* function) {
    // Tested before the pointer, so null data with size 0 is accepted and gives a null buffer.
    if (size == 0) return nullptr;
    if (data == nullptr) media_throw<bad_pointer_exception>(L"data cannot be null", function, __LINE__);
    auto* buffer = static_cast<unsigned char*>(media_malloc(size));
    if (buffer == nullptr)
        media_throw<out_of_memory_exception>(L"Failed to allocate sample data", function, __LINE__);
    std::memcpy(buffer, data, size);
    return buffer;
}

// Every mode other than 0 counts as owning, even a number outside the enum. The catch also covers
// a missing copy mode attribute; the destructor calls this, and an exception leaving it would end
// the program.
bool BaseMediaSample::OwnsBuffer() const {
    if (m_data == nullptr) return false;
    try {
        return GetCopyMode() != kCopyModeBorrowed;
    } catch (...) {
        // A copy mode that cannot be read as a number says nothing about ownership: leaking is
        // safer than freeing a buffer that may be someone else's.
        return false;
    }
}

// The reference points into the map and shows any later change to that attribute. function and
// line only label the exception.
const LiberalVariant& BaseMediaSample::Lookup(MediaSampleAttributeID id, const char* function,
                                              int line) const {
    auto it = m_attributes.find(id);
    if (it == m_attributes.end()) media_throw<exception>(L"Attribute not found", function, line);
    return it->second;
}

Time BaseMediaSample::GetTimeStamp() const {
    return TimeFromNanoseconds(static_cast<long long>(Lookup(kSampleTimeStamp, "GetTimeStamp", 73)));
}

Time BaseMediaSample::GetDuration() const {
    return TimeFromNanoseconds(static_cast<long long>(Lookup(kSampleDuration, "GetDuration", 79)));
}

unsigned long long BaseMediaSample::GetNumber() const {
    // The setter stored the number as signed, and this cast undoes it: 2^64 - 1 is held as -1 and
    // comes back as 2^64 - 1.
    return static_cast<unsigned long long>(static_cast<long long>(Lookup(kSampleNumber, "GetNumber", 85)));
}

bool BaseMediaSample::IsKeyFrame() const {
    // Any non-zero number counts as a key frame, not just the 1 that SetIsKeyFrame stores.
    return static_cast<long long>(Lookup(kSampleKeyFrame, "IsKeyFrame", 91)) != 0;
}

unsigned int BaseMediaSample::GetDataSize() const {
    return static_cast<unsigned int>(static_cast<long long>(Lookup(kSampleDataSize, "GetDataSize", 97)));
}

CopyMode BaseMediaSample::GetCopyMode() const {
    // Only the low 32 bits are kept, and the number is not checked against the enum.
    return static_cast<CopyMode>(
        static_cast<int32_t>(static_cast<long long>(Lookup(kSampleCopyMode, "GetCopyMode", 103))));
}

// Throws for an absent attribute, so ask IsAttributeAvailable first for those that a sample may
// lack.
LiberalVariant BaseMediaSample::GetAttributeValue(MediaSampleAttributeID id) const {
    return Lookup(id, "GetAttributeValue", 114);
}

bool BaseMediaSample::IsAttributeAvailable(MediaSampleAttributeID id) const {
    return m_attributes.find(id) != m_attributes.end();
}

std::vector<MediaSampleAttributeID> BaseMediaSample::GetAttributeIdList() const {
    std::vector<MediaSampleAttributeID> ids;
    ids.reserve(m_attributes.size());
    for (const auto& entry : m_attributes) ids.push_back(entry.first);
    return ids;
}

void BaseMediaSample::SetTimeStamp(Time timeStamp) {
    LiberalVariant value;
    value = static_cast<long long>(timeStamp.TotalNanoseconds());
    SetAttributeValue(kSampleTimeStamp, value);
}

void BaseMediaSample::SetDuration(Time duration) {
    LiberalVariant value;
    value = static_cast<long long>(duration.TotalNanoseconds());
    SetAttributeValue(kSampleDuration, value);
}

void BaseMediaSample::SetNumber(unsigned long long number) {
    LiberalVariant value;
    value = static_cast<long long>(number);
    SetAttributeValue(kSampleNumber, value);
}

void BaseMediaSample::SetIsKeyFrame(bool isKeyFrame) {
    // Stored as an integer, not as a flag: readers convert it to a number.
    LiberalVariant value;
    value = static_cast<long long>(isKeyFrame ? 1 : 0);
    SetAttributeValue(kSampleKeyFrame, value);
}

// Changes the number only; the buffer is neither resized nor copied. In copy mode 1, set the new
// size before SetData, which copies exactly that many bytes.
void BaseMediaSample::SetDataSize(unsigned int dataSize) {
    LiberalVariant value;
    value = static_cast<long long>(dataSize);
    SetAttributeValue(kSampleDataSize, value);
}

void BaseMediaSample::SetCopyMode(CopyMode copyMode) {
    LiberalVariant value;
    value = static_cast<long long>(copyMode);
    SetAttributeValue(kSampleCopyMode, value);
}

void BaseMediaSample::SetData(unsigned char* data) {
    unsigned char* old = m_data;
    // Asked while m_data is still the old pointer, because OwnsBuffer answers false for a null
    // one.
    const bool ownedOld = OwnsBuffer();
    // The new copy is made before the old buffer is freed, so data may point into the sample's own
    // bytes, and a failed copy leaves the sample as it was.
    m_data = GetCopyMode() == kCopyModeCopied ? CopyBuffer(data, GetDataSize(), "SetData") : data;
    // The comparison covers an adopted buffer that is set again: freeing it would leave m_data
    // dangling.
    if (ownedOld && old != m_data) std::free(old);
}

// Adds or overwrites without a check. Storing kSampleCopyMode here moves ownership just as
// SetCopyMode does.
void BaseMediaSample::SetAttributeValue(MediaSampleAttributeID id, LiberalVariant value) {
    m_attributes[id] = value;
}

// Copies the source's data size and copy mode too, but not its bytes. A caller must afterwards
// bring both into line with the buffer this sample holds, as the copying constructor does for the
// mode.
void BaseMediaSample::CopyAttributes(IMediaSample& source) {
    for (MediaSampleAttributeID id : source.GetAttributeIdList())
        SetAttributeValue(id, source.GetAttributeValue(id));
}

}  // namespace KYV
