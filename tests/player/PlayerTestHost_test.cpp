// The handle count that the leak checks of the player tests rely on: it must see every handle the
// process opens and closes, including handles above values freed again.
#include <gtest/gtest.h>

#include <vector>

#include "support/player_test_host.h"

TEST(PlayerTestHost, TheHandleCountFollowsHandlesOpenedAndClosed) {
    const int before = playertest::HandleCount();
    ASSERT_GT(before, 0);
    std::vector<HANDLE> events;
    for (int i = 0; i < 40; ++i) {
        events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_NE(events.back(), nullptr);
    }
    EXPECT_EQ(playertest::HandleCount(), before + 40);
    // Every other one closed: the ones left sit above freed values.
    for (size_t i = 0; i < events.size(); i += 2) CloseHandle(events[i]);
    EXPECT_EQ(playertest::HandleCount(), before + 20);
    for (size_t i = 1; i < events.size(); i += 2) CloseHandle(events[i]);
    EXPECT_EQ(playertest::HandleCount(), before);
}
