#include "vision/modules/skyseg/src/SkySeg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/OutputValues.h"

namespace vorpa {
namespace skyseg {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;

namespace {

constexpr int kBlendEntries = 850;
// Slow frames (mean squared flow below this) may go without the network.
constexpr float kSlowSpeed = 0.3f;
constexpr int64_t kMaxSkipped = 5;

// Weight of the fresh mask against the warped one by squared motion: 0.25
// for a still pixel rising to about 0.97 for fast ones.
struct BlendTable {
    float w[kBlendEntries];
    BlendTable() {
        for (int i = 0; i < kBlendEntries; ++i) {
            w[i] = static_cast<float>(0.25 + 0.0017 * i - 0.000001 * double(i) * i);
        }
    }
};
const BlendTable& Blend() {
    static const BlendTable table;
    return table;
}


}  // namespace

struct SkySeg::Flow {
    cv::Ptr<cv::DISOpticalFlow> dis;
    cv::Mat prevGray;
    cv::Mat curGray;
};

SkySeg::SkySeg() : m_key(package::packageKey("skyseg")) {}

SkySeg::~SkySeg() { Release(); }

int SkySeg::InitModelFromBuf(const std::string& /*name*/, const char* buf, int len) {
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) Predictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    package::ModelPackage pack(m_key);
    if (!buf || len <= 0 || pack.InitFromBuf(buf, len) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> model;
    if (pack.Extract("base", model) != 0 || !model.count("config") || !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    const std::string& weight = model["weight"];
    if (m_predictor->Init(model["config"], weight.data(), static_cast<int>(weight.size()), {"data"}, {"softmax"}, 8,
                          128) != 0) {
        m_ready = false;
        return 1;
    }
    m_ready = true;
    // A network loaded after the parameters must take their size.
    if (m_prevMask) {
        const bool turned = m_orientation == kClockwiseRotate_90 || m_orientation == kClockwiseRotate_270;
        Reshape(turned ? m_inHeight : m_inWidth, turned ? m_inWidth : m_inHeight);
    }
    return VORPA_OK;
}

int SkySeg::InitModel(const std::string& name, const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = InitModelFromBuf(name, reinterpret_cast<const char*>(data), len);
    std::free(data);
    return rc;
}

void SkySeg::FreeBuffers() {
    std::free(m_rotScratch);
    std::free(m_prevMask);
    std::free(m_warpedMask);
    std::free(m_motion);
    m_rotScratch = m_prevMask = m_warpedMask = nullptr;
    m_motion = nullptr;
}

int SkySeg::InitParam(int width, int height) {
    if (width < 1 || height < 1 || int64_t(width) * height > (int64_t(1) << 26)) return VORPA_ERR_INVALID_ARG;
    // A second call replaces the buffers of the first.
    FreeBuffers();
    const size_t n = size_t(width) * size_t(height);
    m_rotScratch = static_cast<uint8_t*>(std::calloc(n, 1));
    m_prevMask = static_cast<uint8_t*>(std::calloc(n, 1));
    m_warpedMask = static_cast<uint8_t*>(std::calloc(n, 1));
    m_motion = static_cast<float*>(std::calloc(n, sizeof(float)));
    std::unique_ptr<Flow> flow(new (std::nothrow) Flow());
    if (!m_rotScratch || !m_prevMask || !m_warpedMask || !m_motion || !flow) {
        FreeBuffers();
        return VORPA_ERR_ALLOC;
    }
    flow->dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    m_flow = std::move(flow);
    m_inWidth = m_outWidth = width;
    m_inHeight = m_outHeight = height;
    m_orientation = kClockwiseRotate_0;
    m_run = true;
    m_hasPrevious = false;
    m_tracking = true;
    m_skipCounter = 0;
    m_networkRuns = 0;
    if (m_ready) Reshape(width, height);
    return VORPA_OK;
}

void SkySeg::GetInputShape(int* width, int* height) const {
    if (width) *width = m_inWidth;
    if (height) *height = m_inHeight;
}

void SkySeg::GetOutputShape(int* width, int* height) const {
    if (width) *width = m_outWidth;
    if (height) *height = m_outHeight;
}

int SkySeg::Reshape(int width, int height) {
    return m_predictor ? m_predictor->NetReshape(width, height) : VORPA_ERR_NOT_INITED;
}

int SkySeg::Process(const cv::Mat& image, int orientation, uint8_t* mask, bool invert) {
    bool changed = false;
    UpdateOrient(m_orientation, static_cast<ScreenOrient>(orientation), changed);
    if (changed && m_orientation <= kClockwiseRotate_270) {
        const bool turned = m_orientation == kClockwiseRotate_90 || m_orientation == kClockwiseRotate_270;
        Reshape(turned ? m_inHeight : m_inWidth, turned ? m_inWidth : m_inHeight);
    }
    m_run = true;
    if (m_tracking) {
        const float speed = GetTrackingSpeed(image);
        if (speed < kSlowSpeed && m_hasPrevious) {
            m_run = false;
            if (m_skipCounter++ >= kMaxSkipped) m_run = true;
        }
    }
    if (m_run) {
        const int rc = Inference(image, m_orientation, mask);
        if (rc != 0) {
            // Keep the history as it was: the next frame is compared with
            // the last frame that produced a mask.
            VorpaLog("sky segmentation network failed: %d\n", rc);
            return VORPA_ERR_NET;
        }
        ++m_networkRuns;
        m_skipCounter = 0;
    }
    if (m_tracking) FixAlphaByTracking(mask);
    const size_t n = size_t(m_outWidth) * size_t(m_outHeight);
    std::memcpy(m_prevMask, mask, n);
    m_hasPrevious = true;
    if (m_flow) cv::swap(m_flow->prevGray, m_flow->curGray);
    if (invert) {
        for (size_t i = 0; i < n; ++i) mask[i] = static_cast<uint8_t>(255 - mask[i]);
    }
    return VORPA_OK;
}

float SkySeg::GetTrackingSpeed(const cv::Mat& image) {
    cv::cvtColor(image, m_flow->curGray, cv::COLOR_BGR2GRAY);
    if (!m_hasPrevious || m_flow->prevGray.size() != m_flow->curGray.size()) return 0.0f;
    cv::Mat flow;
    m_flow->dis->calc(m_flow->curGray, m_flow->prevGray, flow);
    if (flow.cols != m_outWidth || flow.rows != m_outHeight) {
        cv::resize(flow, flow, cv::Size(m_outWidth, m_outHeight), 0, 0, cv::INTER_LINEAR);
    }
    cv::Mat map(m_outHeight, m_outWidth, CV_32FC2);
    double sum = 0.0;
    for (int i = 0; i < m_outHeight; ++i) {
        const cv::Point2f* f = flow.ptr<cv::Point2f>(i);
        cv::Point2f* m = map.ptr<cv::Point2f>(i);
        float* motion = m_motion + size_t(i) * m_outWidth;
        for (int j = 0; j < m_outWidth; ++j) {
            const float mag = f[j].x * f[j].x + f[j].y * f[j].y;
            motion[j] = mag;
            sum += mag;
            m[j] = cv::Point2f(float(j) + f[j].x, float(i) + f[j].y);
        }
    }
    const cv::Mat prev(m_outHeight, m_outWidth, CV_8UC1, m_prevMask);
    cv::Mat warped(m_outHeight, m_outWidth, CV_8UC1, m_warpedMask);
    cv::remap(prev, warped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return static_cast<float>(sum / (double(m_inWidth) * m_inHeight));
}

void SkySeg::FixAlphaByTracking(uint8_t* mask) {
    if (!m_hasPrevious) return;
    const size_t n = size_t(m_outWidth) * size_t(m_outHeight);
    if (!m_run) {
        std::memcpy(mask, m_warpedMask, n);
        return;
    }
    const BlendTable& table = Blend();
    for (size_t i = 0; i < n; ++i) {
        const float motion = m_motion[i];
        if (!(motion < float(kBlendEntries))) continue;  // fast pixels keep the new value
        const int k = static_cast<int>(motion);
        const float warped = m_warpedMask[i];
        mask[i] = static_cast<uint8_t>(warped + (float(mask[i]) - warped) * table.w[k]);
    }
}

int SkySeg::Inference(const cv::Mat& image, int orientation, uint8_t* mask) {
    if (!mask || image.empty()) return 1;
    if (!m_ready) return VORPA_ERR_NOT_INITED;
    cv::Mat turned;
    switch (orientation) {
        case 1:
            cv::transpose(image, turned);
            cv::flip(turned, turned, 1);
            break;
        case 2:
            cv::flip(image, turned, -1);
            break;
        case 3:
            cv::transpose(image, turned);
            cv::flip(turned, turned, -1);
            break;
        default:
            turned = image;
            break;
    }
    if (!turned.isContinuous()) turned = turned.clone();
    if (m_predictor->Predict(turned) != 0) return VORPA_ERR_NET;
    const ModelOutput out = m_predictor->GetRawOutput("softmax");
    // The output must hold two values for every pixel of the turned image.
    if (!out.data || out.channels != 2 || out.width != turned.cols || out.height != turned.rows) {
        return VORPA_ERR_NET;
    }
    const int rows = turned.rows, cols = turned.cols;
    uint8_t* dst = (orientation >= 1 && orientation <= 3) ? m_rotScratch : mask;
    for (int64_t i = 0; i < int64_t(rows) * cols; ++i) {
        const float bg = modules::OutputValueAt(out, 2 * i);
        const float sky = modules::OutputValueAt(out, 2 * i + 1);
        const float sum = bg + sky;
        // A pixel without any evidence (or a negative score) is not sky.
        float v = sum > 0.0f ? sky * 255.0f / sum : 0.0f;
        v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
        dst[i] = static_cast<uint8_t>(v);
    }
    if (dst == mask) return VORPA_OK;
    const cv::Mat scratch(rows, cols, CV_8UC1, m_rotScratch);
    cv::Mat back(m_outHeight, m_outWidth, CV_8UC1, mask);
    cv::Mat tmp;
    switch (orientation) {
        case 1:
            cv::transpose(scratch, tmp);
            cv::flip(tmp, back, 0);
            break;
        case 2:
            cv::flip(scratch, back, -1);
            break;
        default:
            cv::transpose(scratch, tmp);
            cv::flip(tmp, back, -1);
            break;
    }
    return VORPA_OK;
}

int SkySeg::ContainsSky(const uint8_t* mask, int width, int height) {
    if (!mask || width < 1 || height < 1) return 0;
    auto sky = [&](int r, int c) { return mask[size_t(r) * width + c] > 230; };
    int top = 0, bottom = 0, left = 0, right = 0;
    bool found = false;
    for (int r = 0; r < height && !found; ++r) {
        for (int c = 0; c < width; ++c) {
            if (sky(r, c)) {
                top = r;
                found = true;
                break;
            }
        }
    }
    found = false;
    for (int r = height - 1; r >= 1 && !found; --r) {
        for (int c = 0; c < width; ++c) {
            if (sky(r, c)) {
                bottom = r;
                found = true;
                break;
            }
        }
    }
    found = false;
    for (int c = 0; c < width && !found; ++c) {
        for (int r = 0; r < height; ++r) {
            if (sky(r, c)) {
                left = c;
                found = true;
                break;
            }
        }
    }
    found = false;
    for (int c = width - 1; c >= 1 && !found; --c) {
        for (int r = height - 1; r >= 1; --r) {
            if (sky(r, c)) {
                right = c;
                found = true;
                break;
            }
        }
    }
    const int rowStep = (bottom - top) / 4;
    const int colStep = (right - left) / 4;
    if (rowStep <= 0 || colStep <= 0) return 0;
    const float inv = 1.0f / float(rowStep * colStep);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            int count = 0;
            for (int r = top + i * rowStep; r < top + (i + 1) * rowStep; ++r) {
                for (int c = left + j * colStep; c < left + (j + 1) * colStep; ++c) count += sky(r, c);
            }
            if (double(float(count) * inv) > 0.9) return 1;
        }
    }
    return 0;
}

void SkySeg::Release() {
    m_predictor.reset();
    m_flow.reset();
    FreeBuffers();
    m_ready = false;
}

}  // namespace skyseg
}  // namespace vorpa
