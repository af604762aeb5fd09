#include "scene_engine/Runtime/Engine/Foundation/Platform.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <regex>

#include "platform/device/DeviceIdentity.h"

namespace LustrinEngine {

namespace {

struct PlatformValues {
    float accelerometer[3] = {0, 0, 0};
    float gyroscope[3] = {0, 0, 0};
    float fov[2] = {0, 0};
    bool fovSet = false;
    float intrinsic[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    float rotation[4] = {0, 0, 0, 0};
    int orientation = 0;
    int toward = 0;
};

PlatformValues& values() {
    static PlatformValues v;
    return v;
}

struct FovEntry {
    const char* model;
    float fov;
};

const FovEntry kFovTable[] = {
    {"iPhone7,2", 59.7f},   {"iPhone7,1", 61.33f},  {"iPhone8,1", 63.0f},   {"iPhone8,2", 61.57f},
    {"iPhone8,4", 61.03f},  {"iPhone9,1", 64.5f},   {"iPhone9,2", 63.5f},   {"iPhone10,1", 66.19f},
    {"iPhone10,4", 66.19f}, {"iPhone10,2", 65.46f}, {"iPhone10,5", 65.46f}, {"iPhone11,8", 69.25f},
    {"iPhone11,2", 69.26f}, {"iPhone11,4", 68.66f}, {"iPhone11,6", 68.66f},
};

// -(180 / pi) * atan(num / den), rounded the way the sensor code always has.
float tiltDegrees(float num, float den) {
    const float scaled = std::atan(num / den) * -180.0f;
    return float(double(scaled) * 0.3183098861837907);
}

}  // namespace

void Platform::sleep(unsigned ms) { ::usleep(useconds_t(ms) * 1000u); }

void Platform::setAccelerometerValues(float x, float y, float z) {
    values().accelerometer[0] = x;
    values().accelerometer[1] = y;
    values().accelerometer[2] = z;
}

void Platform::getAccelerometerValues(float& x, float& y, float& z) {
    x = values().accelerometer[0];
    y = values().accelerometer[1];
    z = values().accelerometer[2];
}

void Platform::getAccelerometerValues(float& a, float& b) {
    const float x = values().accelerometer[0], y = values().accelerometer[1], z = values().accelerometer[2];
    if (x * x + z * z > 0.0f) a = tiltDegrees(y, std::sqrt(x * x + z * z));
    if (y * y + z * z > 0.0f) b = tiltDegrees(x, std::sqrt(y * y + z * z));
}

void Platform::setGyroscopeValues(float x, float y, float z) {
    values().gyroscope[0] = x;
    values().gyroscope[1] = y;
    values().gyroscope[2] = z;
}

void Platform::getGyroscopeValues(float& x, float& y, float& z) {
    x = values().gyroscope[0];
    y = values().gyroscope[1];
    z = values().gyroscope[2];
}

void Platform::setFov(float first, float second) {
    values().fov[0] = first;
    values().fov[1] = second;
    values().fovSet = true;
}

float Platform::getFov() {
    if (values().fovSet) return values().fov[1];
    const std::string model = getDeviceName();
    for (const FovEntry& e : kFovTable) {
        if (model == e.model) return e.fov;
    }
    static const std::regex pattern("^([a-zA-Z]+)(\\d+),(\\d+)");
    std::smatch match;
    if (!std::regex_search(model, match, pattern)) return 64.0f;
    if (match[1].str() == "iPad") {
        // Digits only: a number too long for an int is a large major version.
        const std::string major = match[2].str();
        const bool newer = major.size() > 2 || std::stoi(major) > 6;
        return newer ? 59.68f : 54.267f;
    }
    return 64.0f;
}

std::string Platform::getDeviceName() { return platform::deviceModelIdentifier(); }

void Platform::setCamIntrinsic(const float m[9]) {
    if (m) std::memcpy(values().intrinsic, m, sizeof(values().intrinsic));
}

void Platform::getCamIntrinsic(float out[9], int width, int height) {
    if (!out) return;
    std::memcpy(out, values().intrinsic, sizeof(values().intrinsic));
    if (width > 0 && height > 0) {
        out[0] /= float(width);
        out[2] /= float(width);
        out[4] /= float(height);
        out[5] /= float(height);
    }
}

void Platform::setDeviceRotation(const float q[4]) {
    if (q) std::memcpy(values().rotation, q, sizeof(values().rotation));
}

void Platform::getDeviceRotation(float out[4]) {
    if (out) std::memcpy(out, values().rotation, sizeof(values().rotation));
}

void Platform::setDeviceOrientation(int orientation) { values().orientation = orientation; }
int Platform::getDeviceOrientation() { return values().orientation; }
void Platform::setCameraToward(int toward) { values().toward = toward; }
int Platform::getCameraToward() { return values().toward; }

void Platform::reset() { values() = PlatformValues(); }

}  // namespace LustrinEngine
