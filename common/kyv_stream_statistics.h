// The statistics a byte stream reports while it lives (its read rate, a read-ahead buffer's size),
// as the byte streams see them: a registration made at the stream's start and taken back at its
// end. The statistics core implements the registry (its collected statistics) and installs it
// when the program starts; the common core does not know it. Without a registry the streams
// report nothing.
#pragma once

#include <memory>

namespace KYV {

class LiberalVariant;

enum class StreamStatistic {
    kPhysicalReadRate,     // MiB per second read from the file
    kBufferedReadRate,     // MiB per second read from a read-ahead stream
    kReadAheadBufferSize,  // bytes of a read-ahead stream's buffer
};

// One registered statistic; destroying it takes the registration back (and never throws).
class IStreamStatistic {
public:
    virtual ~IStreamStatistic() = default;
    // Fed by the stream's owning thread only.
    virtual void SetValue(const LiberalVariant& value) = 0;
};

class IStreamStatisticsRegistry {
public:
    // Registers a new statistic of the kind; throws what the registration throws.
    virtual std::unique_ptr<IStreamStatistic> Register(StreamStatistic kind) = 0;

protected:
    ~IStreamStatisticsRegistry() = default;
};

// Installed once, before any stream is made (the statistics core does it during static
// initialisation); the registry lives until exit.
void SetStreamStatisticsRegistry(IStreamStatisticsRegistry* registry);

// The installed registry's statistic of the kind, or null when none is installed.
std::unique_ptr<IStreamStatistic> RegisterStreamStatistic(StreamStatistic kind);

}  // namespace KYV
