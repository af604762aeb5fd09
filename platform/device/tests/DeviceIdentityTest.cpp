#include <gtest/gtest.h>

#include "platform/device/DeviceIdentity.h"

TEST(DeviceIdentity, OverrideWinsUntilCleared) {
    const std::string machine = platform::deviceModelIdentifier();
    EXPECT_FALSE(machine.empty());
    platform::overrideDeviceIdentity("iPhone9,1", 12.0f);
    EXPECT_EQ(platform::deviceModelIdentifier(), "iPhone9,1");
    EXPECT_FLOAT_EQ(platform::systemVersion(), 12.0f);
    platform::clearDeviceIdentityOverride();
    EXPECT_EQ(platform::deviceModelIdentifier(), machine);
}
