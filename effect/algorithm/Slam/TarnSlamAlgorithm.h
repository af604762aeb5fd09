#pragma once
// Camera-tracking wrapper on the system's own plane-tracking library, for
// requirement bit 3 ("AR") and, without a platform tracker, bit 17
// ("AR_Plane").  It owns one tracker, picks its version from the effect's
// parameter file, feeds it motion samples, collects touches and gestures, and
// makes one task per frame that runs the tracker and fills the AR record.
//
// Threads: motion and touch messages arrive on other threads; the lock
// serialises them with tracker creation and destruction.  A task may still
// run on the algorithm worker: the tracker is destroyed only after the
// wrapper's task in flight has finished.  The click is shared with the task
// and is atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "effect/algorithm/Slam/SlamAlgorithm.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "plane_slam/api/TarnSlamApi.h"

struct cJSON;
class ModelLoadEventInfo;

namespace VQE {

// A touch the tracker is to place a plane under; shared by a wrapper and its tasks.
struct TarnSlamClick {
    std::atomic<int32_t> flag{0};
    std::atomic<float> x{0.5f};
    std::atomic<float> y{0.5f};

    void set(float px, float py) {
        x = px;
        y = py;
        flag = 1;
    }
    TarnSLAM_ClickFlag snapshot() const { return TarnSLAM_ClickFlag{flag.load(), x.load(), y.load()}; }
};

// The gesture echoes a task copies into the record.
struct SlamGestureEcho {
    float touchPoint[2] = {0.0f, 0.0f};
    bool touched = false;
    uint8_t touchKind = 0;
    float pan[2] = {0.0f, 0.0f};
    float panValue = 1.0f;
    bool panned = false;
    float scale[2] = {0.0f, 1.0f};
    bool scaled = false;
    float rotation[2] = {0.0f, 1.0f};
    bool rotated = false;
};

class TarnSlamTask : public AlgorithmTask {
public:
    TarnSlamTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, VRC::CBundle& bundle,
                 double timestamp);

    void doExecute() override;
    int getId() override { return 2; }
    void setSlamHandle(void* tracker, int32_t displayWidth, int32_t displayHeight);
    void setChannel(int32_t channels) { m_channels = channels; }
    void setLocationFlag(TarnSlamClick* click) { m_click = click; }
    void setLastPlane(const vqe_plane& plane, int32_t type) {
        m_lastPlane = plane;
        m_lastPlaneType = type;
    }
    void setGestures(const SlamGestureEcho& echo) { m_echo = echo; }
    void setVersion(int32_t version) { m_version = version; }
    void setWithDepth(bool withDepth) { m_withDepth = withDepth; }

    static bool checkSlamData(const TarnSLAM_Pose& pose);
    static void makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width, float height,
                                                 float nearPlane, float farPlane, float out[16]);

private:
    void* m_tracker = nullptr;
    int32_t m_channels = 1;
    float m_fx = 0.0f, m_fy = 0.0f, m_cx = 0.0f, m_cy = 0.0f;
    double m_frameTimestamp = 0.0;
    TarnSLAM_Pose m_lastPose{};
    TarnSLAM_LightEstimation m_lastLight{};
    float m_near = 0.01f;
    float m_far = 100.0f;
    SlamGestureEcho m_echo;
    vqe_plane m_lastPlane{};
    int32_t m_lastPlaneType = VQE_PLANE_TYPE_NONE;
    TarnSLAM_CameraIntrinsic m_intrinsic{};
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    int32_t m_version = 0;
    bool m_withDepth = false;
    TarnSlamClick* m_click = nullptr;
};

class TarnSlamAlgorithm : public SlamAlgorithm {
public:
    // Which motion sensors the device reports, read once from the system's
    // initialisation bundle.
    class SensorAvailabilityConfig {
    public:
        static SensorAvailabilityConfig& instance();
        void initIfNeed(const VRC::CBundle* bundle);
        bool isInitSuccess() const { return m_initialised; }
        bool hasAccelerometer() const { return m_accelerometer; }
        bool hasGyroscope() const { return m_gyroscope; }
        bool hasGravity() const { return m_gravity; }
        bool hasOrientation() const { return m_orientation; }
        const SensorAvailabilityConfig* slamImuInfo() const { return m_initialised ? this : nullptr; }
        void resetForTesting();

    private:
        mutable std::mutex m_mutex;
        bool m_accelerometer = false;
        bool m_gyroscope = false;
        bool m_gravity = false;
        bool m_orientation = false;
        bool m_initialised = false;
    };

    explicit TarnSlamAlgorithm(int typeBits);
    ~TarnSlamAlgorithm() override;
    const char* getClassName() const override { return "TarnSlamAlgorithm"; }

    int init(ResourceFinder* finder) override;
    void release() override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void dealMessage(AlgorithmMessage& message) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    int getAdditionalResources(const char* const*& list) override;
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    virtual bool handleHitEmptyPlaneEvent(const VQS::NtfEvent<VQS::HitEmptyPlaneEvent>* event);

    void initSlamData();
    void resetConfig();
    void setSlamVersion(TarnSLAM_Version version);
    bool checkFrameDeviceOrientChanged(VRC::CBundle& bundle);
    void releaseLocked();
    void initSlamHandle();
    void initTarnSlamIOS();
    void initTarnSlamAndroid();
    // Keeps the tracker a creation made; otherwise destroys what is left, puts
    // the library's code on the load event (when a model was tried) and stops
    // further attempts.
    void keepTrackerOrFail(bool tried, int32_t code, ModelLoadEventInfo& event);
    bool updateConfigIfNeed(VRC::CBundle& bundle);
    int32_t parseSlamVersionWithConfigFile(cJSON* json);
    int32_t parseSlamVersionWithExtraFile(cJSON* json);
    // The version code of a "slamVersion" string; anything unknown is 2.
    static int32_t versionFromString(const std::string& text);

    void dealSlamIMUMessage(AlgorithmMessage& message);
    void dealSlamTouchMessage(AlgorithmMessage& message);
    void dealSlamPanMessage(AlgorithmMessage& message);
    void dealSlamScaleMessage(AlgorithmMessage& message);
    void dealSlamRotationMessage(AlgorithmMessage& message);
    void dealSlamTouchDownMessage(AlgorithmMessage& message);
    void dealSlamTouchUpMessage(AlgorithmMessage& message);
    void dealSlamIMUMessageAndroid(AlgorithmMessage& message);

    // An initialisation bundle in place of the algorithm system's (not owned;
    // null: the system's).  Its nested "slam_init_bundle_android" selects the
    // creation with the device's sensor availability.
    void setInitBundle(const VRC::CBundle* bundle) { m_initBundle = bundle; }

    // Test and diagnostic access.
    void* tracker() const { return m_slam; }
    bool creationFailed() const { return m_creationFailed; }
    bool touchDisabled() const { return m_touchDisabled; }
    bool withDepth() const { return m_withDepth; }
    int32_t version() const { return m_version; }
    const std::string& configPath() const { return m_configPath; }
    TarnSLAM_ClickFlag click() const { return m_click.snapshot(); }
    SlamGestureEcho gestures() const;

private:
    // True once the task this wrapper queued on the worker has finished;
    // false (logged) when it is still running after kTaskDeadlineMs.
    bool waitForTaskInFlight() const;
    // Under the lock: the tracker destroyed, or handed to the running task.
    void releaseAfterTask(bool taskEnded);
    // resetConfig, then the tracker destroyed; the caller holds the lock.
    void releaseTracker();

    void* m_slam = nullptr;
    bool m_creationFailed = false;
    bool m_touchDisabled = false;
    bool m_withDepth = false;
    TarnSLAM_CameraInfo m_cameraInfo{};
    TarnSlamClick m_click;
    std::string m_configPath;
    int32_t m_version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    SlamGestureEcho m_echo;
    bool m_touchDown = false;
    bool m_touchUp = false;
    int32_t m_frameDeviceOrientation = 0;
    const VRC::CBundle* m_initBundle = nullptr;
    VRC::CBundle m_activeInitBundle;  // the one of the current creation
    mutable std::mutex m_lock;
};

}  // namespace VQE
