#include <gtest/gtest.h>

#include "platform/notify/NotificationCenter.h"

namespace {

TEST(NotificationCenter, DeliversByNameAndStopsAfterRemoval) {
    platform::NotificationCenter center;
    int a = 0, all = 0;
    long seen = 0;
    center.addObserver(&a, "A", [&](const platform::Notification& n) {
        ++a;
        seen = std::any_cast<long>(n.userInfo.at("k"));
    });
    center.addObserver(&all, "", [&](const platform::Notification&) { ++all; });
    center.postNotificationName("A", {}, {{"k", 5L}});
    center.postNotificationName("B");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(all, 2);
    center.removeObserver(&a);
    center.postNotificationName("A", {}, {{"k", 6L}});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(all, 3);
}

TEST(NotificationCenter, ObserverMayRemoveItselfWhileBeingNotified) {
    platform::NotificationCenter center;
    int calls = 0;
    center.addObserver(&calls, "X", [&](const platform::Notification&) {
        ++calls;
        center.removeObserver(&calls, "X");
    });
    center.postNotificationName("X");
    center.postNotificationName("X");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
