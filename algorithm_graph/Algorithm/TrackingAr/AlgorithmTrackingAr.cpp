#include "algorithm_graph/Algorithm/TrackingAr/AlgorithmTrackingAr.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::TrackingArApi;

const std::string kTrackingType = "tracking_ar_ext_tracking_type";
const std::string kPointsThreshold = "tracking_ar_ext_points_threshold";
const std::string kSmoothness = "tracking_ar_smoothness";
const std::string kNeedGyro = "tracking_ar_need_gyro";
const std::string kModelPath = "tracking_ar_model_path";
const std::string kModelKey = "tracking_ar_model_key";
const char* const kReset = "tracking_ar_reset";
const char* const kArkit = "tracking_ar_is_arkit_available";
const char* const kCalibEnabled = "tracking_ar_is_calib_enabled";
const char* const kCalibSet = "tracking_ar_is_calib_set";
const char* const kCalibFov = "tracking_ar_calib_fov";
const char* const kNeedPlane = "tracking_ar_need_plane_img";
const char* const kPlaneWidth = "tracking_ar_plane_img_width";
const char* const kPlaneHeight = "tracking_ar_plane_img_height";

constexpr uint32_t kNoModelName = 2048;

template <class Map>
const typename Map::mapped_type* find(const Map* map, const std::string& key) {
    if (!map) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

void logError(const char* format, int32_t value) {
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, format, value);
}

// Row-major 3 x 3 product.
void mul3(const double a[9], const double b[9], double out[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}

}  // namespace

void calc_rot_x(float angle, float out[9]) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float m[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::memcpy(out, m, sizeof(m));
}

bool is_plane_inside_image(const double h[9], int32_t imageWidth, int32_t imageHeight, int32_t planeWidth,
                           int32_t planeHeight, double marginX, double marginY) {
    const double corners[4][2] = {{0, 0}, {double(planeWidth), 0}, {0, double(planeHeight)},
                                  {double(planeWidth), double(planeHeight)}};
    for (const auto& p : corners) {
        const double z = h[6] * p[0] + h[7] * p[1] + h[8];
        if (z == 0.0) return false;
        const double x = (h[0] * p[0] + h[1] * p[1] + h[2]) / z;
        const double y = (h[3] * p[0] + h[4] * p[1] + h[5]) / z;
        if (x < -marginX || x > imageWidth + marginX || y < -marginY || y > imageHeight + marginY) return false;
    }
    return true;
}

AlgorithmTrackingAr::AlgorithmTrackingAr(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = TRACKING_AR;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_TRACKING_AR;
    for (const char* key : {kReset, kArkit, kCalibEnabled, kCalibSet, kNeedPlane, kPlaneWidth, kPlaneHeight})
        writeIntParam(key, 0);
    doFixParams(nullptr);
}

uint32_t AlgorithmTrackingAr::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kTrackingType, int64_t(0));
    setParamIfNoOverride(overrides, kPointsThreshold, int64_t(1));
    setParamIfNoOverride(overrides, kSmoothness, 0.7f);
    setParamIfNoOverride(overrides, kNeedGyro, int64_t(0));
    return NODE_STATUS_SUCCESS;
}

int64_t AlgorithmTrackingAr::readInt(const char* key) { return m_intParams[key]; }

int32_t AlgorithmTrackingAr::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&TrackingArApi::Dorvo_TrackingAr_init, kVisionNoModule, m_handle, &m_params,
                              model.path.c_str(), static_cast<const char*>(nullptr), int64_t(0));
}

uint32_t AlgorithmTrackingAr::_doInit() {
    if (m_handle) _doDestroy();
    const int32_t created = vision::callModule(&TrackingArApi::Dorvo_TrackingAr_createHandle, kVisionNoModule,
                                               &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, created);
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model;
    const std::string path = stringParamOr(m_stringParams, kModelPath, std::string());
    if (!path.empty()) {
        // Package paths were joined to the package and confined by the graph parser.
        model.absolutePath = true;
        model.path = path;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) model.name = path.substr(slash + 1);
    } else {
        model.name = stringParamOr(m_stringParams, kModelKey, std::string());
        if (model.name.empty()) {
            _doDestroy();
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "TrackingAR empty model name.");
            return kNoModelName;
        }
    }
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0) {
        _doDestroy();
        // A failed load is a missing module; the library's code goes to the profiler.
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTrackingAr::_doDestroy() {
    m_camera = vision::Dorvo_CameraSettings{nullptr, 0, 0.0f, 0, 0};
    m_calibrationApplied = false;
    if (m_handle) vision::callModule(&TrackingArApi::Dorvo_TrackingAr_releaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

bool AlgorithmTrackingAr::parseParam() {
    bool changed = false;
    auto counted = [this](const std::string& key) {
        auto it = m_dirty.find(key);
        return it != m_dirty.end() && it->second;
    };
    if (counted(kModelKey)) changed = true;
    if (counted(kModelPath)) changed = true;
    if (counted(kPointsThreshold)) {
        m_params.pointsThreshold = static_cast<int32_t>(intParamOr(m_intParams, kPointsThreshold, 1));
        changed = true;
    }
    if (counted(kSmoothness)) {
        m_params.smoothness = floatParamOr(m_floatParams, kSmoothness, 0.7f);
        changed = true;
    }
    if (counted(kNeedGyro)) {
        m_params.needGyro = intParamOr(m_intParams, kNeedGyro, 0) != 0;
        changed = true;
    }
    if (counted(kTrackingType)) {
        m_params.trackingType = static_cast<int32_t>(intParamOr(m_intParams, kTrackingType, 0));
        changed = true;
    }
    return changed;
}

void AlgorithmTrackingAr::updateCameraPosition(const ZaskAlgorithmNodeContext& context) {
    if (!context.intParams) {
        ZASK_ASSERT_LINE("nodeContext.intParams");
        return;
    }
    const int64_t* forward = find(context.intParams, "device_is_forward");
    const bool mirrored = forward && *forward == 0;
    m_mirrorChanged = mirrored != m_mirrored;
    m_mirrored = mirrored;
}

uint32_t AlgorithmTrackingAr::_doApply(ZaskAlgorithmNodeContext& context) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    if (!context.intParams) {
        ZASK_ASSERT_LINE("nodeContext.intParams");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!context.floatParams) {
        ZASK_ASSERT_LINE("nodeContext.floatParams");
        return NODE_STATUS_INPUT_MISSING;
    }
    updateCameraPosition(context);
    const bool reinit = parseParam();
    if (const int64_t* orientation = find(context.intParams, "frame_device_orientation")) {
        if (*orientation != m_orientation) {
            m_orientation = static_cast<int32_t>(*orientation);
            m_calibrationApplied = false;
            m_settingsChanged = true;
        }
    }
    if (m_mirrorChanged || reinit || m_settingsChanged) _doInit();
    if (readInt(kReset) != 0) {
        if (m_handle) vision::callModule(&TrackingArApi::Dorvo_TrackingAr_reset, kVisionNoModule, m_handle);
        writeIntParam(kReset, 0);
    }
    const int64_t* rotation = find(context.intParams, "device_rotation_is_available");
    m_rotationAvailable = rotation && *rotation != 0;
    const int32_t current = m_params.trackingType;
    int32_t type = current;
    if (type == 1) type = readInt(kArkit) != 0 ? 1 : 2;
    if (type == 2) type = m_rotationAvailable ? 2 : 0;
    if (type != current) {
        m_params.trackingType = type;
        // A re-init above may have failed and left no module.
        if (m_handle)
            vision::callModule(&TrackingArApi::Dorvo_TrackingAr_setParams, kVisionNoModule, m_handle, &m_params);
    }
    if (checkCameraSetting(context)) getProjection();
    if (find(context.floatParams, "camera_view_matrix_0")) updateCameraPose(context);
    const int64_t* status = find(context.intParams, "tracking_status");
    m_extTrackingStatus = !status ? 2 : (*status == 1 ? 1 : (*status == 2 ? 0 : 2));
    if (m_params.trackingType == 2) m_extTrackingStatus = 0;
    const int64_t* features = find(context.intParams, "feature_points_count");
    m_extFeatureCount = features ? static_cast<int32_t>(*features) : 0;
    m_settingsChanged = false;
    return NODE_STATUS_SUCCESS;
}

bool AlgorithmTrackingAr::checkCameraSetting(const ZaskAlgorithmNodeContext& context) {
    if (!requireModule(m_handle != nullptr)) return false;
    if (!context.intParams || !context.floatParams) return false;
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return false;
    }
    const ZaskImage* image = nullptr;
    if (fetchImage(context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"},
                   image) != NODE_STATUS_SUCCESS) {
        return image != nullptr;  // an image without pixels still counts
    }
    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    const float xScale = image->getXScale();
    const float yScale = image->getYScale();
    if (readInt(kCalibEnabled) != 0 && readInt(kCalibSet) != 0 && !m_mirrored) {
        if (m_calibrationApplied) return false;
        m_camera.cameraMatrix = nullptr;
        m_camera.cameraMatrixElements = 0;
        m_camera.fov = m_floatParams[kCalibFov];
        m_calibrationApplied = true;
    } else {
        if (width == m_camera.imageWidth && height == m_camera.imageHeight && xScale == m_xScale &&
            yScale == m_yScale && !m_settingsChanged)
            return false;
        const int64_t* valid = find(context.intParams, "camera_intrinsic_is_valid");
        m_intrinsicsValid = valid && *valid != 0;
        if (!m_mirrored && m_intrinsicsValid && xScale != 0.0f && yScale != 0.0f) {
            float c[9];
            for (int k = 0; k < 9; ++k) {
                const float* v = find(context.floatParams, "camera_intrinsic_" + std::to_string(k));
                c[k] = v ? *v : 0.0f;
            }
            // Orientations 1 and 3 turn the sensor: its axes swap.
            const bool swap = m_orientation == 1 || m_orientation == 3;
            const float fx = swap ? c[4] : c[0], cx = swap ? c[5] : c[2];
            const float fy = swap ? c[0] : c[4], cy = swap ? c[2] : c[5];
            const float values[9] = {fx / xScale, c[1], cx / xScale, c[3], fy / yScale, cy / yScale, c[6], c[7], c[8]};
            std::memcpy(m_intrinsics, values, sizeof(values));
            m_camera.cameraMatrix = m_intrinsics;
            m_camera.cameraMatrixElements = 9;
        } else {
            m_camera.cameraMatrix = nullptr;
            m_camera.cameraMatrixElements = 0;
        }
        if (const float* fov = find(context.floatParams, "camera_fov")) m_camera.fov = *fov;
    }
    m_xScale = xScale;
    m_yScale = yScale;
    m_camera.imageWidth = width;
    m_camera.imageHeight = height;
    LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
            "AlgorithmTrackingAr::checkCameraSettings: cameraSettings are xScale=%f, yScale=%f, width=%d, height=%d, "
            "fov=%f, camMatNumElements=%d",
            double(xScale), double(yScale), width, height, double(m_camera.fov), m_camera.cameraMatrixElements);
    const int32_t code =
        vision::callModule(&TrackingArApi::Dorvo_TrackingAr_setCamera, kVisionNoModule, m_handle, &m_camera, 1.0f);
    if (code != 0) {
        logError("Dorvo_TrackingAr_setCamera failed! %d", code);
        return false;
    }
    return true;
}

void AlgorithmTrackingAr::getProjection() {
    const float W = static_cast<float>(m_camera.imageWidth);
    const float H = static_cast<float>(m_camera.imageHeight);
    if (W == 0.0f || H == 0.0f) return;
    if (readInt(kCalibSet) != 0 || !m_intrinsicsValid) {
        float fov = m_camera.fov;
        if (m_orientation == 1 || m_orientation == 3) fov /= W / H;
        m_projection.SetPerspective(fov, W / H, 0.1f, 1000.0f);
        return;
    }
    const float fx = m_intrinsics[0], cx = m_intrinsics[2], fy = m_intrinsics[4], cy = m_intrinsics[5];
    const float rows[16] = {2 * fx / W, 0, 1 - 2 * cx / W, 0, 0, 2 * fy / H, -(1 - 2 * cy / H), 0,
                            0, 0, -1.0002f, -0.20002f, 0, 0, -1, 0};
    // Row-major rows stored column-major.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_projection.Get(r, c) = rows[r * 4 + c];
}

void AlgorithmTrackingAr::updateCameraPose(const ZaskAlgorithmNodeContext& context) {
    for (int k = 0; k < 16; ++k) {
        const float* v = find(context.floatParams, "camera_view_matrix_" + std::to_string(k));
        m_view[k] = v ? *v : 0.0f;
    }
    if (m_orientation != 1 && m_orientation != 3) return;
    const float s = m_orientation == 1 ? 1.0f : -1.0f;
    LustrinEngine::Matrix4x4f rotation(0, -s, 0, 0, s, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    LustrinEngine::Matrix4x4f view;
    std::memcpy(view.m_Data, m_view, sizeof(m_view));
    const LustrinEngine::Matrix4x4f product = rotation * view;
    std::memcpy(m_view, product.m_Data, sizeof(m_view));
}

void AlgorithmTrackingAr::updateQuaternion(const ZaskAlgorithmNodeContext& context, float quaternion[4]) {
    float q[4];
    for (int k = 0; k < 4; ++k) {
        const float* v = find(context.floatParams, "device_rotation_quat_" + std::to_string(k));
        q[k] = v ? *v : 0.0f;
    }
    if (m_orientation == 1 || m_orientation == 3) {
        const LustrinEngine::Quaternionf raw(q[1], q[2], q[3], q[0]);
        const float w = m_orientation == 1 ? 0.70710677f : -0.70710677f;
        const LustrinEngine::Quaternionf turned = raw * LustrinEngine::Quaternionf(0, 0, 0.70710677f, w);
        q[0] = turned.w;
        q[1] = turned.x;
        q[2] = turned.y;
        q[3] = turned.z;
    }
    std::memcpy(quaternion, q, sizeof(q));
}

uint32_t AlgorithmTrackingAr::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    if (!context.intParams || !context.floatParams) {
        ZASK_ASSERT_LINE(!context.intParams ? "nodeContext.intParams" : "nodeContext.floatParams");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"}, image);
    if (status != NODE_STATUS_SUCCESS) return status;
    AlgorithmArgs args = AlgorithmUtil::toAlgorithmArgs(image);
    if (args.pixel_fmt != 0 && args.pixel_fmt != 1) {
        logError("TrackingAR invalid pixel format %d", args.pixel_fmt);
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    const uint8_t* pixels = static_cast<const uint8_t*>(args.image);
    cv::Mat flipped;
    if (m_mirrored) {
        const cv::Mat source(args.image_height, args.image_width, CV_8UC4, const_cast<void*>(args.image),
                             static_cast<size_t>(args.image_stride));
        cv::flip(source, flipped, 1);
        pixels = flipped.data;
        args.image_stride = static_cast<int32_t>(flipped.step[0]);
    }
    vision::Dorvo_TrackingAr_InputFrame frame;
    std::memset(&frame, 0, sizeof(frame));
    frame.image = {pixels, args.image_width, args.image_height, 4, args.image_stride, 0};
    frame.pixelFormat = args.pixel_fmt;
    frame.rotateMode = args.orient;
    frame.extTrackingStatus = m_extTrackingStatus;
    frame.extFeatureCount = m_extFeatureCount;
    std::memcpy(frame.cameraView, m_view, sizeof(m_view));
    if (m_rotationAvailable) updateQuaternion(context, frame.quaternion);
    int32_t code = vision::callModule(&TrackingArApi::Dorvo_TrackingAr_trackFrame, kVisionNoModule, m_handle, &frame,
                                      false);
    if (code != 0) {
        logError("TrackingAr trackFrame Error: %d ", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    vision::Dorvo_TrackingAr_Result result{};
    code = vision::callModule(&TrackingArApi::Dorvo_TrackingAr_getTrackingResult, kVisionNoModule, m_handle, &result);
    if (code != 0) {
        logError("TrackingAr getTrackingResult Error: %d ", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    auto* buffer =
        dynamic_cast<TrackingArBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<TrackingArInfo>(new TrackingArInfo());
    TrackingArInfo& info = *buffer->info;
    info.objectId = result.objectId;
    info.status = result.status;
    info.accuracy = result.accuracy;
    info.isMirrored = m_mirrored;
    info.planeImg.clear();
    if (readInt(kNeedPlane) >= 1) {
        info.planeImgWidth = static_cast<int32_t>(readInt(kPlaneWidth));
        info.planeImgHeight = static_cast<int32_t>(readInt(kPlaneHeight));
        const bool fits = planeFitsFrame(info.planeImgWidth, info.planeImgHeight, args.image_width, args.image_height);
        if (!fits && !m_planeSizeRefused) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "TrackingAr plane image %d x %d exceeds the frame %d x %d, refused", info.planeImgWidth,
                    info.planeImgHeight, args.image_width, args.image_height);
        }
        m_planeSizeRefused = !fits;
        if (fits)
            getPlaneImage(pixels, args.image_width, args.image_height, args.image_stride, m_camera.fov, result,
                      info.planeImgWidth, info.planeImgHeight, info.planeImg);
    }
    std::memset(info.pose.m_Data, 0, sizeof(info.pose.m_Data));
    if (info.status == 1) std::memcpy(info.pose.m_Data, result.pose, sizeof(result.pose));
    info.projection = m_projection;
    return NODE_STATUS_SUCCESS;
}

bool AlgorithmTrackingAr::planeFitsFrame(int32_t w, int32_t h, int32_t frameWidth, int32_t frameHeight) {
    return int64_t(w) * int64_t(h) <= int64_t(std::max(frameWidth, 0)) * int64_t(std::max(frameHeight, 0));
}

void AlgorithmTrackingAr::getPlaneImage(const uint8_t* frame, int32_t W, int32_t H, int32_t stride, float fov,
                                        const vision::Dorvo_TrackingAr_Result& result, int32_t w, int32_t h,
                                        std::vector<uint8_t>& planeImage) {
    planeImage.clear();
    if (result.status != 1 || result.objectId < 0 || w < 1 || h < 1 || !frame || W < 1 || H < 1) return;
    // The inside test is scale-free: the size alone bounds what is allocated.
    if (!planeFitsFrame(w, h, W, H)) return;
    // The library's camera looks down -z with y up; the image's camera has y down.
    double R[9], T[3];
    for (int r = 0; r < 3; ++r) {
        const double sign = r == 0 ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c) R[r * 3 + c] = sign * result.pose[c * 4 + r];
        T[r] = sign * result.pose[12 + r];
    }
    float rx[9];
    calc_rot_x(static_cast<float>(M_PI / 2), rx);
    const double Rx[9] = {rx[0], rx[1], rx[2], rx[3], rx[4], rx[5], rx[6], rx[7], rx[8]};
    const double g = 1.0 / std::max(w, h);
    double M[9];
    mul3(R, Rx, M);
    double P[9];
    for (int r = 0; r < 3; ++r) {
        const double c = M[r * 3] * (-w / 2.0) + M[r * 3 + 1] * (-h / 2.0);
        P[r * 3] = M[r * 3];
        P[r * 3 + 1] = M[r * 3 + 1];
        P[r * 3 + 2] = c + T[r] / g;
    }
    const double A = std::max(W, H) * 0.5 / std::tan(fov * M_PI / 360.0);
    const double K[9] = {A, 0, W / 2.0, 0, A, H / 2.0, 0, 0, 1};
    double E[9];
    mul3(K, P, E);
    if (!is_plane_inside_image(E, W, H, w, h, 0, 0)) return;
    const cv::Mat source(H, W, CV_8UC4, const_cast<uint8_t*>(frame), static_cast<size_t>(stride));
    cv::Mat rgb;
    cv::cvtColor(source, rgb, cv::COLOR_RGBA2RGB);
    const cv::Mat homography(3, 3, CV_64F, E);
    cv::Mat plane;
    cv::warpPerspective(rgb, plane, homography.inv(), cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    cv::cvtColor(plane, plane, cv::COLOR_RGB2BGR);
    planeImage.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) std::memcpy(&planeImage[static_cast<size_t>(y) * w * 3], plane.ptr(y), size_t(w) * 3);
}

}  // namespace Zask
