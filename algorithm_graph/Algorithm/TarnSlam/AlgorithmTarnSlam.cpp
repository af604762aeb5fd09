#include "algorithm_graph/Algorithm/TarnSlam/AlgorithmTarnSlam.h"

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Base/AlgorithmUtil.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "plane_slam/api/TarnSlamMath.h"

namespace Zask {

namespace {

const char* const kModelName = "slammodel/zvslammodel_v5.0.model";

// Returns what the tracker lent for one frame, on every path out of it.
struct FrameLoan {
    TarnSLAM_Plane plane{};
    TarnSLAM_Points points{};
    ~FrameLoan() {
        releasePlane(&plane);
        releasePoints(&points);
    }
};

std::mutex& versionTableLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, int32_t>& versionTable() {
    static std::map<std::string, int32_t> table = {{"0.0", 0}, {"1.1.0", 2}, {"1.1", 3}, {"1.8", 4},
                                                   {"1.2", 5}, {"1.3", 6},   {"0.3", 7}, {"2.1", 8}};
    return table;
}

int32_t trackableState(int32_t trackStatus) {
    if (trackStatus == 0) return 1;
    if (trackStatus == 1) return 2;
    return 0;
}

// The payload of a motion message as `count` doubles; null (nothing read)
// when it holds fewer.
const double* messageDoubles(const AlgorithmMessage& message, size_t count) {
    if (message.data && message.dataSize >= count * sizeof(double)) return static_cast<const double*>(message.data);
    if (!message.data && message.doubles.size() >= count) return message.doubles.data();
    return nullptr;
}

LustrinEngine::Matrix4x4f rowMajor(const float values[16]) {
    LustrinEngine::Matrix4x4f matrix;
    AlgorithmUtil::getMatrix(matrix, values);
    return matrix;
}

}  // namespace

void zask_plane::clean_plane() {
    normal[0] = 0.0f;
    normal[1] = 1.0f;
    normal[2] = 0.0f;
    offset = 0.0f;
    center[0] = center[1] = center[2] = 0.0f;
    std::memset(identifier, 0, sizeof(identifier));
}

AlgorithmTarnSlam::AlgorithmTarnSlam(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = SLAM_TARN;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[1] = RESULT_MATTING;
    m_outputTypes[0] = RESULT_SLAM;
    initCameraInfo(&m_cameraInfo);
    m_plane.clean_plane();
}

AlgorithmTarnSlam::~AlgorithmTarnSlam() { _doDestroy(); }

int32_t AlgorithmTarnSlam::versionCode(const std::string& text) {
    std::lock_guard<std::mutex> lock(versionTableLock());
    // An unknown string is entered with code 0, so it selects code 0 from then on.
    auto& table = versionTable();
    auto found = table.find(text);
    if (found != table.end()) return found->second;
    return table.emplace(text, 0).first->second;
}

bool AlgorithmTarnSlam::checkSlamData(const TarnSLAM_Pose& pose) {
    return tarnSlamPoseUsable(pose);
}

void AlgorithmTarnSlam::makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width,
                                                         float height, float nearPlane, float farPlane, float* out) {
    tarnSlamPerspectiveFromIntrinsics(fx, fy, cx, cy, width, height, nearPlane, farPlane, out);
}

void AlgorithmTarnSlam::convertHomogeneous(float out[16], const float r[9], const float t[3]) {
    const float rows[16] = {r[0], r[1], r[2], t[0], r[3], r[4], r[5], t[1],
                            r[6], r[7], r[8], t[2], 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(out, rows, sizeof(rows));
}

uint32_t AlgorithmTarnSlam::_doPreConfig(const ZaskAlgorithmConfig&) {
    m_version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    m_channels = 1;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTarnSlam::_doInit() {
    std::lock_guard<std::mutex> lock(m_lock);
    _obtainIOSHandle();
    m_clickFlag = 1;
    m_clickX = 0.5f;
    m_clickY = 0.5f;
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmTarnSlam::_doLoadModel(ZaskAlgorithmModel& model) {
    const TarnSLAM_CameraInfo camera = m_cameraInfo;
    return initTarnSLAMFromBuffer(m_deviceName.c_str(), model.data, static_cast<int32_t>(model.size), &camera,
                                  m_version, &m_tracker);
}

void AlgorithmTarnSlam::_obtainIOSHandle() {
    if (m_tracker) return;
    initCameraInfo(&m_cameraInfo);
    ZaskDeviceInfo device;
    getOrCreateDeviceInfo(nullptr, &device);
    m_cameraInfo.fx = static_cast<float>(device.deviceMotion[0]);
    m_cameraInfo.fy = static_cast<float>(device.deviceMotion[1]);
    m_cameraInfo.cx = static_cast<float>(device.deviceMotion[2]);
    m_cameraInfo.cy = static_cast<float>(device.deviceMotion[3]);
    LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
            "AlgorithmTarnSlam: intrinsic found [fx, fy, cx, cy] = [%f, %f, %f, %f]", m_cameraInfo.fx,
            m_cameraInfo.fy, m_cameraInfo.cx, m_cameraInfo.cy);
    m_motionTimeOffset = device.deviceMotion[4];
    m_cameraInfo.color = 2;
    m_cameraInfo.is_front = 0;
    m_cameraInfo.orientation = m_frameOrientation;
    m_cameraInfo.fov = static_cast<float>(device.cameraInfo[0]);
    if (m_application) m_deviceName = m_application->getDeviceName();

    ZaskAlgorithmModel model = makeModelRecord(kModelName);
    const int32_t code = loadAlgorithmModel(model);
    m_plane.clean_plane();
    if (code != 0 || !m_tracker) {
        if (m_tracker) destroyTarnSLAM(m_tracker);
        m_tracker = nullptr;
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmTarnSlam(%s) init model fail:%d",
                "zvslammodel_v5.0.model", code);
        return;
    }
    setTarnSLAMInputCheck(m_tracker, 0);
    getIntrinsic(m_tracker, m_displayWidth, m_displayHeight, &m_libraryIntrinsic);
    m_fx = m_libraryIntrinsic.fx;
    m_fy = m_libraryIntrinsic.fy;
    m_cx = m_libraryIntrinsic.cx;
    m_cy = m_libraryIntrinsic.cy;
}

void AlgorithmTarnSlam::resetState() {
    m_plane.clean_plane();
    m_planeState = -1;
}

void AlgorithmTarnSlam::_checkHandle() {
    if (!m_tracker) {
        std::lock_guard<std::mutex> lock(m_lock);
        _obtainIOSHandle();
    }
    if (!m_tracker) return;
    if (m_versionChanged) {
        setTarnSLAMVersion(m_tracker, m_version);
        resetState();
        m_versionChanged = false;
    }
}

uint32_t AlgorithmTarnSlam::_setPlaneNormal() {
    if (!m_tracker) return NODE_STATUS_NO_MODULE;
    setPlaneNormal(m_tracker, m_normalX, m_normalY, m_normalZ);
    m_normalChanged = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTarnSlam::_doDestroy() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        destroyTarnSLAM(m_tracker);
        m_tracker = nullptr;
    }
    m_grey.reset();
    return NODE_STATUS_SUCCESS;
}

bool AlgorithmTarnSlam::changed(const std::string& key) {
    if (!isParamDirty(key)) return false;
    m_dirty[key] = false;
    return true;
}

uint32_t AlgorithmTarnSlam::_doApply(ZaskAlgorithmNodeContext& context) {
    const struct {
        const char* key;
        float* target;
    } normals[] = {{"tarn_slam_plane_normal_x", &m_normalX},
                   {"tarn_slam_plane_normal_y", &m_normalY},
                   {"tarn_slam_plane_normal_z", &m_normalZ}};
    for (const auto& normal : normals) {
        auto found = m_floatParams.find(normal.key);
        if (found != m_floatParams.end() && changed(normal.key)) {
            *normal.target = found->second;
            m_normalChanged = true;
        }
    }
    auto intParam = [this](const char* key, int64_t& value) {
        auto found = m_intParams.find(key);
        if (found == m_intParams.end()) return false;
        value = found->second;
        return true;
    };
    int64_t value = 0;
    if (intParam("tarn_slam_click_flag", value) && changed("tarn_slam_click_flag")) {
        m_clickFlag = static_cast<int32_t>(value);
    }
    const struct {
        const char* key;
        std::atomic<float>* target;
    } clicks[] = {{"tarn_slam_click_x", &m_clickX}, {"tarn_slam_click_y", &m_clickY}};
    for (const auto& click : clicks) {
        auto found = m_floatParams.find(click.key);
        if (found != m_floatParams.end() && changed(click.key)) {
            *click.target = found->second;
            m_clickFlag = 1;
        }
    }
    if (intParam("tarn_slam_with_depth", value) && changed("tarn_slam_with_depth")) m_withDepth = value != 0;
    if (intParam("tarn_slam_version", value) && changed("tarn_slam_version")) {
        if (value != m_version) {
            m_versionChanged = true;
            m_version = static_cast<int32_t>(value);
        }
    }
    auto versionText = m_stringParams.find("tarn_slam_version_zask");
    if (versionText != m_stringParams.end()) {
        const int32_t code = versionCode(versionText->second);
        if (code != m_version) {
            m_versionChanged = true;
            m_version = code;
        }
    }
    if (intParam("tarn_slam_with_depth_zask", value)) m_withDepth = value != 0;
    if (intParam("tarn_slam_human_stability", value) && changed("tarn_slam_human_stability")) {
        m_humanStability = value != 0;
    }

    if (context.intParams) {
        const CommonIntParams& frame = *context.intParams;
        auto orientation = frame.find("frame_device_orientation");
        if (orientation != frame.end() && orientation->second != m_frameOrientation) {
            m_frameOrientation = static_cast<int32_t>(orientation->second);
            _doDestroy();
        }
        auto width = frame.find("display_width");
        auto height = frame.find("display_height");
        if (width != frame.end()) {
            const int32_t w = static_cast<int32_t>(width->second);
            const int32_t h = height != frame.end() ? static_cast<int32_t>(height->second) : m_displayHeight;
            if (w != m_displayWidth || h != m_displayHeight) {
                m_displayWidth = w;
                m_displayHeight = h;
                _doDestroy();
            }
        }
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTarnSlam::_doExecute(ZaskAlgorithmNodeContext& context) {
    _checkHandle();
    if (!m_tracker) return NODE_STATUS_NO_MODULE;
    if (m_normalChanged) _setPlaneNormal();

    auto input = context.inputBuffers.find(INPUT_0);
    if (input == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("input_0 != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    const auto* image = dynamic_cast<const ZaskImage*>(input->second.get());
    if (!image) {
        ZASK_ASSERT_LINE("input");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!image->getData()) {
        ZASK_ASSERT_LINE("input->getData()");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    const double timestamp = m_application ? m_application->getTimestamp() : 0.0;

    if (m_humanStability) {
        auto matting = context.inputBuffers.find(1);
        if (matting == context.inputBuffers.end()) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "AlgorithmTarnSlam: matting buffer not found while humanStability is needed.");
            return NODE_STATUS_MODULE_FAILED;
        }
        const auto* mattingBuffer = dynamic_cast<const MattingBuffer*>(matting->second.get());
        if (!mattingBuffer) {
            ZASK_ASSERT_LINE("mattingMask");
            return NODE_STATUS_INPUT_MISSING;
        }
        const MattingResult* alpha = mattingBuffer->info.get();
        const int32_t alphaWidth = alpha ? alpha->width : 0;
        const int32_t alphaHeight = alpha ? alpha->height : 0;
        // A mask shorter than its stated size is handed over as no mask.
        const bool whole = alpha && alphaWidth > 0 && alphaHeight > 0 &&
                           alpha->mask_data.size() >= size_t(alphaWidth) * size_t(alphaHeight);
        setTarnSLAMMask(m_tracker, whole ? alpha->mask_data.data() : nullptr, alphaWidth, alphaHeight, 0);
    }

    auto* buffer = dynamic_cast<SlamBuffer*>(context.container->getOrCreateBuffer(context.nodeId, RESULT_SLAM, 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!buffer->result) buffer->result = LustrinEngine::SharePtr<SlamResult>(new SlamResult());
    if (!buffer->circle) buffer->circle = LustrinEngine::SharePtr<SlamCircle>(new SlamCircle());
    SlamResult& result = *buffer->result;
    SlamCircle& circleOut = *buffer->circle;

    const bool resetPose = m_planeState == -1 && (m_version == 5 || m_version == 6);
    const bool portrait = m_frameOrientation == 0 || m_frameOrientation == 2;
    const int32_t cropWidth = portrait ? 480 : 640;
    const int32_t cropHeight = portrait ? 640 : 480;
    const int32_t clickCopy = m_clickFlag.load();
    if (!m_grey) m_grey.reset(new uint8_t[size_t(cropWidth) * size_t(cropHeight)]);

    const int32_t imageWidth = static_cast<int32_t>(image->getWidth());
    const int32_t imageHeight = static_cast<int32_t>(image->getHeight());
    if (imageWidth < cropWidth || imageHeight < cropHeight) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmTarnSlam: invalid image buffer with size:[%d, %d]", imageWidth, imageHeight);
        return NODE_STATUS_INPUT_MISSING;
    }
    const cv::Mat frame(imageHeight, imageWidth, CV_8UC4, image->getData(), size_t(imageWidth) * 4);
    const cv::Rect crop((imageWidth - cropWidth) / 2, (imageHeight - cropHeight) / 2, cropWidth, cropHeight);
    cv::Mat grey(cropHeight, cropWidth, CV_8UC1, m_grey.get());
    cv::cvtColor(frame(crop), grey, cv::COLOR_RGBA2GRAY);

    const int32_t stride = m_channels * cropWidth;
    const TarnSLAM_ClickFlag runClick{m_clickFlag.load(), m_clickX.load(), m_clickY.load()};
    const TarnSLAM_Pose pose =
        runTarnSLAM(m_tracker, m_grey.get(), cropWidth, cropHeight, m_channels, stride, runClick, timestamp);
    FrameLoan loan;
    loan.plane = getPlane(m_tracker, pose, 1);
    loan.points = getFeaturePoints(m_tracker, m_withDepth);
    const int32_t reason = getTrackingStateReason(m_tracker);

    TarnSLAM_Pose planePose{};
    planePose.R[0] = planePose.R[4] = planePose.R[8] = 1.0f;
    if (resetPose) {
        planePose = getPlanePoseOnOrigin(m_tracker, pose, 1, loan.plane);
    } else if (clickCopy != 0) {
        const TarnSLAM_ClickFlag click{m_clickFlag.load(), m_clickX.load(), m_clickY.load()};
        planePose = getPlanePose(m_tracker, pose, 1, click);
    }

    result.planeUpdate = false;
    result.enable = false;
    result.hitPlane = false;
    result.hitPoint = false;
    result.trackStatus = pose.status;
    result.planeDetected = pose.plane_detected;
    result.withDepth = m_withDepth;
    result.tracker = m_tracker;
    const int32_t count = loan.points.points ? std::max(loan.points.count, 0) : 0;
    result.sizeOfFeaturePoints = count;
    result.featurePoints.resize(size_t(count) * 2);
    if (count > 0) std::memcpy(result.featurePoints.data(), loan.points.points, size_t(count) * 2 * sizeof(float));
    result.trackingStateReason = reason;
    if (!result.touchInfo) result.touchInfo = LustrinEngine::SharePtr<SlamTouchInfo>(new SlamTouchInfo());
    const TarnSLAM_Circle circle = getCircle(m_tracker);
    circleOut.hasEllipse = circle.found;
    circleOut.ID = circle.id;
    circleOut.radius = circle.radius;
    std::memcpy(circleOut.position, circle.position, sizeof(circleOut.position));
    std::memcpy(circleOut.normal, circle.normal, sizeof(circleOut.normal));
    if (m_withDepth) {
        result.depths.resize(size_t(count));
        if (count > 0 && loan.points.depths) {
            std::memcpy(result.depths.data(), loan.points.depths, size_t(count) * sizeof(float));
        }
    }
    const int32_t anchorState = trackableState(result.trackStatus);

    if (checkSlamData(pose)) {
        result.enable = true;
        const TarnSLAM_LightEstimation light =
            getLightEstimation(m_tracker, m_grey.get(), cropWidth, cropHeight, m_channels, stride);
        if (light.valid) std::memcpy(result.colorCorrection, light.color, sizeof(result.colorCorrection));

        float matrix[16];
        makePerspectiveByCameraIntrinsic(m_fx, m_fy, m_cx, m_cy, float(m_displayWidth), float(m_displayHeight), m_near,
                                         m_far, matrix);
        result.projection = rowMajor(matrix);
        result.valid = true;
        convertHomogeneous(matrix, pose.R, pose.T);
        result.view = rowMajor(matrix);

        LustrinEngine::SharePtr<LEAnchor> point(new LEAnchor());
        point->name = std::string("Anchor_") + "tarnSlamPoint";
        point->kind = 5;
        point->trackingState = anchorState;
        LustrinEngine::SharePtr<LEPlaneAnchor> plane(new LEPlaneAnchor());
        plane->name = std::string("Anchor_") + "tarnslamPlane";
        plane->setAlignment(LTG_PLANE_ALIGNMENT_ARBITRARY);
        plane->kind = 1;
        plane->trackingState = anchorState;

        result.anchors.clear();
        if (clickCopy != 0) {
            result.planeUpdate = true;
            plane->setCenter(LustrinEngine::Vector3f(loan.plane.center[0], loan.plane.center[1], loan.plane.center[2]));
            plane->setNormal(LustrinEngine::Vector3f(loan.plane.normal[0], loan.plane.normal[1], loan.plane.normal[2]));
            plane->setOffset(loan.plane.offset);
            convertHomogeneous(matrix, planePose.R, planePose.T);
            std::memcpy(m_plane.normal, loan.plane.normal, sizeof(m_plane.normal));
            std::memcpy(m_plane.center, loan.plane.center, sizeof(m_plane.center));
            m_plane.offset = loan.plane.offset;
            m_planeOffset = loan.plane.offset;
            std::memcpy(m_planeRotation, planePose.R, sizeof(m_planeRotation));
            std::memcpy(m_planeTranslation, planePose.T, sizeof(m_planeTranslation));
            m_planeState = 1;
        } else {
            plane->setCenter(LustrinEngine::Vector3f(m_plane.center[0], m_plane.center[1], m_plane.center[2]));
            plane->setNormal(LustrinEngine::Vector3f(m_plane.normal[0], m_plane.normal[1], m_plane.normal[2]));
            plane->setOffset(m_plane.offset);
            convertHomogeneous(matrix, m_planeRotation, m_planeTranslation);
        }
        const LustrinEngine::Matrix4x4f placed = rowMajor(matrix);
        result.anchors.push_back(LustrinEngine::SharePtr<LETrackable>(plane.get()));
        point->setTransform(placed);
        result.anchors.push_back(LustrinEngine::SharePtr<LETrackable>(point.get()));
        result.touchInfo->worldTransform = placed;
        result.planeTransform = placed;
        result.touchInfo->touchDirty = clickCopy != 0;
        if (clickCopy != 0) {
            result.touchInfo->touchX = m_clickX.load();
            result.touchInfo->touchY = m_clickY.load();
        }
    }

    // The click is consumed once the tracker tracks; a click that arrived
    // during this frame (the flag changed) stays for the next one.
    if (result.trackStatus == 1) {
        int32_t expected = clickCopy != 0 ? 1 : 0;
        m_clickFlag.compare_exchange_strong(expected, 0);
    }
    return NODE_STATUS_SUCCESS;
}

void AlgorithmTarnSlam::ingestIMUAcc(const double v[3], double time) {
    if (m_tracker) ingestAcc(m_tracker, v[0], v[1], v[2], m_motionTimeOffset + time);
}

void AlgorithmTarnSlam::ingestIMUGyr(const double v[3], double time) {
    if (m_tracker) ingestGyr(m_tracker, v[0], v[1], v[2], m_motionTimeOffset + time);
}

void AlgorithmTarnSlam::ingestIMUGra(const double v[3], double time) {
    if (m_tracker) ingestGra(m_tracker, v[0], v[1], v[2], m_motionTimeOffset + time);
}

void AlgorithmTarnSlam::ingestIMUOri(const double v[9], double time) {
    if (m_tracker) ingestOri(m_tracker, v, m_motionTimeOffset + time);
}

void AlgorithmTarnSlam::ingestIMU(const double acc[3], const double gyr[3], const double rotation[9], double time) {
    if (!m_tracker) return;
    TarnSLAM_ImuData data{};
    std::memcpy(data.acc, acc, sizeof(data.acc));
    std::memcpy(data.gyr, gyr, sizeof(data.gyr));
    // The combined sample carries no gravity.
    std::memcpy(data.rot, rotation, sizeof(data.rot));
    data.timestamp = m_motionTimeOffset + time;
    ingestImu(m_tracker, data);
}

void AlgorithmTarnSlam::dealMessage(const AlgorithmMessage& message) {
    std::lock_guard<std::mutex> lock(m_lock);
    const double time = message.timestamp;
    switch (message.type) {
        case 1:
        case 2:
        case 3: {
            const double* values = messageDoubles(message, 3);
            if (!values) return;
            if (message.type == 1) ingestIMUAcc(values, time);
            if (message.type == 2) ingestIMUGyr(values, time);
            if (message.type == 3) ingestIMUGra(values, time);
            return;
        }
        case 4: {
            const double* values = messageDoubles(message, 9);
            if (values) ingestIMUOri(values, time);
            return;
        }
        case 5:
            if (message.pointers.size() != 3) {
                ZASK_ASSERT_LINE("msg.mDataPtr.size() == 3");
                return;
            }
            if (!message.pointers[0] || !message.pointers[1] || !message.pointers[2]) return;
            ingestIMU(static_cast<const double*>(message.pointers[0]), static_cast<const double*>(message.pointers[1]),
                      static_cast<const double*>(message.pointers[2]), time);
            return;
        case 9:
            if (message.doubles.size() < 2 || message.ints.empty()) return;
            m_clickX = static_cast<float>(message.doubles[0]);
            m_clickY = static_cast<float>(message.doubles[1]);
            m_clickFlag = message.ints[0];
            return;
        default:
            return;
    }
}

}  // namespace Zask
