#pragma once
// The device rotations the app passes in, the camera position and the camera
// pose, answering the rotation for a frame time.  Used while the rotation
// comes from the app rather than the built-in sensors.
//
// Design rules:
// - Setters come from the app's thread, reads from the frame thread.  The
//   queue mutex guards the rotations, the camera mutex the position and pose;
//   the two are never held together (a read takes the position first).
// - Times are compared in double precision: at ordinary clock values
//   (seconds since boot, since the epoch) a float cannot tell 0.5 s apart.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "effect/base/DeviceEventRecords.h"

namespace VQE {

class DeviceMotionService {
public:
    static constexpr size_t kMaxRotations = 30;
    // Records further than this (seconds) from the asked time are stale.
    static constexpr double kMaxSampleDistance = 0.5;

    // 0 is the front camera.
    void setCameraPosition(int32_t position);
    int32_t getCameraPosition();
    // Whether the last setCameraPosition changed the position.
    bool isCameraPositionChanged();
    // The back camera is in use.
    bool isForward();

    // quaternion w, x, y, z.  Untimed: every read answers the newest.
    void setDeviceRotation(const float* quaternion);
    void setDeviceRotation(const float* quaternion, double time);
    void addMotionDataToQueue(const device_orientation_st& record);
    size_t rotationCount();

    // The newest rotation when untimed; otherwise the stored one nearest the
    // time (a tie goes to the newer), or zeros when it is stale, which also
    // empties the store.
    device_orientation_st getDeviceRotation(double time);
    static void loadDefaultOrtaWithIsFront(bool isFront, device_orientation_st& record);

    void setCameraPose(const float* pose);
    std::vector<float> getCameraPose();

private:
    void store(const float* quaternion, double time, bool timed);

    std::mutex m_queueMutex;
    std::mutex m_cameraMutex;
    int32_t m_cameraPosition = 0;
    std::vector<device_orientation_st> m_rotations;  // newest first
    std::atomic<bool> m_timed{false};
    bool m_cameraChanged = false;
    float m_cameraPose[16] = {};
};

}  // namespace VQE
