#include <algorithm>

#include "fuzz/driver/FuzzTarget.h"

namespace KYV::fuzz {

namespace {

// Made on first use: targets register from static objects of other files.
std::vector<TargetInfo>& Registry() {
    static std::vector<TargetInfo> targets;
    return targets;
}

}  // namespace

void RegisterTarget(const TargetInfo& target) {
    auto& targets = Registry();
    auto at = std::lower_bound(targets.begin(), targets.end(), target,
                               [](const TargetInfo& a, const TargetInfo& b) { return a.name < b.name; });
    targets.insert(at, target);
}

const std::vector<TargetInfo>& Targets() { return Registry(); }

const TargetInfo* FindTarget(const std::string& name) {
    for (const auto& target : Registry())
        if (target.name == name) return &target;
    return nullptr;
}

}  // namespace KYV::fuzz
