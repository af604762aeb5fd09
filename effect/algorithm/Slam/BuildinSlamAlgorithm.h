#pragma once
// Camera-tracking wrapper for requirement bit 17 ("AR_Plane") when the host
// platform tracks the camera itself.  It creates the host camera through the
// factory hooks; each frame its task asks the camera hooks for the tracking
// state, pose and intrinsics and, on a touch, for the plane under it, and
// fills the AR record.
//
// The host announces with message 769 that it is about to release a camera:
// the wrapper then forgets that camera (the host releases it itself).  The
// click is shared with the task and is read and cleared atomically.

#include <atomic>
#include <cstdint>

#include "effect/algorithm/Slam/SlamAlgorithm.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

// The wrapper's pending touch; shared with its tasks.
struct BuildinSlamClick {
    std::atomic<float> x{0.5f};
    std::atomic<float> y{0.5f};
    std::atomic<uint8_t> flag{0};

    void set(float px, float py) {
        x = px;
        y = py;
        flag = 1;
    }
    vqe_AR_effect_touch_data_st snapshot() const { return vqe_AR_effect_touch_data_st{x.load(), y.load(), flag.load()}; }
};

class BuildinSlamTask : public AlgorithmTask {
public:
    BuildinSlamTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, VRC::CBundle& bundle,
                    double timestamp);

    void doExecute() override;
    int getId() override { return 2; }
    void setSlamHandle(void* camera);
    void getProjection();
    void setModelScreenPosition(VRC::Vec2 position) { m_modelScreenPosition = position; }
    void setLastPlane(const vqe_plane& plane, int32_t type) {
        m_lastPlane = plane;
        m_lastPlaneType = type;
    }
    void setClick(BuildinSlamClick* click) { m_click = click; }
    void setPlaneDetection(bool on) { m_planeDetection = on; }
    void getPlanePose(vqe_plane& plane, int32_t& type, vqe_pose& pose, vqe_AR_effect_touch_data_st& touch, bool& hit);

    static void makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width, float height,
                                                 float nearPlane, float farPlane, float out[16]);
    static void makePerspective(float fov, float aspect, float nearPlane, float farPlane, float out[16]);
    // Host camera state as tracking state: 1 and 2 swap, unknown states are 0.
    static int32_t slamCameraState2TarnSlamTrackingState(int32_t state);

    const float* projection() const { return m_projection; }
    int32_t planeDetectedValue() const { return m_planeDetected; }

private:
    void* m_camera = nullptr;
    double m_frameTimestamp = 0.0;
    float m_cameraRotation[9] = {};
    float m_cameraTranslation[3] = {};
    int32_t m_trackingState = -1;
    int32_t m_planeDetected = 0;
    float m_near = 0.01f;
    float m_far = 100.0f;
    float m_projection[16] = {};
    VRC::Vec2 m_modelScreenPosition{0.5f, 0.5f};
    vqe_plane m_lastPlane{};
    int32_t m_lastPlaneType = VQE_PLANE_TYPE_NONE;
    float m_fx = 0.0f, m_fy = 0.0f, m_cx = 0.0f, m_cy = 0.0f;
    BuildinSlamClick* m_click = nullptr;
    bool m_planeDetection = false;
};

class BuildinSlamAlgorithm : public SlamAlgorithm, public VRC::Receiver {
public:
    static constexpr unsigned int kCameraWillReleaseMessage = 769;

    BuildinSlamAlgorithm();
    ~BuildinSlamAlgorithm() override;
    const char* getClassName() const override { return "BuildinSlamAlgorithm"; }

    int init(ResourceFinder* finder) override;
    void release() override;
    int enableAlgorithm(VqeRequirement requirement) override;
    void dealMessage(AlgorithmMessage& message) override;
    AlgorithmTask* generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) override;
    int getAdditionalResources(const char* const*& list) override {
        list = nullptr;
        return 0;
    }
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    virtual bool handleHitEmptyPlaneEvent(const VQS::NtfEvent<VQS::HitEmptyPlaneEvent>* event);
    bool Update(unsigned int msgId, long first, long second, const char* text) override;

    void initSlamHandle();
    void registerMessage();
    void dealSlamTouchMessage(AlgorithmMessage& message);
    void dealSlamPanMessage(AlgorithmMessage& message);
    void dealSlamScaleMessage(AlgorithmMessage& message);
    void dealSlamRotationMessage(AlgorithmMessage& message);
    void dealSlamTouchDownMessage(AlgorithmMessage& message);
    void dealSlamTouchUpMessage(AlgorithmMessage& message);

    // Test and diagnostic access.
    void* camera() const { return m_camera.load(); }
    bool planeDetection() const { return m_planeDetection; }
    vqe_AR_effect_touch_data_st click() const { return m_click.snapshot(); }

private:
    std::atomic<void*> m_camera{nullptr};
    bool m_defaultClick = true;
    float m_touchPoint[2] = {0.0f, 0.0f};
    bool m_touched = false;
    uint8_t m_touchKind = 0;
    float m_pan[2] = {0.0f, 0.0f};
    float m_panValue = 1.0f;
    bool m_panned = false;
    float m_scale[2] = {0.0f, 1.0f};
    bool m_scaled = false;
    float m_rotation[2] = {0.0f, 1.0f};
    bool m_rotated = false;
    bool m_touchDown = false;
    bool m_touchUp = false;
    BuildinSlamClick m_click;
    bool m_planeDetection = false;
    bool m_registered = false;
    std::mutex m_lock;  // the gesture fields, written by message threads
};

}  // namespace VQE
