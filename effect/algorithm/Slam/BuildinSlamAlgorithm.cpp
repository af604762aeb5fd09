#include "effect/algorithm/Slam/BuildinSlamAlgorithm.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/SlamCameraEventHandler.h"
#include "effect/base/SlamCameraFactory.h"
#include "foundation/log/VQELog.h"
#include "plane_slam/api/TarnSlamMath.h"

namespace VQE {

namespace {

constexpr int kBitARPlane = 17;

struct TouchPayload {
    float x;
    float y;
    uint8_t pending;
    uint8_t kind;
};

}  // namespace

// ------------------------------------------------------------------- task

BuildinSlamTask::BuildinSlamTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                 VRC::CBundle& bundle, double timestamp)
    : AlgorithmTask(data, width, height, rotation, timestamp) {
    m_frameTimestamp = bundle.GetDouble("slam_timestamp");
    clean_plane(&m_lastPlane);
}

int32_t BuildinSlamTask::slamCameraState2TarnSlamTrackingState(int32_t state) {
    switch (state) {
        case -1: return -1;
        case 0: return 0;
        case 1: return 2;
        case 2: return 1;
        default: return 0;
    }
}

void BuildinSlamTask::makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width,
                                                       float height, float n, float f, float out[16]) {
    tarnSlamPerspectiveFromIntrinsics(fx, fy, cx, cy, width, height, n, f, out);
}

void BuildinSlamTask::makePerspective(float fov, float aspect, float n, float f, float out[16]) {
    if (!out) return;
    const float a = std::tan(fov / 2.0f) * n;
    const float b = a * aspect;
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = n / b;
    out[5] = n / a;
    out[10] = -(f + n) / (f - n);
    out[11] = -2.0f * f * n / (f - n);
    out[14] = -1.0f;
}

void BuildinSlamTask::setSlamHandle(void* camera) {
    m_camera = camera;
    if (auto getter = SlamCameraEventHandler::cameraIntrinsicsGetter.load()) {
        if (camera) getter(camera, &m_fx, &m_fy, &m_cx, &m_cy);
    }
    getProjection();
}

void BuildinSlamTask::getProjection() {
    if (m_fx != 0.0f && m_fy != 0.0f && m_cx != 0.0f && m_cy != 0.0f) {
        makePerspectiveByCameraIntrinsic(m_fx, m_fy, m_cx, m_cy, float(m_width), float(m_height), m_near, m_far,
                                         m_projection);
    } else {
        const float aspect = m_height != 0 ? float(m_width) / float(m_height) : 1.0f;
        makePerspective(1.57f, aspect, 0.001f, 100.0f, m_projection);
    }
}

void BuildinSlamTask::getPlanePose(vqe_plane& plane, int32_t& type, vqe_pose& pose,
                                   vqe_AR_effect_touch_data_st& touch, bool& hit) {
    hit = false;
    auto checker = SlamCameraEventHandler::planeDetectedChecker.load();
    m_planeDetected = checker ? checker(m_camera, &plane, &type, &pose, &touch, &hit) : 0;

    auto specified = SlamCameraEventHandler::specifiedPlaneGetter.load();
    if (touch.flag == 0 && is_plane_valid(&m_lastPlane) && specified) {
        if (specified(m_camera, &plane, m_lastPlane.name, &pose, &touch, &hit) == 0) {
            type = VQE_PLANE_TYPE_VALID;
            return;
        }
    }
    vqe_plane local{};
    clean_plane(&local);
    int32_t c = -1;
    if (auto hitTest = SlamCameraEventHandler::hitTestPlaneGetter.load()) {
        const int code = hitTest(m_camera, &local, &pose, touch.x, touch.y);
        c = code != 0 ? -1 : (is_plane_valid(&local) ? 1 : 0);
    }
    const int32_t d = m_lastPlaneType;
    const bool accept = (d == 1 && touch.flag != 0 && c != -1) || (d == 0 && c == 1) || (d == -1 && c != -1);
    if (!accept) {
        plane = m_lastPlane;
        type = d;
        hit = false;
        return;
    }
    plane = local;
    type = c;
    hit = true;
    auto remove = SlamCameraEventHandler::anchorRemoveAction.load();
    auto add = SlamCameraEventHandler::anchorAddOrUpdateAction.load();
    if (remove && add) {
        vqe_slam_anchor anchor{};
        anchor.pose = pose;
        std::strncpy(anchor.name, "hitTestResult", sizeof(anchor.name) - 1);
        remove(m_camera, &anchor);
        add(m_camera, &anchor);
    }
}

void BuildinSlamTask::doExecute() {
    if (!m_camera) {
        VQE_LOG(4, "BuildinSlamTask:: Error!! No Slam Handle");
        return;
    }
    auto* record = dynamic_cast<vqe_AR_effect_data_st*>(m_result);
    if (!record) {
        VQE_LOG(4, "BuildinSlamTask: Error!!! No result container !!!!!");
        return;
    }
    if (auto state = SlamCameraEventHandler::cameraStateGetter.load()) {
        m_trackingState = slamCameraState2TarnSlamTrackingState(state(m_camera));
    }
    if (auto poseGetter = SlamCameraEventHandler::cameraPoseGetter.load()) {
        vqe_pose pose{};
        poseGetter(m_camera, &pose);
        std::memcpy(m_cameraRotation, pose.rotation, sizeof(m_cameraRotation));
        std::memcpy(m_cameraTranslation, pose.translation, sizeof(m_cameraTranslation));
    }
    vqe_AR_effect_touch_data_st touch = m_click ? m_click->snapshot() : vqe_AR_effect_touch_data_st{0.5f, 0.5f, 0};
    vqe_plane plane = m_lastPlane;
    int32_t type = m_lastPlaneType;
    vqe_pose planePose{};
    bool hit = false;
    bool valid = true;
    if (m_planeDetection) {
        valid = false;
        if (touch.flag != 0) getPlanePose(plane, type, planePose, touch, hit);
    }
    record->newPlane = false;
    record->trackingState = m_trackingState;
    record->planeDetected = m_planeDetected;
    record->platformCamera = m_camera;
    record->planeHit = hit;
    record->valid = valid;
    record->planeType = type;
    std::memcpy(record->projection, m_projection, sizeof(record->projection));
    std::memcpy(record->cameraRotation, m_cameraRotation, sizeof(record->cameraRotation));
    std::memcpy(record->cameraTranslation, m_cameraTranslation, sizeof(record->cameraTranslation));
    if (type != VQE_PLANE_TYPE_VALID) return;
    record->valid = true;
    if (!hit) return;
    record->plane = plane;
    std::memcpy(record->planeRotation, planePose.rotation, sizeof(record->planeRotation));
    std::memcpy(record->planeTranslation, planePose.translation, sizeof(record->planeTranslation));
    record->newPlane = true;
    VQS::NewPlaneEvent event{};
    event.by_SLAM_2_0 = false;
    event.screenPosX = touch.x;
    event.screenPosY = touch.y;
    std::memcpy(event.R, planePose.rotation, sizeof(event.R));
    std::memcpy(event.T, planePose.translation, sizeof(event.T));
    std::memcpy(event.normal, plane.normal, sizeof(event.normal));
    event.offset = plane.offset;
    const VQS::NtfEvent<VQS::NewPlaneEvent> notification(event, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&notification);
    // A touch that arrived during this run stays armed.
    if (m_click) {
        uint8_t used = touch.flag;
        m_click->flag.compare_exchange_strong(used, 0);
    }
}

// ---------------------------------------------------------------- wrapper

BuildinSlamAlgorithm::BuildinSlamAlgorithm() {
    AlgorithmBits bits;
    bits.set(kBitARPlane);
    m_type = bits;
    // Attached for the wrapper's whole life, so a camera the host is about to
    // release is never used again.
    registerMessage();
}

BuildinSlamAlgorithm::~BuildinSlamAlgorithm() {
    if (m_registered) VRC::MessageCenter::detachMsgReceiver(kCameraWillReleaseMessage, this);
    release();
}

void BuildinSlamAlgorithm::registerMessage() {
    if (!m_registered) m_registered = VRC::MessageCenter::attachMsgReceiver(kCameraWillReleaseMessage, this);
}

bool BuildinSlamAlgorithm::Update(unsigned int msgId, long first, long, const char*) {
    if (msgId != kCameraWillReleaseMessage) return false;
    void* released = reinterpret_cast<void*>(first);
    // The host releases the camera itself: forget it without the deallocator.
    if (released) m_camera.compare_exchange_strong(released, nullptr);
    return false;
}

int BuildinSlamAlgorithm::init(ResourceFinder*) {
    clean_plane(&m_lastPlane);
    m_lastPlaneType = VQE_PLANE_TYPE_NONE;
    return 0;
}

void BuildinSlamAlgorithm::release() {
    // A queued task still asks the hooks about the camera: it finishes first,
    // or, past the deadline, the camera is released when the task ends.
    const bool taskEnded = m_inFlight->waitIdle(std::chrono::milliseconds(kTaskDeadlineMs));
    if (!taskEnded)
        VQE_LOGE("BuildinSlamAlgorithm: the queued task did not finish within %d ms; the camera is left to it",
                 kTaskDeadlineMs);
    void* camera = m_camera.exchange(nullptr);
    auto deallocator = SlamCameraFactory::cameraDeallocator.load();
    if (camera && deallocator) {
        m_inFlight->whenIdle([camera, deallocator] { deallocator(camera); });
    } else if (camera) {
        m_camera = camera;  // nothing can release it: keep it
    }
}

int BuildinSlamAlgorithm::enableAlgorithm(VqeRequirement requirement) {
    SlamAlgorithm::enableAlgorithm(requirement);
    if (m_enabled.algorithmReq.any()) initSlamHandle();
    return 0;
}

void BuildinSlamAlgorithm::initSlamHandle() {
    m_defaultClick = true;
    m_click.set(0.5f, 0.5f);
    if (!m_camera.load()) {
        if (auto creator = SlamCameraFactory::cameraCreator.load()) m_camera = creator(0, 0.5f, 0.5f);
    }
    if (auto getter = SlamCameraEventHandler::configurationGetter.load()) {
        vqe_slam_configuration configuration{};
        const int code = getter(m_camera.load(), &configuration);
        m_planeDetection = code == 0 && configuration.kind == 1 && configuration.planeDetection;
    }
}

void BuildinSlamAlgorithm::dealMessage(AlgorithmMessage& message) {
    if (m_enabled.algorithmReq.none()) {
        VQE_LOG(4, "SlamAlgorithm::dealMessage m_bEnable = false!");
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    switch (message.type) {
        case 1: dealSlamTouchMessage(message); break;
        case 2: dealSlamPanMessage(message); break;
        case 3: dealSlamScaleMessage(message); break;
        case 4: dealSlamRotationMessage(message); break;
        case 5: dealSlamTouchDownMessage(message); break;
        case 6: dealSlamTouchUpMessage(message); break;
        default: break;
    }
}

void BuildinSlamAlgorithm::dealSlamTouchMessage(AlgorithmMessage& message) {
    const auto* touch = static_cast<const TouchPayload*>(message.bundle.GetHandle("slam_touch"));
    if (!touch) return;
    // The platform tracker is clicked only through hit-empty-plane events.
    m_touchPoint[0] = touch->x;
    m_touchPoint[1] = touch->y;
    m_touchKind = touch->kind;
    m_touched = true;
}

void BuildinSlamAlgorithm::dealSlamPanMessage(AlgorithmMessage& message) {
    const auto* pan = static_cast<const float*>(message.bundle.GetHandle("slam_pan"));
    if (!pan) return;
    m_pan[0] = pan[0];
    m_pan[1] = pan[1];
    m_panValue = pan[2];
    m_panned = true;
}

void BuildinSlamAlgorithm::dealSlamScaleMessage(AlgorithmMessage& message) {
    const auto* scale = static_cast<const float*>(message.bundle.GetHandle("slam_scale"));
    if (!scale) return;
    m_scale[0] = scale[0];
    m_scale[1] = scale[1];
    m_scaled = true;
}

void BuildinSlamAlgorithm::dealSlamRotationMessage(AlgorithmMessage& message) {
    const auto* rotation = static_cast<const float*>(message.bundle.GetHandle("slam_rotation"));
    if (!rotation) return;
    m_rotation[0] = rotation[0];
    m_rotation[1] = rotation[1];
    m_rotated = true;
}

void BuildinSlamAlgorithm::dealSlamTouchDownMessage(AlgorithmMessage&) { m_touchDown = true; }

void BuildinSlamAlgorithm::dealSlamTouchUpMessage(AlgorithmMessage&) { m_touchUp = true; }

void BuildinSlamAlgorithm::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    SlamAlgorithm::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&BuildinSlamAlgorithm::handleHitEmptyPlaneEvent);
}

bool BuildinSlamAlgorithm::handleHitEmptyPlaneEvent(const VQS::NtfEvent<VQS::HitEmptyPlaneEvent>* event) {
    if (!event) return false;
    m_click.set(event->m_data.m_x, event->m_data.m_y);
    return true;
}

AlgorithmTask* BuildinSlamAlgorithm::generateTask(const uint8_t* data, int32_t, int32_t, int32_t rotation,
                                                  VRC::CBundle& bundle, double timestamp, float, float) {
    if (m_enabled.algorithmReq.none()) {
        VQE_LOG(4, "BuildinSlamAlgorithm:Error : m_bEnable is NULL,  Slam init error: please check support phone");
        return nullptr;
    }
    if (m_displayWidth == 0 || m_displayHeight == 0) {
        VQE_LOG(4, "BuildinSlamAlgorithm:Error : display size is zero!");
        return nullptr;
    }
    void* camera = m_camera.load();
    if (!camera) {
        VQE_LOG(4, "BuildinSlamAlgorithm:Error : m_slam is NULL, Slam init error: please check support phone");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (auto* record = dynamic_cast<vqe_AR_effect_data_st*>(getResult(-1))) {
        m_planeDetected = record->planeDetected != 0;
        record->touchDown = m_touchDown;
        record->touchUp = m_touchUp;
        record->touchPoint[0] = m_touchPoint[0];
        record->touchPoint[1] = m_touchPoint[1];
        record->touched = m_touched;
        record->touchKind = m_touchKind;
        std::memcpy(record->pan, m_pan, sizeof(record->pan));
        record->panValue = m_panValue;
        record->panned = m_panned;
        std::memcpy(record->rotation, m_rotation, sizeof(record->rotation));
        record->rotated = m_rotated;
        std::memcpy(record->scale, m_scale, sizeof(record->scale));
        record->scaled = m_scaled;
        record->defaultClick = m_defaultClick;
    }
    // The task works at the display size: its projection is for the screen.
    auto* task = new BuildinSlamTask(data, int32_t(m_displayWidth), int32_t(m_displayHeight), rotation, bundle,
                                     timestamp);
    task->setSlamHandle(camera);
    task->setLastPlane(m_lastPlane, m_lastPlaneType);
    task->setModelScreenPosition(m_modelScreenPosition);
    task->setClick(&m_click);
    task->setPlaneDetection(m_planeDetection);
    m_touched = false;
    m_panned = false;
    m_scaled = false;
    m_rotated = false;
    m_touchDown = false;
    m_touchUp = false;
    m_defaultClick = false;
    return task;
}

}  // namespace VQE
