#pragma once
// Test support: a scripted plane-tracking library.  While alive it registers
// its function table (one double at a time), logs every call, plays the
// poses, planes, points, circles, light estimates and homographies a test
// put into it, and counts trackers, so tests see leaks, double destroys and
// calls on a destroyed tracker.  Calls may come from several threads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plane_slam/api/TarnSlamApi.h"

namespace plane_slam {
namespace testing {

class ScriptedTarnSlam {
public:
    ScriptedTarnSlam();
    ~ScriptedTarnSlam();
    ScriptedTarnSlam(const ScriptedTarnSlam&) = delete;
    ScriptedTarnSlam& operator=(const ScriptedTarnSlam&) = delete;

    // Script.  Poses are played one per runTarnSLAM; the last one repeats.
    // Without poses a run answers a tracking identity pose.
    int32_t initCode = 0;
    std::vector<TarnSLAM_Pose> poses;
    TarnSLAM_Pose planePose{};
    TarnSLAM_Pose originPose{};
    TarnSLAM_Plane plane{};
    std::vector<float> boundary;
    std::vector<float> points;  // x, y per point
    std::vector<float> depths;
    TarnSLAM_Circle circle{};
    int32_t reason = 0;
    TarnSLAM_LightEstimation light{};
    TarnSLAM_CameraIntrinsic intrinsic{};
    int32_t intrinsicAnswer = 1;
    TarnSLAM_Homography homography{};
    // Each run first waits this long (a slow tracker), outside the double's lock.
    std::atomic<int> runDelayMicros{0};
    // While set, each run waits (a tracker that hangs) until the test clears it.
    std::atomic<bool> stuck{false};

    // What the callers handed over.
    struct Seen {
        std::vector<uint8_t> image;  // the last image run
        int32_t width = 0, height = 0, channels = 0, stride = 0;
        TarnSLAM_ClickFlag click{};
        TarnSLAM_CameraInfo camera{};
        std::string device;
        int32_t modelSize = 0;
        int32_t version = -1;
        TarnSLAM_ImuData imu{};
        std::vector<uint8_t> mask;
        int32_t maskWidth = 0, maskHeight = 0;
    };
    Seen seen() const;

    // Calls in order, as "function(args)".
    std::vector<std::string> calls() const;
    int count(const std::string& prefix) const;
    std::string last(const std::string& prefix) const;
    void clearCalls();
    // Off: calls are answered but not logged (long runs).
    void setLogging(bool on);

    int liveTrackers() const;
    int createdTrackers() const;
    // Destroys of unknown trackers and calls on trackers that are not live.
    int badUses() const;
    // Plane boundaries and point arrays handed out and not given back.
    int outstandingArrays() const;
    // "t<n>" for the n-th tracker made.
    std::string name(const void* tracker) const;

    // The table the double registers, for tests that call it directly.
    static const TarnSlamLibrary& table();

private:
    friend struct ScriptedTarnSlamCalls;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    bool m_logging = true;
    Seen m_seen;
    std::set<const void*> m_live;
    std::vector<const void*> m_made;
    int m_badUses = 0;
    int m_outstanding = 0;
    size_t m_nextPose = 0;
    const TarnSlamLibrary* m_previous = nullptr;
};

}  // namespace testing
}  // namespace plane_slam
