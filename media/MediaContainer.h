// Containers as seen by the player: a file as a set of media streams, read (or written) one
// stream at a time, and the adapters that bind a container's per-stream operations to one stream.
#pragma once

#include <memory>
#include <vector>

#include "common/kyv_time.h"
#include "media/MediaSample.h"
#include "media/MediaStreamCollection.h"

namespace KYV {

class IMediaStreamReader;
class IMediaStreamWriter;

class IMediaContainer {
public:
    virtual ~IMediaContainer() = default;
    virtual unsigned int GetNumberOfMediaStreams() = 0;
    // The container's own list; its streams live as long as the container.
    virtual MediaStreamCollection& GetStreams() = 0;
    virtual bool IsStillImage() = 0;
};

class IMediaContainerReader : public IMediaContainer {
public:
    // The reader of one of the container's streams. The container owns every reader it hands out
    // and deletes them with itself: the caller never deletes one and must not use it after the
    // container is gone.
    virtual IMediaStreamReader* GetMediaStreamReader(IMediaStream& stream) = 0;
};

class IMediaContainerWriter : public IMediaContainer {
public:
    virtual IMediaStream& AddStream(IMediaStream& stream) = 0;
    virtual IMediaStreamWriter* GetMediaStreamWriter(IMediaStream& stream) = 0;
};

// Per-stream operations of a container that takes the stream as an argument.
class IContainerMediaStreamReader {
public:
    virtual ~IContainerMediaStreamReader() = default;
    // A new sample that the caller deletes; null when the stream has no further sample.
    virtual IMediaSample* GetNextSample(IMediaStream& stream) = 0;
    virtual void SetPosition(IMediaStream& stream, Time time) = 0;
};

class IContainerMediaStreamWriter {
public:
    virtual ~IContainerMediaStreamWriter() = default;
    // The caller keeps the sample.
    virtual void SetNextSample(IMediaStream& stream, IMediaSample& sample) = 0;
    virtual void SetPosition(IMediaStream& stream, Time time) = 0;
};

class IMediaStreamIO {
public:
    virtual ~IMediaStreamIO() = default;
    virtual IMediaStream& GetMediaStream() = 0;
};

class IMediaStreamReader : public IMediaStreamIO {
public:
    // A new sample that the caller deletes; null at the end of the stream.
    virtual IMediaSample* GetNextSample() = 0;
    // The next GetNextSample continues from time; where exactly is the reader's own rule.
    virtual void SetPosition(Time time) = 0;
    // After GetNextSample threw: whether the failing read ran out of the stream's bytes (a file cut
    // short), not into damaged bytes with more of the stream after them. A reader that cannot tell
    // the two apart answers true.
    virtual bool FailureReachedEndOfBytes() const { return true; }
    // The frames the reader passed over, since it was made, because they came before the key
    // frame it had to start at (a reader that does this only after positioning); 0 for a reader
    // that hands out every frame it meets.
    virtual unsigned long long FramesPassedOverBeforeKeyFrame() const { return 0; }
    // After GetNextSample returned null: whether the reader passed over damaged bytes since the
    // last sample it handed out (or since it was positioned), so that frames at the stream's end
    // may be lost, not a stream that simply ends; false for a reader that tells every loss by a
    // failure or by the numbers of the samples after it.
    virtual bool EndFollowsDamage() const { return false; }
};

class IMediaStreamWriter : public IMediaStreamIO {
public:
    virtual void SetNextSample(IMediaSample& sample) = 0;
    virtual void SetPosition(Time time) = 0;
};

// Binds a container's per-stream reading to one stream. Container and stream are borrowed: the
// adapter must not outlive its container.
class ContainerMediaStreamReader : public IMediaStreamReader {
public:
    ContainerMediaStreamReader(IContainerMediaStreamReader& container, IMediaStream& stream)
        : m_container(container), m_stream(stream) {}

    IMediaStream& GetMediaStream() override { return m_stream; }
    IMediaSample* GetNextSample() override { return m_container.GetNextSample(m_stream); }
    void SetPosition(Time time) override { m_container.SetPosition(m_stream, time); }

private:
    IContainerMediaStreamReader& m_container;
    IMediaStream& m_stream;
};

class ContainerMediaStreamWriter : public IMediaStreamWriter {
public:
    ContainerMediaStreamWriter(IContainerMediaStreamWriter& container, IMediaStream& stream)
        : m_container(container), m_stream(stream) {}

    IMediaStream& GetMediaStream() override { return m_stream; }
    void SetNextSample(IMediaSample& sample) override { m_container.SetNextSample(m_stream, sample); }
    void SetPosition(Time time) override { m_container.SetPosition(m_stream, time); }

private:
    IContainerMediaStreamWriter& m_container;
    IMediaStream& m_stream;
};

// The adapters a container has handed out; they die with the container that holds this list.
template <class T>
class HandedOutAdapters {
public:
    T* Keep(std::unique_ptr<T> adapter) {
        m_adapters.push_back(std::move(adapter));
        return m_adapters.back().get();
    }
    size_t size() const { return m_adapters.size(); }

private:
    std::vector<std::unique_ptr<T>> m_adapters;
};

}  // namespace KYV
