#pragma once
// Device records that travel as notification payloads on the event bus.

#include <cstdint>

// Device attitude from the motion sensors: quaternion w, x, y, z; whether the
// front camera is in use; sample time in seconds.
struct device_orientation_st {
    float quaternion[4];
    bool isFront;
    double timestamp;
};

// The camera position changed (front/back); time of the frame it happened in.
struct device_oriented_changed_st {
    bool isFront;
    double timestamp;
};
