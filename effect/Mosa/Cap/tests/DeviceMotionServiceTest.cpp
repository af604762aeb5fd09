// The app's rotations: nearest by time, untimed answers, the thirty-record
// bound, the stale store and the camera position.

#include <gtest/gtest.h>

#include <vector>

#include "effect/Mosa/Cap/DeviceMotionService.h"

namespace {

using VQE::DeviceMotionService;

std::vector<float> quat(const device_orientation_st& r) { return {r.quaternion, r.quaternion + 4}; }

void push(DeviceMotionService& s, float w, double time) {
    const float q[4] = {w, 0.f, 0.f, 0.f};
    s.setDeviceRotation(q, time);
}

TEST(DeviceMotionService, TimedRotationsAnswerTheNearestStoredRecord) {
    struct Case {
        double base;  // seconds since boot and since the epoch
    } cases[] = {{0.0}, {1.7e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        DeviceMotionService s;
        push(s, 1.f, c.base + 1.0);
        push(s, 2.f, c.base + 2.0);
        push(s, 3.f, c.base + 3.0);
        const device_orientation_st r = s.getDeviceRotation(c.base + 2.4);
        EXPECT_EQ(quat(r), (std::vector<float>{2.f, 0.f, 0.f, 0.f}));
        EXPECT_DOUBLE_EQ(r.timestamp, c.base + 2.0) << "the stored record as it is";
        EXPECT_TRUE(r.isFront);
        EXPECT_EQ(quat(s.getDeviceRotation(c.base + 3.6)), (std::vector<float>(4, 0.f)));
        EXPECT_EQ(s.rotationCount(), 0u) << "a stale store is emptied";
    }
}

TEST(DeviceMotionService, AnUntimedRotationAnswersTheNewestForAnyTime) {
    DeviceMotionService s;
    push(s, 1.f, 10.0);
    const float q[4] = {2.f, 0.f, 0.f, 0.f};
    s.setDeviceRotation(q);
    for (double t : {0.0, 9.0, 1e6}) {
        const device_orientation_st r = s.getDeviceRotation(t);
        EXPECT_EQ(quat(r), (std::vector<float>{2.f, 0.f, 0.f, 0.f}));
        EXPECT_DOUBLE_EQ(r.timestamp, t);
    }
}

TEST(DeviceMotionService, TheThirtyFirstRotationDropsTheFirst) {
    DeviceMotionService s;
    for (int i = 1; i <= 31; ++i) push(s, static_cast<float>(i), 0.1 * i);
    EXPECT_EQ(s.rotationCount(), 30u);
    EXPECT_EQ(quat(s.getDeviceRotation(0.1)), (std::vector<float>{2.f, 0.f, 0.f, 0.f}))
        << "the record at 0.1 is gone; 0.2 is the nearest left";
}

TEST(DeviceMotionService, CameraPositionAndFrontFlag) {
    DeviceMotionService s;
    s.setCameraPosition(0);
    EXPECT_FALSE(s.isCameraPositionChanged());
    s.setCameraPosition(1);
    EXPECT_TRUE(s.isCameraPositionChanged());
    EXPECT_TRUE(s.isForward());
    EXPECT_FALSE(s.getDeviceRotation(1.0).isFront) << "no rotation stored, back camera";
    push(s, 1.f, 5.0);
    s.setCameraPosition(0);
    EXPECT_FALSE(s.getDeviceRotation(5.0).isFront) << "a stored record keeps the flag it was stored with";
    EXPECT_TRUE(s.getDeviceRotation(50.0).isFront) << "a stale answer reads the camera again";
}

}  // namespace
