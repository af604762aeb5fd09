#include "vision/modules/hairparser/src/HairParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/OutputValues.h"

namespace vorpa {
namespace hair {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;

namespace {

// Mean squared flow below this counts as a still frame.
constexpr float kStillSpeed = 0.01f;
// No network input beyond this many pixels (a frame of extreme aspect ratio
// would otherwise ask for one).
constexpr int64_t kMaxNetPixels = int64_t(1) << 24;


// A probability times 255 as a byte; values outside 0..1 saturate.
unsigned char ToByte(float x) {
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255 : static_cast<unsigned char>(x);
}

int OddKernel(float value) { return (static_cast<int>(value) / 2) * 2 + 1; }

}  // namespace

bool NetSizeFor(int width, int height, int minSide, int* netWidth, int* netHeight) {
    if (width < 1 || height < 1 || minSide < 1) return false;
    const bool wide = width >= height;
    const int64_t longSide = wide ? int64_t(minSide) * width / height : int64_t(minSide) * height / width;
    int64_t side = longSide;
    if (side % 16 != 0) side = std::min<int64_t>(2 * int64_t(minSide), int64_t(double(side) / 16.0 + 0.5) * 16);
    if (side < 1 || side * minSide > kMaxNetPixels) return false;
    *netWidth = wide ? int(side) : minSide;
    *netHeight = wide ? minSide : int(side);
    return true;
}

HairParser::HairParser() : m_key(package::packageKey("hairparser")) {}

HairParser::~HairParser() { Release(); }

int HairParser::InitModel(const std::string& path) {
    if (path.find("v10.0") != std::string::npos) {
        m_hairOutput = "771";
        m_skinOutput = "772";
    }
    unsigned char* data = nullptr;
    int len = 0;
    if (ReadFileToBuf(path.c_str(), &data, len) != 0) {
        VorpaLog("Fails read model_path: %s\n", path.c_str());
        return VORPA_ERR_MODEL_LOAD;
    }
    const int rc = InitModelFromBuff(reinterpret_cast<const char*>(data), len);
    std::free(data);
    return rc;
}

int HairParser::InitModelFromBuff(const char* buffer, int length) {
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) Predictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    package::ModelPackage pack(m_key);
    if (!buffer || length <= 0 || pack.InitFromBuf(buffer, length) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> model;
    if (pack.Extract("HairSeg", model) != 0) return VORPA_ERR_MODEL_LOAD;
    if (!model.count("config") || !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    const std::string& weight = model["weight"];
    const int rc = m_predictor->Init(model["config"], weight.data(), static_cast<int>(weight.size()), {"data"},
                                     {m_hairOutput, m_skinOutput}, 8, 128);
    m_loaded = rc == 0;
    // A network loaded after sizing takes the current size.
    if (m_loaded && m_inWidth > 0) {
        const bool turned = m_orientation == kClockwiseRotate_90 || m_orientation == kClockwiseRotate_270;
        Reshape(turned ? m_inHeight : m_inWidth, turned ? m_inWidth : m_inHeight);
    }
    return rc;
}

int HairParser::SetParam(HP_ParamType kind, float value) {
    switch (kind) {
        case HP_DetectMode: m_detectMode = static_cast<int>(value); break;
        case HP_MinSide: m_minSide = static_cast<int>(value); break;
        case HP_Refine: m_refine = value != 0.0f; break;
        case HP_SkinKernel: m_skinKernel = OddKernel(value); break;
        case HP_SkinSigma: m_skinSigma = value; break;
        case HP_SkinWeight: m_skinWeight = value * 1.2f; break;
        case HP_HairKernel: m_hairKernel = OddKernel(value); break;
        case HP_HairSigma: m_hairSigma = value; break;
        case HP_HairGain: m_hairGain = value; break;
        default: break;
    }
    return VORPA_OK;
}

float HairParser::storedParam(HP_ParamType kind) const {
    switch (kind) {
        case HP_DetectMode: return float(m_detectMode);
        case HP_MinSide: return float(m_minSide);
        case HP_Refine: return m_refine ? 1.0f : 0.0f;
        case HP_SkinKernel: return float(m_skinKernel);
        case HP_SkinSigma: return m_skinSigma;
        case HP_SkinWeight: return m_skinWeight;
        case HP_HairKernel: return float(m_hairKernel);
        case HP_HairSigma: return m_hairSigma;
        case HP_HairGain: return m_hairGain;
    }
    return 0.0f;
}

int HairParser::InitParam(int width, int height) {
    m_tracking = m_detectMode == 0;
    if (width == m_inWidth && height == m_inHeight) return VORPA_OK;
    m_minSide = std::min(width, height);
    ReleaseData();
    const size_t n = size_t(width) * size_t(height);
    m_lastMask = static_cast<unsigned char*>(std::calloc(n, 1));
    m_warpedMask = static_cast<unsigned char*>(std::calloc(n, 1));
    m_flowLength = static_cast<float*>(std::calloc(n, sizeof(float)));
    if (!m_lastMask || !m_warpedMask || !m_flowLength) {
        ReleaseData();
        m_inWidth = m_inHeight = m_outWidth = m_outHeight = -1;
        return VORPA_ERR_ALLOC;
    }
    m_inWidth = m_outWidth = width;
    m_inHeight = m_outHeight = height;
    m_run = true;
    m_hasPrevious = false;
    m_hairParam = 0.0f;
    m_orientation = kClockwiseRotate_0;
    m_stillCounter = 0;
    m_flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    if (m_loaded) Reshape(width, height);
    m_box = cv::Rect();
    return VORPA_OK;
}

int HairParser::Reshape(int width, int height) {
    return m_predictor ? m_predictor->NetReshape(width, height) : VORPA_ERR_NOT_INITED;
}

void HairParser::GetInputShape(int* width, int* height) const {
    if (width) *width = m_inWidth;
    if (height) *height = m_inHeight;
}

void HairParser::GetOutputShape(int* width, int* height) const {
    if (width) *width = m_outWidth;
    if (height) *height = m_outHeight;
}

int HairParser::Process(const cv::Mat& image, ScreenOrient orientation, unsigned char* alpha, bool invert) {
    if (!m_lastMask || !alpha || image.empty()) return -15;
    bool changed = false;
    UpdateOrient(m_orientation, orientation, changed);
    if (changed && m_orientation <= kClockwiseRotate_270) {
        const bool turned = m_orientation == kClockwiseRotate_90 || m_orientation == kClockwiseRotate_270;
        Reshape(turned ? m_inHeight : m_inWidth, turned ? m_inWidth : m_inHeight);
    }
    image.copyTo(m_frame);
    m_run = true;
    if (m_tracking) {
        const float speed = GetTrackingSpeed(image);
        if (speed >= kStillSpeed || !m_hasPrevious) {
            m_stillCounter = 0;
        } else if (m_stillCounter >= m_stillLimit) {
            m_run = false;
        } else {
            ++m_stillCounter;
        }
    }
    if (m_run) {
        const int rc = Inference(image, orientation, alpha);
        if (rc != 0) {
            VorpaLog("hair network failed: %d\n", rc);
            return rc;
        }
    }
    if (m_tracking) FixAlphaByTracking(alpha);
    const size_t n = size_t(m_outWidth) * size_t(m_outHeight);
    std::memcpy(m_lastMask, alpha, n);
    m_hasPrevious = true;
    if (m_tracking) cv::swap(m_prevGray, m_curGray);
    if (invert) {
        for (size_t i = 0; i < n; ++i) alpha[i] = static_cast<unsigned char>(255 - alpha[i]);
    }
    return VORPA_OK;
}

int HairParser::Inference(const cv::Mat& image, ScreenOrient orientation, unsigned char* alpha) {
    if (!alpha || image.empty()) return -15;
    if (!m_loaded) return VORPA_ERR_NOT_INITED;
    if (orientation == kClockwiseRotate_Unknown) orientation = kClockwiseRotate_0;
    cv::Mat frame = image;
    cv::Mat upright = m_rotator.Rotate(frame, orientation);
    if (!upright.isContinuous()) upright = upright.clone();
    if (m_predictor->Predict(upright) != 0) return VORPA_ERR_NET;
    const ModelOutput H = m_predictor->GetRawOutput(m_hairOutput);
    const ModelOutput S = m_predictor->GetRawOutput(m_skinOutput);
    // The hair output must cover the mask exactly, one value per pixel.
    if (!H.data || H.height != upright.rows || H.width != upright.cols || H.channels != 1) return VORPA_ERR_NET;
    const int rows = H.height, cols = H.width;
    if (m_refine && S.data && S.height == rows && S.width == cols && S.channels >= 1) {
        cv::Mat A(rows, cols, CV_32F), K(rows, cols, CV_32F);
        for (int64_t i = 0; i < int64_t(rows) * cols; ++i) {
            A.ptr<float>()[i] = modules::OutputValueAt(H, i);
            K.ptr<float>()[i] = modules::OutputValueAt(S, i * S.channels + S.channels - 1);
        }
        cv::GaussianBlur(A, A, cv::Size(m_hairKernel, m_hairKernel), m_hairSigma);
        cv::GaussianBlur(K, K, cv::Size(m_skinKernel, m_skinKernel), m_skinSigma);
        for (int64_t i = 0; i < int64_t(rows) * cols; ++i) {
            const float x = std::min(m_hairGain * A.ptr<float>()[i], 1.0f) * 255.0f;
            alpha[i] = ToByte(x - std::min(m_skinWeight * K.ptr<float>()[i], 1.0f) * x);
        }
    } else {
        for (int64_t i = 0; i < int64_t(rows) * cols; ++i) alpha[i] = ToByte(modules::OutputValueAt(H, i) * 255.0f);
    }
    m_rotator.RotateInPlace(alpha, rows, cols, CV_8UC1, orientation);
    return VORPA_OK;
}

float HairParser::GetTrackingSpeed(const cv::Mat& image) {
    cv::cvtColor(image, m_curGray, cv::COLOR_BGR2GRAY);
    double sum = 0.0;
    if (m_hasPrevious && m_prevGray.size() == m_curGray.size()) {
        cv::Mat flow;
        m_flow->calc(m_curGray, m_prevGray, flow);
        if (flow.cols != m_outWidth || flow.rows != m_outHeight) {
            cv::resize(flow, flow, cv::Size(m_outWidth, m_outHeight), 0, 0, cv::INTER_LINEAR);
        }
        cv::Mat map(m_outHeight, m_outWidth, CV_32FC2);
        for (int r = 0; r < m_outHeight; ++r) {
            const cv::Point2f* f = flow.ptr<cv::Point2f>(r);
            cv::Point2f* m = map.ptr<cv::Point2f>(r);
            float* len = m_flowLength + size_t(r) * m_outWidth;
            for (int c = 0; c < m_outWidth; ++c) {
                len[c] = f[c].x * f[c].x + f[c].y * f[c].y;
                sum += len[c];
                m[c] = cv::Point2f(float(c) + f[c].x, float(r) + f[c].y);
            }
        }
        const cv::Mat last(m_outHeight, m_outWidth, CV_8UC1, m_lastMask);
        cv::Mat warped(m_outHeight, m_outWidth, CV_8UC1, m_warpedMask);
        cv::remap(last, warped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
    return static_cast<float>(sum / (double(m_inWidth) * m_inHeight));
}

void HairParser::FixAlphaByTracking(unsigned char* alpha) {
    if (!m_hasPrevious) return;
    const size_t n = size_t(m_outWidth) * size_t(m_outHeight);
    if (!m_run) {
        std::memcpy(alpha, m_warpedMask, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const float l = m_flowLength[i];
        const float w = std::min(1.0f - 0.9f / (l * l + 1.0f), 0.5f);
        const float p = m_warpedMask[i];
        alpha[i] = static_cast<unsigned char>(p + (float(alpha[i]) - p) * w);
    }
}

float HairParser::GetHairParam() {
    // Before the first frame there is nothing to measure: the stored value.
    if (m_released || m_frame.empty() || !m_lastMask) return m_hairParam;
    const cv::Mat mask(m_outHeight, m_outWidth, CV_8UC1, m_lastMask);
    float value = PrepareHair(m_frame, mask);
    if (m_tracking && m_hairParam > 0.1f) value = 0.95f * m_hairParam + 0.05f * value;
    m_hairParam = value;
    return value;
}

cv::Rect HairParser::GetHairBbox() {
    if (!m_lastMask) return m_box;
    const cv::Rect box = CalcHairBbox(cv::Mat(m_outHeight, m_outWidth, CV_8UC1, m_lastMask));
    if (m_box == cv::Rect()) {
        m_box = box;
        return box;
    }
    const float iou = GetIou(box, m_box);
    const float r = iou * iou * iou * iou * iou * iou;
    auto blend = [r](int now, int before) { return static_cast<int>((1.0f - r) * float(now) + r * float(before)); };
    m_box = cv::Rect(blend(box.x, m_box.x), blend(box.y, m_box.y), blend(box.width, m_box.width),
                     blend(box.height, m_box.height));
    return m_box;
}

void HairParser::ReleaseData() {
    std::free(m_lastMask);
    std::free(m_warpedMask);
    std::free(m_flowLength);
    m_lastMask = m_warpedMask = nullptr;
    m_flowLength = nullptr;
}

void HairParser::Release() {
    m_released = true;
    m_predictor.reset();
    m_loaded = false;
    ReleaseData();
}

float PrepareHair(const cv::Mat& frame, const cv::Mat& mask) {
    CV_Assert(frame.depth() == CV_8U && frame.channels() == 3);
    cv::Mat M;
    cv::Mat first = mask;
    if (mask.channels() == 3) cv::extractChannel(mask, first, 0);
    if (first.depth() == CV_32F) {
        M = first;
    } else {
        first.convertTo(M, CV_32F, 1.0 / 255.0);
    }
    const cv::Mat ones = M > 0.1f;
    const int n = cv::countNonZero(ones);
    cv::Mat small, lab;
    cv::resize(frame, small, M.size(), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(small, lab, cv::COLOR_BGR2Lab);
    cv::Mat L;
    cv::extractChannel(lab, L, 0);
    L.convertTo(L, CV_32F);
    cv::Mat onesF;
    ones.convertTo(onesF, CV_32F, 1.0 / 255.0);
    const double hairSum = cv::sum(L.mul(onesF))[0];
    const double hairMean = n > 0 ? hairSum / n * 0.8 : 0.0;
    return static_cast<float>(hairMean / (cv::mean(L)[0] + 0.000001));
}

cv::Rect CalcHairBbox(const cv::Mat& mask) {
    const cv::Mat binary = mask > 30;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(binary, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    if (contours.empty()) return cv::Rect();
    double largest = 0.0;
    std::vector<double> areas(contours.size());
    for (size_t i = 0; i < contours.size(); ++i) {
        areas[i] = cv::contourArea(contours[i]);
        largest = std::max(largest, areas[i]);
    }
    cv::Rect box;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (hierarchy[i][3] >= 0 || areas[i] < 0.002 * largest) continue;
        box = mergeRect(box, cv::boundingRect(contours[i]));
    }
    return box;
}

cv::Rect mergeRect(const cv::Rect& a, const cv::Rect& b) {
    if (a.width > 0 && a.height > 0) return (b.width >= 1 && b.height >= 1) ? (a | b) : a;
    return b;
}

float GetIou(cv::Rect a, cv::Rect b) {
    const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    const float area = (w < 0 || h < 0) ? 0.0f : float(w) * float(h);
    return area / (float(a.width) * a.height + float(b.width) * b.height - area + 0.00000001f);
}

}  // namespace hair
}  // namespace vorpa
