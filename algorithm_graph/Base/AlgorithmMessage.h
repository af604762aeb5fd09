#pragma once
// Messages dispatched to every algorithm of a service, and the process-wide
// device information some of them carry.

#include <cstdint>

namespace Zask {

struct AlgorithmMessage {
    int32_t type = 0;
    const void* data = nullptr;  // payload, not owned
    uint64_t dataSize = 0;
};

struct ZaskDeviceInfo {
    bool hasDeviceMotion = false;
    double deviceMotion[5] = {};
    int32_t deviceValues[4] = {};
    bool hasCameraInfo = false;
    double cameraInfo[2] = {};
};

}  // namespace Zask
