#include "effect/algorithm/Slam/TarnSlamAlgorithm.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "plane_slam/api/TarnSlamVersion.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/file/FileResource.h"
#include "plane_slam/api/TarnSlamMath.h"

namespace VQE {

namespace {

const char* const kModelName = "slammodel/zvslammodel_v5.0.model";
const char* const kAdditionalResources[] = {kModelName};

constexpr int kBitAR = 3;
constexpr int kBitARPlane = 17;

bool isExactly(const AlgorithmBits& type, int bit) { return type.count() == 1 && type.test(size_t(bit)); }

// Returns what the tracker lent for one run, on every path out of it.
struct RunLoan {
    TarnSLAM_Plane plane{};
    TarnSLAM_Points points{};
    ~RunLoan() {
        releasePlane(&plane);
        releasePoints(&points);
    }
};

// A package path with its file:// prefix taken off, or "" when it climbs out
// of its folder.
std::string confinedPath(const std::string& path) {
    std::string file = path.compare(0, 7, "file://") == 0 ? path.substr(7) : path;
    const std::string normal = VQEBasic::PackagePath::normalize(file);
    if (normal.empty() || normal.compare(0, 2, "..") == 0 || normal.find("/../") != std::string::npos ||
        (normal.size() >= 3 && normal.compare(normal.size() - 3, 3, "/..") == 0)) {
        return std::string();
    }
    return normal;
}

struct TouchPayload {
    float x;
    float y;
    uint8_t pending;
    uint8_t kind;
};

}  // namespace

// ------------------------------------------------------------------- task

TarnSlamTask::TarnSlamTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, VRC::CBundle& bundle,
                           double timestamp)
    : AlgorithmTask(data, width, height, rotation, timestamp) {
    m_frameTimestamp = bundle.GetDouble("slam_timestamp");
    m_lastPose.status = -1;
    clean_plane(&m_lastPlane);
}

void TarnSlamTask::setSlamHandle(void* tracker, int32_t displayWidth, int32_t displayHeight) {
    m_tracker = tracker;
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
    if (getIntrinsic(tracker, displayWidth, displayHeight, &m_intrinsic)) {
        m_fx = m_intrinsic.fx;
        m_fy = m_intrinsic.fy;
        m_cx = m_intrinsic.cx;
        m_cy = m_intrinsic.cy;
    }
}

bool TarnSlamTask::checkSlamData(const TarnSLAM_Pose& pose) {
    return tarnSlamPoseUsable(pose);
}

void TarnSlamTask::makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width, float height,
                                                    float n, float f, float out[16]) {
    tarnSlamPerspectiveFromIntrinsics(fx, fy, cx, cy, width, height, n, f, out);
}

void TarnSlamTask::doExecute() {
    if (!m_tracker) {
        VQE_LOG(4, "TarnSlamTask:: Error!! No Slam Handle");
        return;
    }
    auto* record = dynamic_cast<vqe_AR_effect_data_st*>(m_result);
    if (!record) {
        VQE_LOG(4, "TarnSlamTask: Error!!! No result container !!!!!");
        return;
    }
    const int32_t stride = m_width * m_channels;
    const TarnSLAM_ClickFlag click = m_click ? m_click->snapshot() : TarnSLAM_ClickFlag{0, 0.5f, 0.5f};
    const TarnSLAM_Pose pose =
        runTarnSLAM(m_tracker, m_data, m_width, m_height, m_channels, stride, click, m_frameTimestamp);
    m_lastPose = pose;
    RunLoan loan;
    loan.plane = getPlane(m_tracker, pose, 1);
    loan.points = getFeaturePoints(m_tracker, m_withDepth);
    const TarnSLAM_Circle circle = getCircle(m_tracker);
    const int32_t reason = getTrackingStateReason(m_tracker);

    TarnSLAM_Pose planePose{};
    planePose.status = -1;
    if (m_lastPlaneType == VQE_PLANE_TYPE_NONE && (m_version == 5 || m_version == 6)) {
        planePose = getPlanePoseOnOrigin(m_tracker, pose, 1, loan.plane);
    } else if (click.flag != 0) {
        planePose = getPlanePose(m_tracker, pose, 1, click);
    }

    record->valid = false;
    record->newPlane = false;
    record->trackingState = pose.status;
    record->planeDetected = pose.plane_detected;
    record->withDepth = m_withDepth;
    const int32_t count = loan.points.points ? std::max(loan.points.count, 0) : 0;
    record->featurePointCount = count;
    record->featurePoints.assign(loan.points.points, loan.points.points + size_t(count) * 2);
    record->trackingStateReason = reason;
    record->circleFound = circle.found;
    record->circleId = circle.id;
    std::memcpy(record->circlePosition, circle.position, sizeof(record->circlePosition));
    std::memcpy(record->circleNormal, circle.normal, sizeof(record->circleNormal));
    record->circleRadius = circle.radius;
    if (m_withDepth) {
        if (loan.points.depths) {
            record->featureDepths.assign(loan.points.depths, loan.points.depths + count);
        } else {
            record->featureDepths.assign(size_t(count), 0.0f);
        }
    }

    if (!checkSlamData(pose)) {
        VQE_LOG(4, "TarnSlamTask::checkSlamData: track %f, %f, %f error", pose.T[0], pose.T[1], pose.T[2]);
        return;
    }
    record->valid = true;
    m_lastLight = getLightEstimation(m_tracker, m_data, m_width, m_height, m_channels, stride);
    if (m_lastLight.valid) std::memcpy(record->lightEstimate, m_lastLight.color, sizeof(record->lightEstimate));
    makePerspectiveByCameraIntrinsic(m_fx, m_fy, m_cx, m_cy, float(m_displayWidth), float(m_displayHeight), m_near,
                                     m_far, record->projection);
    std::memcpy(record->cameraRotation, pose.R, sizeof(record->cameraRotation));
    std::memcpy(record->cameraTranslation, pose.T, sizeof(record->cameraTranslation));
    record->touchPoint[0] = m_echo.touchPoint[0];
    record->touchPoint[1] = m_echo.touchPoint[1];
    record->touched = m_echo.touched;
    record->touchKind = m_echo.touchKind;
    std::memcpy(record->pan, m_echo.pan, sizeof(record->pan));
    record->panValue = m_echo.panValue;
    record->panned = m_echo.panned;
    std::memcpy(record->scale, m_echo.scale, sizeof(record->scale));
    record->scaled = m_echo.scaled;
    std::memcpy(record->rotation, m_echo.rotation, sizeof(record->rotation));
    record->rotated = m_echo.rotated;
    record->platformCamera = nullptr;

    if (click.flag != 0) {
        record->planeType = VQE_PLANE_TYPE_VALID;
        std::memcpy(record->plane.normal, loan.plane.normal, sizeof(record->plane.normal));
        record->plane.offset = loan.plane.offset;
        std::memcpy(record->plane.center, loan.plane.center, sizeof(record->plane.center));
        std::memcpy(record->planeRotation, planePose.R, sizeof(record->planeRotation));
        std::memcpy(record->planeTranslation, planePose.T, sizeof(record->planeTranslation));
        record->newPlane = true;
        VQS::NewPlaneEvent plane{};
        plane.by_SLAM_2_0 = false;
        plane.screenPosX = click.x;
        plane.screenPosY = click.y;
        std::memcpy(plane.R, planePose.R, sizeof(plane.R));
        std::memcpy(plane.T, planePose.T, sizeof(plane.T));
        std::memcpy(plane.normal, loan.plane.normal, sizeof(plane.normal));
        plane.offset = loan.plane.offset;
        const VQS::NtfEvent<VQS::NewPlaneEvent> event(plane, VQS::EVENT_QUEUE_LAYER_3);
        outsideNtfEvent(&event);
    }
    // The click is consumed by the first run with a usable pose; a click that
    // arrived during this run stays armed for the next one.
    if (m_click && click.flag == 1) {
        int32_t expected = 1;
        m_click->flag.compare_exchange_strong(expected, 0);
    }
}

// ---------------------------------------------------------------- wrapper

TarnSlamAlgorithm::SensorAvailabilityConfig& TarnSlamAlgorithm::SensorAvailabilityConfig::instance() {
    static SensorAvailabilityConfig config;
    return config;
}

void TarnSlamAlgorithm::SensorAvailabilityConfig::initIfNeed(const VRC::CBundle* bundle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_initialised || !bundle) return;
    m_accelerometer = bundle->GetBool("slam_init_has_acc");
    m_gyroscope = bundle->GetBool("slam_init_has_gyr");
    m_gravity = bundle->GetBool("slam_init_has_gravity");
    m_orientation = bundle->GetBool("slam_init_has_ori");
    m_initialised = true;
}

void TarnSlamAlgorithm::SensorAvailabilityConfig::resetForTesting() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accelerometer = m_gyroscope = m_gravity = m_orientation = m_initialised = false;
}

TarnSlamAlgorithm::TarnSlamAlgorithm(int typeBits) {
    AlgorithmBits bits(static_cast<unsigned long long>(static_cast<uint32_t>(typeBits)));
    m_type = bits;
    initCameraInfo(&m_cameraInfo);
}

TarnSlamAlgorithm::~TarnSlamAlgorithm() { releaseLocked(); }

int TarnSlamAlgorithm::init(ResourceFinder* finder) {
    SlamAlgorithm::init(finder);
    initSlamData();
    return 0;
}

void TarnSlamAlgorithm::initSlamData() {
    m_click.set(0.5f, 0.5f);
    m_deviceName = VRC::CDeviceInfo::getDeviceName();
    clean_plane(&m_lastPlane);
    m_lastPlaneType = VQE_PLANE_TYPE_NONE;
}

void TarnSlamAlgorithm::resetConfig() {
    m_configPath.clear();
    if (isExactly(m_type, kBitAR)) {
        m_version = TARN_SLAM_VERSION_REGION;
    } else if (isExactly(m_type, kBitARPlane)) {
        m_version = TARN_SLAM_VERSION_VISUAL_ODOMETRY;
    } else {
        m_version = TARN_SLAM_VERSION_GENERAL_PLANE;
    }
    m_lastPlaneType = VQE_PLANE_TYPE_NONE;
}

void TarnSlamAlgorithm::setSlamVersion(TarnSLAM_Version version) {
    m_version = version;
    m_lastPlaneType = VQE_PLANE_TYPE_NONE;
}

// The algorithm system releases a wrapper from the frame thread while
// message threads may hold the tracker: release takes the lock.
void TarnSlamAlgorithm::release() { releaseLocked(); }

void TarnSlamAlgorithm::releaseTracker() {
    resetConfig();
    destroyTarnSLAM(m_slam);
    m_slam = nullptr;
}

bool TarnSlamAlgorithm::waitForTaskInFlight() const {
    if (m_inFlight->waitIdle(std::chrono::milliseconds(kTaskDeadlineMs))) return true;
    VQE_LOGE("TarnSlamAlgorithm: the queued task did not finish within %d ms; the tracker is left to it",
             kTaskDeadlineMs);
    return false;
}

void TarnSlamAlgorithm::releaseAfterTask(bool taskEnded) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (taskEnded) {
        releaseTracker();
        return;
    }
    // The task still runs the tracker: it is destroyed when the task ends.
    resetConfig();
    if (void* slam = m_slam) m_inFlight->whenIdle([slam] { destroyTarnSLAM(slam); });
    m_slam = nullptr;
}

void TarnSlamAlgorithm::releaseLocked() {
    // A queued task still runs the tracker: it finishes first.  Waiting
    // before the lock keeps message threads served meanwhile.
    releaseAfterTask(waitForTaskInFlight());
}

int TarnSlamAlgorithm::enableAlgorithm(VqeRequirement requirement) {
    // The base clears both records: no task may still be filling one.  A task
    // past its deadline keeps them (and the tracker); only the bits change.
    const bool taskEnded = waitForTaskInFlight();
    int code = 0;
    {
        // Message threads read the enabled bits under the lock.
        std::lock_guard<std::mutex> lock(m_lock);
        code = taskEnded ? SlamAlgorithm::enableAlgorithm(requirement) : AlgorithmBase::enableAlgorithm(requirement);
    }
    releaseAfterTask(taskEnded);
    return code;
}

bool TarnSlamAlgorithm::checkFrameDeviceOrientChanged(VRC::CBundle& bundle) {
    const int32_t orientation = bundle.GetInt("frame_device_orientation");
    if (orientation == m_frameDeviceOrientation) return false;
    releaseLocked();
    m_frameDeviceOrientation = orientation;
    return true;
}

void TarnSlamAlgorithm::initSlamHandle() {
    std::lock_guard<std::mutex> lock(m_lock);
    releaseTracker();
    if (m_creationFailed) return;
    m_click.set(0.5f, 0.5f);
    if (m_initBundle) {
        m_activeInitBundle = *m_initBundle;
    } else if (auto* system = dynamic_cast<AlgorithmSystem*>(m_algorithmSystem)) {
        m_activeInitBundle = system->getInitBundle();
    } else {
        m_activeInitBundle = VRC::CBundle();
    }
    if (m_activeInitBundle.GetBundle("slam_init_bundle_android")) {
        initTarnSlamAndroid();
    } else {
        initTarnSlamIOS();
    }
}

void TarnSlamAlgorithm::keepTrackerOrFail(bool tried, int32_t code, ModelLoadEventInfo& event) {
    if (tried) {
        if (code == 0 && m_slam) {
            setTarnSLAMInputCheck(m_slam, 0);
            return;
        }
        event.setError(code != 0 ? code : -1);
    }
    destroyTarnSLAM(m_slam);
    m_slam = nullptr;
    VQE_LOG(6, "TarnSlamAlgorithm: slam created failed");
    m_creationFailed = true;
}

void TarnSlamAlgorithm::initTarnSlamIOS() {
    if (m_slam) return;
    initCameraInfo(&m_cameraInfo);
    m_cameraInfo.color = 2;
    m_cameraInfo.orientation = m_frameDeviceOrientation;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    long long size = 0;
    std::unique_ptr<unsigned char[]> bytes = readModelFile(m_finder, kModelName, *event, size, true);
    const std::string path = event->modelInfo() ? event->modelInfo()->path() : std::string();
    VQE_LOG(8,
            "TarnSlamAlgorithm: deviceConfig State: deviceName: %s, phoneParam: %s,  m_cameraInfo.color : %d, "
            "m_cameraInfo.is_front : %d, m_cameraInfo.orientation : %d,  m_cameraInfo.fov : %f",
            m_deviceName.c_str(), path.c_str(), m_cameraInfo.color, m_cameraInfo.is_front, m_cameraInfo.orientation,
            m_cameraInfo.fov);
    // Zero intrinsics: the library uses its own parameters for the device.
    m_cameraInfo.fx = m_cameraInfo.fy = m_cameraInfo.cx = m_cameraInfo.cy = 0.0f;
    int32_t code = kTarnSlamNoTracker;
    const bool tried = bytes != nullptr;
    if (bytes) {
        code = initTarnSLAMFromBuffer(m_deviceName.c_str(), reinterpret_cast<const char*>(bytes.get()),
                                      static_cast<int32_t>(size), &m_cameraInfo, m_version, &m_slam);
        bytes.reset();
    }
    keepTrackerOrFail(tried, code, *event);
}

void TarnSlamAlgorithm::initTarnSlamAndroid() {
    if (m_slam) return;
    const VRC::CBundle* android = m_activeInitBundle.GetBundle("slam_init_bundle_android");
    if (!android) {
        VQE_LOG(6, "TarnSlamAlgorithm: deviceConfig State: _SLAM_KEY_INIT_BUNDLE_ANDROID_ data is null");
        m_creationFailed = true;
        return;
    }
    SensorAvailabilityConfig& sensors = SensorAvailabilityConfig::instance();
    sensors.initIfNeed(android);
    initCameraInfo(&m_cameraInfo);
    m_cameraInfo.color = 2;
    m_cameraInfo.orientation = m_frameDeviceOrientation;
    if (m_intrinsic.m_fovx > 0.0f) m_cameraInfo.fov = m_intrinsic.m_fovx;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    long long size = 0;
    std::unique_ptr<unsigned char[]> bytes = readModelFile(m_finder, kModelName, *event, size, true);
    const std::string path = event->modelInfo() ? event->modelInfo()->path() : std::string();
    VQE_LOG(8,
            "TarnSlamAlgorithm: deviceConfig State: deviceName: %s, phoneParam: %s,  m_cameraInfo.color : %d, "
            "m_cameraInfo.is_front : %d, m_cameraInfo.orientation : %d, imuInfo->has_accelerometer : %d, "
            "imuInfo->has_gravity : %d, imuInfo->has_gyroscope : %d, imuInfo->has_orientation : %d ",
            m_deviceName.c_str(), path.c_str(), m_cameraInfo.color, m_cameraInfo.is_front, m_cameraInfo.orientation,
            sensors.hasAccelerometer(), sensors.hasGravity(), sensors.hasGyroscope(), sensors.hasOrientation());
    TarnSLAM_SensorInfo info{};
    info.words[0] = (sensors.hasAccelerometer() ? 1u : 0u) | (sensors.hasGyroscope() ? 2u : 0u) |
                    (sensors.hasGravity() ? 4u : 0u) | (sensors.hasOrientation() ? 8u : 0u);
    int32_t code = kTarnSlamNoTracker;
    const bool tried = bytes != nullptr;
    if (bytes) {
        code = initTarnSLAMFullFromBuffer(m_deviceName.c_str(), reinterpret_cast<const char*>(bytes.get()),
                                          static_cast<int32_t>(size), &m_cameraInfo, info, m_version, &m_slam);
        bytes.reset();
    }
    keepTrackerOrFail(tried, code, *event);
}

int32_t TarnSlamAlgorithm::versionFromString(const std::string& text) {
    TarnSLAM_Version version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    tarnSlamVersionOfText(text, version);
    return version;
}

int32_t TarnSlamAlgorithm::parseSlamVersionWithConfigFile(cJSON* json) {
    int32_t version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    const cJSON* text = cJSON_GetObjectItemCaseSensitive(json, "slamVersion");
    if (cJSON_IsString(text) && text->valuestring) version = versionFromString(text->valuestring);
    const cJSON* depth = cJSON_GetObjectItemCaseSensitive(json, "withDepth");
    if (cJSON_IsBool(depth)) m_withDepth = cJSON_IsTrue(depth);
    const cJSON* touch = cJSON_GetObjectItemCaseSensitive(json, "disableTouchEvent");
    if (cJSON_IsBool(touch)) m_touchDisabled = cJSON_IsTrue(touch);
    return version;
}

int32_t TarnSlamAlgorithm::parseSlamVersionWithExtraFile(cJSON* json) {
    const cJSON* world = cJSON_GetObjectItemCaseSensitive(json, "worldTracking");
    const cJSON* detection = cJSON_IsObject(world) ? cJSON_GetObjectItemCaseSensitive(world, "planeDetection") : nullptr;
    if (!cJSON_IsArray(detection)) return TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    int bits = 0;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, detection) {
        if (cJSON_IsNumber(item)) bits |= item->valueint;
    }
    if (bits == 2) return TARN_SLAM_VERSION_VERTICAL_PLANE;
    if (bits == 3) return TARN_SLAM_VERSION_GENERAL_PLANE;
    return TARN_SLAM_VERSION_HORIZONTAL_PLANE;
}

bool TarnSlamAlgorithm::updateConfigIfNeed(VRC::CBundle& bundle) {
    const int32_t before = m_version;
    const int32_t forced = bundle.GetInt("slm_set_version");
    if (forced != 0) {
        m_version = forced;
        m_lastPlaneType = VQE_PLANE_TYPE_NONE;
        return m_version != before;
    }
    const VRC::CBundle* paths = bundle.GetBundle("algorithm_param_config_path");
    const char* key = isExactly(m_type, kBitAR) ? "AR" : isExactly(m_type, kBitARPlane) ? "AR_Plane" : nullptr;
    const std::string* path = paths && key ? paths->GetString(key) : nullptr;
    if (!path) {
        resetConfig();
        return m_version != before;
    }
    if (*path == m_configPath) return false;
    m_configPath = *path;
    const std::string file = confinedPath(*path);
    if (file.empty()) {
        VQE_LOG(6, "TarnSlamAlgorithm: parameter file refused: %s", path->c_str());
        return false;
    }
    FileResource resource("file://" + file);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content(resource.readData(size));
    if (!content || size <= 0) return false;
    cJSON* json = cJSON_ParseWithLength(reinterpret_cast<const char*>(content.get()), static_cast<size_t>(size));
    if (!json) return false;
    m_version = path->find("extra.json") != std::string::npos ? parseSlamVersionWithExtraFile(json)
                                                              : parseSlamVersionWithConfigFile(json);
    cJSON_Delete(json);
    m_lastPlaneType = VQE_PLANE_TYPE_NONE;
    return m_version != before;
}

AlgorithmTask* TarnSlamAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                               VRC::CBundle& bundle, double timestamp, float, float) {
    if (m_enabled.algorithmReq.none()) {
        VQE_LOG(4, "TarnSlamAlgorithm : m_bEnable is NULL");
        return nullptr;
    }
    checkFrameDeviceOrientChanged(bundle);
    if (!m_slam) initSlamHandle();
    if (!m_slam) {
        VQE_LOG(6,
                "TarnSlamAlgorithm:Error : m_slam is NULL, Slam init error: please check support phone timestamp = "
                "%f",
                timestamp);
        return nullptr;
    }
    if (updateConfigIfNeed(bundle)) {
        setTarnSLAMVersion(m_slam, m_version);
        resetState();
    }
    if (m_displayWidth == 0 || m_displayHeight == 0) {
        VQE_LOG(4, "TarnSlamAlgorithm:Error : display size is zero!");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (auto* record = dynamic_cast<vqe_AR_effect_data_st*>(getResult(-1))) {
        m_planeDetected = record->planeDetected != 0;
        record->touchDown = m_touchDown;
        record->touchUp = m_touchUp;
        const TarnSLAM_ClickFlag click = m_click.snapshot();
        record->defaultClick = click.flag != 0 && click.x == 0.5f && click.y == 0.5f;
        record->tracker = m_slam;
    }
    auto* task = new TarnSlamTask(data, width, height, rotation, bundle, timestamp);
    task->setSlamHandle(m_slam, int32_t(m_displayWidth), int32_t(m_displayHeight));
    task->setChannel(1);
    task->setLocationFlag(&m_click);
    task->setGestures(m_echo);
    task->setLastPlane(m_lastPlane, m_lastPlaneType);
    task->setVersion(m_version);
    task->setWithDepth(m_withDepth);
    m_echo.touched = false;
    m_echo.touchKind = 0;
    m_echo.panned = false;
    m_echo.scaled = false;
    m_echo.rotated = false;
    m_touchDown = false;
    m_touchUp = false;
    return task;
}

int TarnSlamAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kAdditionalResources;
    return 1;
}

void TarnSlamAlgorithm::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    SlamAlgorithm::InitEventSystem(eventSystem);
    if (eventSystem) addConsumerFunc(&TarnSlamAlgorithm::handleHitEmptyPlaneEvent);
}

bool TarnSlamAlgorithm::handleHitEmptyPlaneEvent(const VQS::NtfEvent<VQS::HitEmptyPlaneEvent>* event) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_touchDisabled || !event) return false;
    m_click.set(event->m_data.m_x, event->m_data.m_y);
    return true;
}

SlamGestureEcho TarnSlamAlgorithm::gestures() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_echo;
}

void TarnSlamAlgorithm::dealMessage(AlgorithmMessage& message) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_enabled.algorithmReq.none()) return;
    switch (message.type) {
        case 0: dealSlamIMUMessage(message); break;
        case 1: dealSlamTouchMessage(message); break;
        case 2: dealSlamPanMessage(message); break;
        case 3: dealSlamScaleMessage(message); break;
        case 4: dealSlamRotationMessage(message); break;
        case 5: dealSlamTouchDownMessage(message); break;
        case 6: dealSlamTouchUpMessage(message); break;
        case 7:
        case 8:
        case 9:
        case 10: dealSlamIMUMessageAndroid(message); break;
        default: break;
    }
}

void TarnSlamAlgorithm::dealSlamIMUMessage(AlgorithmMessage& message) {
    const auto* sample = static_cast<const double*>(message.bundle.GetHandle("slam_key_imu"));
    if (!sample || !m_slam) return;
    TarnSLAM_ImuData data{};
    std::memcpy(data.acc, sample, sizeof(data.acc));
    std::memcpy(data.gyr, sample + 3, sizeof(data.gyr));
    // The combined sample carries no gravity.
    std::memcpy(data.rot, sample + 6, sizeof(data.rot));
    data.timestamp = sample[15] + m_intrinsic.m_camImuTimestampDelta;
    ingestImu(m_slam, data);
}

void TarnSlamAlgorithm::dealSlamTouchMessage(AlgorithmMessage& message) {
    if (m_touchDisabled) return;
    const auto* touch = static_cast<const TouchPayload*>(message.bundle.GetHandle("slam_touch"));
    if (!touch) return;
    m_echo.touchPoint[0] = touch->x;
    m_echo.touchPoint[1] = touch->y;
    m_echo.touched = true;
    m_echo.touchKind = touch->kind;
    if (touch->kind == 0) m_click.set(touch->x, touch->y);
}

void TarnSlamAlgorithm::dealSlamPanMessage(AlgorithmMessage& message) {
    const auto* pan = static_cast<const float*>(message.bundle.GetHandle("slam_pan"));
    if (!pan) return;
    m_echo.pan[0] = pan[0];
    m_echo.pan[1] = pan[1];
    m_echo.panValue = pan[2];
    m_echo.panned = true;
}

void TarnSlamAlgorithm::dealSlamScaleMessage(AlgorithmMessage& message) {
    const auto* scale = static_cast<const float*>(message.bundle.GetHandle("slam_scale"));
    if (!scale) return;
    m_echo.scale[0] = scale[0];
    m_echo.scale[1] = scale[1];
    m_echo.scaled = true;
}

void TarnSlamAlgorithm::dealSlamRotationMessage(AlgorithmMessage& message) {
    const auto* rotation = static_cast<const float*>(message.bundle.GetHandle("slam_rotation"));
    if (!rotation) return;
    m_echo.rotation[0] = rotation[0];
    m_echo.rotation[1] = rotation[1];
    m_echo.rotated = true;
}

void TarnSlamAlgorithm::dealSlamTouchDownMessage(AlgorithmMessage&) { m_touchDown = true; }

void TarnSlamAlgorithm::dealSlamTouchUpMessage(AlgorithmMessage&) { m_touchUp = true; }

void TarnSlamAlgorithm::dealSlamIMUMessageAndroid(AlgorithmMessage& message) {
    if (!m_slam) return;
    const double delta = m_intrinsic.m_camImuTimestampDelta;
    if (message.type == 10) {
        const auto* sample = static_cast<const double*>(message.bundle.GetHandle("slam_imu_wrb"));
        if (sample) ingestOri(m_slam, sample, sample[9] + delta);
        return;
    }
    static const char* const kHandles[] = {"slam_imu_acc", "slam_imu_gyr", "slam_imu_gra"};
    const auto* sample = static_cast<const double*>(message.bundle.GetHandle(kHandles[message.type - 7]));
    if (!sample) return;
    const double time = sample[3] + delta;
    if (message.type == 7) ingestAcc(m_slam, sample[0], sample[1], sample[2], time);
    if (message.type == 8) ingestGyr(m_slam, sample[0], sample[1], sample[2], time);
    if (message.type == 9) ingestGra(m_slam, sample[0], sample[1], sample[2], time);
}

}  // namespace VQE
