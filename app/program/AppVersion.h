#pragma once
// The application's version: four numbers, all 0 until set.

namespace KYV::shell {

struct version {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;

    void set(int majorNumber, int minorNumber, int buildNumber, int revisionNumber) {
        major = majorNumber;
        minor = minorNumber;
        build = buildNumber;
        revision = revisionNumber;
    }
};

}  // namespace KYV::shell
