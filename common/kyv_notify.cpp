#include "common/kyv_notify.h"

namespace KYV {

Broadcaster::Broadcaster(const Broadcaster& other) : m_listeners(other.m_listeners) {}

Broadcaster& Broadcaster::operator=(const Broadcaster& other) {
    if (this != &other) {
        // A notification in progress goes on from its index in the new list.
        m_listeners = other.m_listeners;
    }
    return *this;
}

Broadcaster::~Broadcaster() {
    for (Pass* pass : m_passes) {
        pass->alive = false;
    }
}

std::weak_ptr<const void> Broadcaster::Liveness() const {
    if (!m_liveness) m_liveness = std::make_shared<const char>(0);
    return m_liveness;
}

void Broadcaster::Subscribe(Listener* listener) {
    // A null entry would only fault at the next notification.
    if (listener != nullptr) {
        push_back_unique(m_listeners, listener);
    }
}

void Broadcaster::SubscribeListener(Listener* listener) {
    Subscribe(listener);
}

void Broadcaster::Unsubscribe(Listener* listener, bool deleteListener) {
    const int index = collection_element_index(m_listeners, listener);
    if (index >= 0) {
        m_listeners.erase(m_listeners.begin() + index);
        // Keep every running pass on the listener it was about to call.
        for (Pass* pass : m_passes) {
            if (static_cast<size_t>(index) < pass->next) {
                --pass->next;
            }
        }
    }
    if (deleteListener && listener != nullptr) {
        delete listener;
    }
}

void Broadcaster::UnsubscribeListener(Listener* listener, bool deleteListener) {
    Unsubscribe(listener, deleteListener);
}

void Broadcaster::NotifyListeners(int code, void* data) {
    Pass pass{0, true};
    m_passes.push_back(&pass);
    struct Unregister {
        Broadcaster* owner;
        Pass* pass;
        ~Unregister() {
            if (pass->alive) {
                std::erase(owner->m_passes, pass);
            }
        }
    } unregister{this, &pass};

    // The size is read again before every call: listeners added meanwhile are called too.
    while (pass.next < m_listeners.size()) {
        Listener* listener = m_listeners[pass.next];
        ++pass.next;
        listener->OnNotify(*this, code, data);
        if (!pass.alive) {
            return;
        }
    }
}

}  // namespace KYV
