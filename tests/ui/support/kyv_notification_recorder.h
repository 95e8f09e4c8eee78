#pragma once
// Records the notification codes (and data pointers) that a broadcaster sends.

#include <functional>
#include <vector>

#include "common/kyv_notify.h"

namespace kyvtest {

class NotificationRecorder : public KYV::Listener {
public:
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override {
        codes.push_back(code);
        data_pointers.push_back(data);
        if (reaction) reaction(broadcaster, code);
    }
    std::vector<int> codes;
    std::vector<void*> data_pointers;
    // Optional answer to each notification, as a listener of the application would give.
    std::function<void(KYV::Broadcaster&, int)> reaction;
};

}  // namespace kyvtest
