#pragma once
// Messages dispatched to every algorithm of a service, and the process-wide
// device information some of them carry.  A message points into its
// sender's payload; an algorithm that keeps anything copies it.

#include <cstdint>
#include <string>
#include <vector>

namespace Zask {

struct AlgorithmMessage {
    int32_t type = 0;
    const void* data = nullptr;  // payload, not owned
    uint64_t dataSize = 0;
    std::vector<const void*> pointers;  // into the payload, not owned
    std::vector<double> doubles;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    double timestamp = 0.0;
};

struct ZaskDeviceInfo {
    bool hasDeviceMotion = false;
    double deviceMotion[5] = {};
    int32_t deviceValues[4] = {};
    bool hasCameraInfo = false;
    double cameraInfo[2] = {};
};

}  // namespace Zask
