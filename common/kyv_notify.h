#pragma once
// Upward notification between objects, and small helpers over vectors.
//
// A broadcaster calls its listeners synchronously, in subscription order, on
// the thread that notifies; it has no lock. Listeners may subscribe and
// unsubscribe (themselves or others) while being notified: a listener added
// during a notification is called in it, a removed listener that was not yet
// called is not, and removing one never makes the next one miss the call.

#include <cstddef>
#include <memory>
#include <vector>

namespace KYV {

class Broadcaster;

class Listener {
public:
    // Virtual so that a broadcaster asked to delete a listener destroys all of it.
    virtual ~Listener() = default;
    virtual void OnNotify(Broadcaster& broadcaster, int code, void* data) = 0;
};

class Broadcaster {
public:
    Broadcaster() = default;
    // Copies notify the same listeners; the listeners are not owned.
    Broadcaster(const Broadcaster& other);
    Broadcaster& operator=(const Broadcaster& other);
    // Tells no one; a notification running on this object stops after the
    // listener that destroyed it returns.
    virtual ~Broadcaster();

    // Appends the listener unless it is already subscribed (or null).
    virtual void Subscribe(Listener* listener);
    virtual void SubscribeListener(Listener* listener);
    // Removes the listener; with deleteListener set, also deletes it, subscribed or not.
    virtual void Unsubscribe(Listener* listener, bool deleteListener = false);
    virtual void UnsubscribeListener(Listener* listener, bool deleteListener = false);
    virtual void NotifyListeners(int code, void* data);
    // Whether anyone listens: a notification to no one may be left out.
    bool HasListeners() const { return !m_listeners.empty(); }

    // A weak link that expires when this broadcaster is destroyed, for listeners that leave it
    // in their own destructor and cannot know whether it went first. A copy has its own.
    std::weak_ptr<const void> Liveness() const;

private:
    // One per notification in progress on this object (they may nest).
    struct Pass {
        size_t next;  // index of the next listener to call
        bool alive;   // false once the broadcaster is destroyed
    };

    std::vector<Listener*> m_listeners;
    std::vector<Pass*> m_passes;
    // Made on the first request; released (so every link expires) with the broadcaster.
    mutable std::shared_ptr<const void> m_liveness;
};

// Index of the first element equal to the value converted to the element type; -1 if none.
template <class T, class V>
int collection_element_index(const std::vector<T>& collection, const V& value) {
    const T wanted = static_cast<T>(value);
    for (size_t i = 0; i < collection.size(); ++i) {
        if (collection[i] == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

template <class T, class V>
bool collection_contains(const std::vector<T>& collection, const V& value) {
    return collection_element_index(collection, value) >= 0;
}

template <class T, class V>
void push_back_unique(std::vector<T>& collection, const V& value) {
    if (!collection_contains(collection, value)) {
        collection.push_back(static_cast<T>(value));
    }
}

// Deletes every element the vector owns and nulls it; the size stays.
template <class T>
void dispose_object_pointer_collection(std::vector<T*>& collection) {
    for (T*& element : collection) {
        delete element;
        element = nullptr;
    }
}

}  // namespace KYV
