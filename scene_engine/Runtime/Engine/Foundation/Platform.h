#pragma once
// Process-wide device facts the host feeds in and scripts read: motion
// sensors, field of view, camera intrinsics, device rotation, orientation and
// camera side, and the device and platform names.  Plain values shared by
// every engine instance, without a lock.

#include <string>

namespace LustrinEngine {

class Platform {
public:
    static void sleep(unsigned ms);

    static void setAccelerometerValues(float x, float y, float z);
    static void getAccelerometerValues(float& x, float& y, float& z);
    // Tilt angles in degrees from the accelerometer vector; an angle whose
    // denominator would be zero is left as it was.
    static void getAccelerometerValues(float& a, float& b);
    static void setGyroscopeValues(float x, float y, float z);
    static void getGyroscopeValues(float& x, float& y, float& z);

    static void setFov(float first, float second);
    // The value set, else the device's known field of view (degrees).
    static float getFov();
    // The hardware model identifier, e.g. "iPhone10,3".
    static std::string getDeviceName();

    // Row by row: fx, skew, cx / 0, fy, cy / 0, 0, 1.
    static void setCamIntrinsic(const float m[9]);
    // With a positive size, focal lengths and principal point come out
    // normalised to it.
    static void getCamIntrinsic(float out[9], int width, int height);

    // What scripts read as the platform's name.
    static std::string name() { return "iOS"; }
    static std::string getOsName() { return std::string(); }
    static std::string getOsVersion() { return std::string(); }
    static std::string getUniqueID() { return std::string(); }

    static void setDeviceRotation(const float q[4]);
    static void getDeviceRotation(float out[4]);
    static void setDeviceOrientation(int orientation);
    static int getDeviceOrientation();
    static void setCameraToward(int toward);
    static int getCameraToward();

    // Back to the all-zero start (tests).
    static void reset();
};

}  // namespace LustrinEngine
