#include "vision/modules/gaze_estimation/src/ModuleHandler.h"

#include <cmath>
#include <map>
#include <new>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/ModelPredictor.h"

namespace vorpa {
namespace module {
namespace gaze_estimation {

namespace {

constexpr int kSlots = GAZE_MAX_FACES;
constexpr int kEyeRows = 64;  // the feature network reads the top 64 of the 70 rows

// Rows 0 to 63 of the 3-channel eye image as signed bytes minus 128.
void gz_SubtractMean(const cv::Mat& eye, int8_t* out) {
    for (int y = 0; y < kEyeRows; ++y) {
        const unsigned char* row = eye.ptr<unsigned char>(y);
        for (int x = 0; x < eye.cols * 3; ++x) *out++ = static_cast<int8_t>(row[x] - 128);
    }
}

int64_t Capacity(const brevalto::LayerOutput& b) {
    return b.data ? int64_t{b.num} * b.width * b.height * b.channel : 0;
}

}  // namespace

std::string Parameter::ToString() const { return "[Param] edge_mode = " + std::to_string(edge_mode) + "\n"; }

ModuleHandler::ModuleHandler()
    : m_eyes(kSlots), m_model_key(package::packageKey("gaze")) {
    InitRet_();
    m_feature_net.reset(new (std::nothrow) brevalto::Thrustor());
    m_fusion_net.reset(new (std::nothrow) brevalto::Thrustor());
}

ModuleHandler::~ModuleHandler() { ReleaseRet_(); }

void ModuleHandler::InitRet_() { m_ret = new (std::nothrow) AIGazeInfoBase[kSlots](); }

void ModuleHandler::ReleaseRet_() {
    delete[] m_ret;
    m_ret = nullptr;
}

int ModuleHandler::LoadModelFromBuff(const char* buffer, int length) {
    if (!buffer) return VORPA_ERR_NULL_BUFFER;
    package::ModelPackage package(m_model_key);
    if (length <= 0 || package.InitFromBuf(buffer, length) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    // Both models are checked before either network is touched, so an
    // incomplete package leaves earlier networks as they were.
    std::map<std::string, std::string> nets[2];
    const char* names[2] = {"net0", "net1"};
    for (int i = 0; i < 2; ++i) {
        const int rc = package.Extract(names[i], nets[i]);
        if (rc != 0 || !nets[i].count("config") || !nets[i].count("weight")) {
            VorpaLog("Model your provide not contain config or weight\n");
            return VORPA_ERR_MODEL_LOAD;
        }
    }
    if (!m_feature_net || !m_fusion_net) return VORPA_ERR_ALLOC;
    m_loaded = false;
    const std::string& w0 = nets[0]["weight"];
    const std::string& w1 = nets[1]["weight"];
    if (m_feature_net->CreateNet(nets[0]["config"].c_str(), reinterpret_cast<const signed char*>(w0.data()),
                                 static_cast<int64_t>(w0.size()), {"fcn/conv"}) != 0 ||
        m_fusion_net->CreateNet(nets[1]["config"].c_str(), reinterpret_cast<const signed char*>(w1.data()),
                                static_cast<int64_t>(w1.size()), {"fc2"}) != 0) {
        VorpaLog("gaze: the networks cannot be built\n");
        return VORPA_ERR_NET;
    }
    m_loaded = true;
    return 0;
}

int ModuleHandler::SetParamF(int kind, float value) {
    switch (kind) {
        case GAZE_ESTIMATION_EDGE_MODE:
            if (!(value > -2147483648.0f && value < 2147483648.0f)) return VORPA_ERR_INVALID_ARG;
            m_param.edge_mode = static_cast<int>(value);
            return 0;
        case GAZE_ESTIMATION_CAMERA_FOV:
            if (!(value > 0.0f)) {
                VorpaLog("ERROR: camera fov set nagetive, we set it as 60!\n");
                value = 60.0f;
            }
            m_camera_fov = value;
            return 0;
        case GAZE_ESTIMATION_DIVERGENCE:
            if (std::isnan(value)) value = 0.0f;
            if (value < 0.0f || value > 1.0f || std::isnan(value)) {
                VorpaLog("Divergence must be [0,1]!\n");
                value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
            }
            m_divergence = value;
            return 0;
        default:
            return VORPA_ERR_INVALID_ARG;
    }
}

int ModuleHandler::Do(const GazeEstimationArgs& args, GazeEstimationRet& ret) {
    const ModuleBaseArgs& b = args.base;
    if (!args.face_info || b.image_width <= 0 || b.image_height <= 0) return VORPA_ERR_INVALID_ARG;
    if (int64_t{b.image_stride} < int64_t{b.image_width} * 4) return VORPA_ERR_INVALID_ARG;
    const int faceCount = args.face_info->face_count;
    if (faceCount < 0 || faceCount > kSlots) {
        VorpaLog("gaze: %d faces, at most %d\n", faceCount, kSlots);
        return VORPA_ERR_INVALID_ARG;
    }
    m_normalizer.set_camera_instric(m_camera_fov, b.image_width, b.image_height);
    if (!m_loaded) {
        VorpaLog("Model not init!\n");
        return VORPA_ERR_MODEL_MISSING;
    }
    if (!b.image) return VORPA_ERR_PIXEL_FORMAT;
    const cv::Mat frame(b.image_height, b.image_width, CV_8UC4, const_cast<unsigned char*>(b.image),
                        static_cast<size_t>(b.image_stride));
    for (int i = 0; i < faceCount; ++i) {
        const AIFaceInfoBase& face = args.face_info->base_infos[i];
        EYESTRUCT& eye = m_eyes[i];
        AIGazeInfoBase& entry = m_ret[i];
        if (face.id != eye.face_id) {
            eye.eyes_open = false;
            eye.valid = false;
            eye.open_count = 9;
            eye.face_id = face.id;
        }
        std::vector<cv::Point2f> points;
        for (int k : kGazeLandmarks) points.emplace_back(face.points_array[k].x, face.points_array[k].y);
        const bool closed = (face.action & 0x80u) && (face.action & 0x100u);
        m_normalizer.obtain_eyes(frame, points, closed, eye);
        entry.valid = eye.valid;
        if (!eye.valid) continue;
        // A failed run keeps the slot's previous network angles.
        Predict_in2(eye);
        for (int k = 0; k < 3; ++k) {
            entry.head_r[k] = eye.head_r.at<float>(k);
            entry.head_t[k] = eye.head_t.at<float>(k);
        }
        point2array(eye.leye_pos, entry.leye_pos);
        point2array(eye.reye_pos, entry.reye_pos);
        m_normalizer.convert_gaze(eye.leye_gaze_ang, eye.leye_conv, eye.leye_gaze, false);
        m_normalizer.convert_gaze(eye.reye_gaze_ang, eye.reye_conv, eye.reye_gaze, false);
        cv::Point3f mid = m_normalizer.smooth_gaze(eye);
        m_normalizer.converge_gaze(eye, mid, m_divergence);
        point2array(mid, entry.mid_gaze);
        point2array(eye.leye_gaze, entry.leye_gaze);
        point2array(eye.reye_gaze, entry.reye_gaze);
        point2array(eye.leye_pos, entry.leye_pos);
        point2array(eye.reye_pos, entry.reye_pos);
        m_normalizer.get_gaze_end(points, eye, entry, b.image_width, b.image_height, args.gaze_length);
        entry.face_id = face.id;
    }
    m_ret_count = faceCount;
    ret.gaze_infos = m_ret;
    ret.face_count = m_ret_count;
    return 0;
}

int ModuleHandler::Predict_in2(EYESTRUCT& eye) {
    if (!m_loaded) return VORPA_ERR_NOT_INITED;
    const brevalto::LayerOutput in = m_feature_net->Extract("data");
    const brevalto::LayerOutput fusion = m_fusion_net->Extract("data");
    if (in.type != 1 || Capacity(in) < int64_t{kEyeRows} * 96 * 3 || fusion.type != 4) return VORPA_ERR_NET;
    if (eye.leye_img.size() != cv::Size(96, 70) || eye.reye_img.size() != cv::Size(96, 70)) return VORPA_ERR_NET;
    float* fused = static_cast<float*>(fusion.data);
    int64_t n = -1;
    for (int side = 0; side < 2; ++side) {
        cv::Mat eye3;
        // The fourth byte is dropped; the channel order stays.
        cv::cvtColor(side == 0 ? eye.leye_img : eye.reye_img, eye3, cv::COLOR_BGRA2BGR);
        if (side == 1) cv::flip(eye3, eye3, 1);
        gz_SubtractMean(eye3, static_cast<int8_t*>(in.data));
        if (m_feature_net->Inference() != 0) return VORPA_ERR_NET;
        const brevalto::LayerOutput out = m_feature_net->Extract("fcn/conv");
        const int64_t count = OutputCount(out);
        if (count <= 0 || (n >= 0 && count != n) || Capacity(fusion) < 2 * count + 4) return VORPA_ERR_NET;
        n = count;
        for (int64_t k = 0; k < n; ++k) fused[side * n + k] = OutputValue(out, k);
    }
    fused[2 * n] = eye.leye_headpose.at<float>(0);
    fused[2 * n + 1] = eye.leye_headpose.at<float>(1);
    fused[2 * n + 2] = eye.reye_headpose.at<float>(0);
    fused[2 * n + 3] = -eye.reye_headpose.at<float>(1);
    if (m_fusion_net->Inference() != 0) return VORPA_ERR_NET;
    const brevalto::LayerOutput o = m_fusion_net->Extract("fc2");
    if (OutputCount(o) < 4) return VORPA_ERR_NET;
    eye.leye_gaze_ang = cv::Point2f(OutputValue(o, 0), OutputValue(o, 1));
    eye.reye_gaze_ang = cv::Point2f(-OutputValue(o, 2), OutputValue(o, 3));
    return 0;
}

}  // namespace gaze_estimation
}  // namespace module
}  // namespace vorpa
