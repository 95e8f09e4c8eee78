#pragma once
// The processor time the process has used so far, in seconds (user and kernel, every thread): a
// growth check reads it around the same work at two sizes and compares the two with a wide margin.
// Never a limit of its own: a busy machine stretches the clock, not the processor time.

#include <windows.h>

namespace kyvtest {

inline double ProcessorSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) *
               1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// The processor time of a small and a large run compare only above a floor: the clock's grain and
// the fixed costs of a run make a ratio of tiny times mean nothing.
constexpr double kProcessorSecondsFloor = 0.05;

}  // namespace kyvtest
