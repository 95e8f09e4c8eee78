// A reader for the tests of what the player does when a reader lands on the very frame asked for,
// whatever its group: it wraps another reader, and positioned, reads on from where that one lands
// and hands out the frame due at the time first.
#pragma once

#include <memory>

#include "media/MediaContainer.h"

namespace playertest {

class ExactLanding : public KYV::IMediaStreamReader {
public:
    explicit ExactLanding(KYV::IMediaStreamReader& inner) : inner(inner) {}
    KYV::IMediaStream& GetMediaStream() override { return inner.GetMediaStream(); }
    KYV::IMediaSample* GetNextSample() override {
        if (pending) return pending.release();
        return inner.GetNextSample();
    }
    void SetPosition(KYV::Time time) override {
        pending.reset();
        inner.SetPosition(time);
        const double due = time.TotalSeconds() * GetMediaStream().GetNumberOfSamplesPerSecond().AsDouble();
        while (std::unique_ptr<KYV::IMediaSample> sample{inner.GetNextSample()}) {
            if (static_cast<double>(sample->GetNumber()) + 1e-6 >= due + 1.0) {
                pending = std::move(sample);
                return;
            }
        }
    }

    KYV::IMediaStreamReader& inner;

private:
    std::unique_ptr<KYV::IMediaSample> pending;
};

}  // namespace playertest
