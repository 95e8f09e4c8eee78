/*
 * Tests the Broadcaster, which calls its subscribed listeners in order, and the collection helpers
 * beside it. Most cases change the subscriptions while a notification is running: a Recorder
 * writes its name and the code to a shared log, then runs an action that may subscribe,
 * unsubscribe, notify again or delete the broadcaster. The order of the log entries is what proves
 * the result. Other tests cover copying, the liveness link that expires with its broadcaster, and
 * deletion of listeners, which Owned makes countable.
 */
#include "common/kyv_notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using KYV::Broadcaster;
using KYV::Listener;

// Records every call in a shared log as "<name><code>" and runs an optional action.
class Recorder : public Listener {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    // The entry is logged before the action runs, so calls made by a nested notification appear
    // after the call that caused them.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override {
        m_log.push_back(m_name + std::to_string(code));
        lastBroadcaster = &broadcaster;
        lastData = data;
        if (action) {
            // Runs a copy, so that the action can replace or clear this member without destroying
            // the function being executed.
            auto run = action;
            run(broadcaster);
        }
    }

    std::function<void(Broadcaster&)> action;
    Broadcaster* lastBroadcaster = nullptr;
    void* lastData = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class BroadcasterTest : public testing::Test {
protected:
    // Declared before the recorders because they keep a reference to it; members are built in this
    // order and destroyed in reverse.
    std::vector<std::string> log;
    Broadcaster broadcaster;
    Recorder a{"A", log};
    Recorder b{"B", log};
    Recorder c{"C", log};

    void SubscribeAll() {
        broadcaster.Subscribe(&a);
        broadcaster.Subscribe(&b);
        broadcaster.Subscribe(&c);
    }
    // Clears the log first, so the result holds the calls of this notification alone.
    std::vector<std::string> Notify(int code) {
        log.clear();
        broadcaster.NotifyListeners(code, nullptr);
        return log;
    }
};

using Log = std::vector<std::string>;

TEST_F(BroadcasterTest, CallsInSubscriptionOrderWithItselfAndTheData) {
    EXPECT_EQ(Notify(1), Log{});
    broadcaster.Subscribe(&b);
    broadcaster.SubscribeListener(&a);
    int payload = 0;
    broadcaster.NotifyListeners(4, &payload);
    EXPECT_EQ(log, (Log{"B4", "A4"}));
    EXPECT_EQ(a.lastBroadcaster, &broadcaster);
    EXPECT_EQ(a.lastData, &payload);
}

TEST_F(BroadcasterTest, SubscribingTwiceKeepsOneEntry) {
    broadcaster.Subscribe(&a);
    broadcaster.Subscribe(&a);
    // Both subscribe methods work on the same list, so mixing them still leaves one entry, and a
    // single Unsubscribe removes it.
    broadcaster.SubscribeListener(&a);
    EXPECT_EQ(Notify(2), Log{"A2"});
    broadcaster.Unsubscribe(&a);
    EXPECT_EQ(Notify(3), Log{});
}

TEST_F(BroadcasterTest, NullListenerIsNeverSubscribed) {
    broadcaster.Subscribe(nullptr);
    broadcaster.Subscribe(&a);
    EXPECT_EQ(Notify(1), Log{"A1"});
}

TEST_F(BroadcasterTest, UnsubscribingAStrangerChangesNothing) {
    SubscribeAll();
    Recorder stranger("S", log);
    broadcaster.UnsubscribeListener(&stranger, false);
    EXPECT_EQ(Notify(1), (Log{"A1", "B1", "C1"}));
}

TEST_F(BroadcasterTest, SelfRemovalDoesNotSkipTheNextListener) {
    SubscribeAll();
    // Removing A at index 0 moves B into that place. A loop that simply stepped on to index 1
    // would call C next and miss B.
    a.action = [&](Broadcaster& from) { from.Unsubscribe(&a); };
    EXPECT_EQ(Notify(5), (Log{"A5", "B5", "C5"}));
    EXPECT_EQ(Notify(6), (Log{"B6", "C6"}));
}

TEST_F(BroadcasterTest, RemovingAnEarlierListenerDoesNotSkipEither) {
    SubscribeAll();
    // B removes A from in front of itself, so C moves from index 2 to 1. The running pass has to
    // step back with it to reach C.
    b.action = [&](Broadcaster& from) { from.Unsubscribe(&a); };
    EXPECT_EQ(Notify(1), (Log{"A1", "B1", "C1"}));
    EXPECT_EQ(Notify(2), (Log{"B2", "C2"}));
}

TEST_F(BroadcasterTest, RemovingALaterListenerPreventsItsCall) {
    SubscribeAll();
    // B has not had its turn when A removes it, so it must get no call, not even in the current
    // pass.
    a.action = [&](Broadcaster& from) { from.Unsubscribe(&b); };
    EXPECT_EQ(Notify(1), (Log{"A1", "C1"}));
}

TEST_F(BroadcasterTest, ListenerAddedDuringANotificationIsCalledInIt) {
    broadcaster.Subscribe(&a);
    // The new listener goes to the end of the list, which the running pass has not reached yet, so
    // B is called with the same code.
    a.action = [&](Broadcaster& from) { from.Subscribe(&b); };
    EXPECT_EQ(Notify(7), (Log{"A7", "B7"}));
    a.action = nullptr;
    EXPECT_EQ(Notify(8), (Log{"A8", "B8"}));
}

TEST_F(BroadcasterTest, NestedNotificationsKeepTheirOwnPlace) {
    SubscribeAll();
    // B notifies again once, and removes itself inside the inner pass.
    bool nested = false;
    // The outer pass logs A1 and B1, then the inner one logs A9, B9 and C9. B leaves during B9,
    // yet the outer pass, which stood at B, must still go on to C1. The flag keeps B from
    // notifying again without end.
    b.action = [&](Broadcaster& from) {
        if (!nested) {
            nested = true;
            from.NotifyListeners(9, nullptr);
        } else {
            from.Unsubscribe(&b);
        }
    };
    EXPECT_EQ(Notify(1), (Log{"A1", "B1", "A9", "B9", "C9", "C1"}));
    EXPECT_EQ(Notify(2), (Log{"A2", "C2"}));
}

TEST_F(BroadcasterTest, CopiesNotifyTheSameListeners) {
    broadcaster.Subscribe(&a);
    Broadcaster copy(broadcaster);
    Broadcaster assigned;
    assigned.Subscribe(&c);
    // Assignment replaces the old list: C no longer gets calls from assigned. B, added to copy on
    // the next line, must not reach the other two broadcasters.
    assigned = broadcaster;
    copy.Subscribe(&b);
    log.clear();
    copy.NotifyListeners(1, nullptr);
    assigned.NotifyListeners(2, nullptr);
    EXPECT_EQ(log, (Log{"A1", "B1", "A2"}));
    EXPECT_EQ(Notify(3), Log{"A3"});
}

TEST(BroadcasterLiveness, ExpiresWithItsBroadcasterAndIsNotShared) {
    // Weak pointers observe the link without keeping it alive, so expired() tells whether the
    // broadcaster still exists.
    std::weak_ptr<const void> original;
    std::weak_ptr<const void> copied;
    std::weak_ptr<const void> assigned;
    {
        Broadcaster broadcaster;
        original = broadcaster.Liveness();
        EXPECT_FALSE(original.expired());
        {
            Broadcaster copy(broadcaster);
            Broadcaster other;
            other = broadcaster;
            copied = copy.Liveness();
            assigned = other.Liveness();
        }
        // The copies went; the original is still there.
        EXPECT_TRUE(copied.expired());
        EXPECT_TRUE(assigned.expired());
        EXPECT_FALSE(original.expired());
        // Asked again, it hands out the same link.
        EXPECT_EQ(broadcaster.Liveness().lock(), original.lock());
    }
    EXPECT_TRUE(original.expired());
}

// Counts destructions so that deleting through the interface can be seen.
class Owned : public Listener {
public:
    // The counter lives outside the object, since it has to be read after the object is gone.
    explicit Owned(int& deaths) : m_deaths(deaths) {}
    ~Owned() override { ++m_deaths; }
    void OnNotify(Broadcaster&, int, void*) override {}

private:
    int& m_deaths;
};

TEST(BroadcasterOwnership, UnsubscribeCanDeleteSubscribedOrNot) {
    int deaths = 0;
    Broadcaster broadcaster;
    auto* subscribed = new Owned(deaths);
    broadcaster.Subscribe(subscribed);
    broadcaster.Unsubscribe(subscribed, true);
    EXPECT_EQ(deaths, 1);
    // The true flag deletes the listener even though it was never subscribed, so a caller that
    // passes true gives up the pointer in either case. Null is accepted and deletes nothing.
    broadcaster.UnsubscribeListener(new Owned(deaths), true);
    EXPECT_EQ(deaths, 2);
    broadcaster.Unsubscribe(nullptr, true);
    EXPECT_EQ(deaths, 2);
}

TEST(BroadcasterOwnership, ListenerMayDestroyTheBroadcaster) {
    std::vector<std::string> log;
    auto* broadcaster = new Broadcaster;
    Recorder first("A", log);
    Recorder second("B", log);
    // The broadcaster is deleted while its own NotifyListeners is still running. That call must
    // notice this and return without touching its members, so B is never called.
    first.action = [&](Broadcaster& from) { delete &from; };
    broadcaster->Subscribe(&first);
    broadcaster->Subscribe(&second);
    broadcaster->NotifyListeners(1, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"A1"});
}

TEST(Collections, IndexContainsAndUniquePush) {
    std::vector<int> values = {4, 7, 4, 65535};
    EXPECT_EQ(KYV::collection_element_index(values, 4), 0);
    EXPECT_EQ(KYV::collection_element_index(values, 3), -1);
    // Element and value types may differ. 65535 must compare as a positive number; cut down to a
    // signed 16-bit value it would be -1 and not match.
    EXPECT_EQ(KYV::collection_element_index(values, static_cast<unsigned short>(65535)), 3);
    EXPECT_TRUE(KYV::collection_contains(values, static_cast<unsigned short>(7)));
    EXPECT_FALSE(KYV::collection_contains(std::vector<unsigned int>{}, 1u));

    // 7 is present and not added again, while 8 goes to the end. Only the new value is tested, so
    // the two 4s already there remain.
    KYV::push_back_unique(values, static_cast<unsigned short>(7));
    KYV::push_back_unique(values, static_cast<unsigned short>(8));
    EXPECT_EQ(values, (std::vector<int>{4, 7, 4, 65535, 8}));
}

TEST(Collections, DisposeDeletesOnceAndKeepsTheSize) {
    int deaths = 0;
    std::vector<Listener*> owned = {new Owned(deaths), nullptr, new Owned(deaths)};
    // Pointers are set to null after deletion while their slots stay, which makes the second call
    // below harmless: the count remains 2.
    KYV::dispose_object_pointer_collection(owned);
    EXPECT_EQ(deaths, 2);
    ASSERT_EQ(owned.size(), 3u);
    for (Listener* l : owned) {
        EXPECT_EQ(l, nullptr);
    }
    KYV::dispose_object_pointer_collection(owned);
    EXPECT_EQ(deaths, 2);

    // Pointers to const objects must be accepted and deleted too.
    std::vector<const Owned*> constants = {new Owned(deaths)};
    KYV::dispose_object_pointer_collection(constants);
    EXPECT_EQ(deaths, 3);
}

}  // namespace
