#pragma once
// Payload records of the sensor and gesture messages the effect manager
// hands its algorithm system.  Each message's bundle holds one handle entry
// under the record's key pointing at a record on the sender's stack.

#include <cstdint>

namespace VQE {

enum AlgorithmMessageType : int32_t {
    kMessageIMU = 0,
    kMessageTouch = 1,
    kMessagePan = 2,
    kMessageScale = 3,
    kMessageRotation = 4,
    kMessageTouchDown = 5,
    kMessageTouchUp = 6,
    kMessageAcc = 7,
    kMessageGyr = 8,
    kMessageGra = 9,
    kMessageWRb = 10,
};

// "slam_key_imu": each part filled only when its count was exact.
struct SlamIMURecord {
    double first[3];
    double second[3];
    double rotation[9];
    double timestamp;
};
// "slam_touch": flags 1 and 0.
struct SlamTouchRecord {
    float x, y;
    uint8_t first, second;
};
// "slam_pan".
struct SlamPanRecord {
    float x, y, factor;
    uint8_t first, second;
};
// "slam_scale", "slam_rotation".
struct SlamGestureRecord {
    float value, factor;
    uint8_t flag;
};
// "slam_touch_down", "slam_touch_up".
struct SlamFlagRecord {
    uint8_t flag;
};
// "slam_imu_acc", "slam_imu_gyr", "slam_imu_gra".
struct SlamAxisRecord {
    double x, y, z, timestamp;
};
// "slam_imu_wrb": min(count, 9) values, the rest 0.
struct SlamWRbRecord {
    double values[9];
    double timestamp;
};

}  // namespace VQE
