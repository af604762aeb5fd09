#include "vision/core/ssd/Detector.h"

#include <algorithm>
#include <new>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace private_utils {
namespace ssd {

namespace {

// The side rounded to a multiple of the stride: up when the remainder is
// above half the stride, else down; never below one stride (a zero-sized
// input would leave no scale to divide by).
int RoundToStride(int side, int stride) {
    if (stride < 1) return std::max(side, 1);
    const int q = side % stride;
    int rounded = side;
    if (q > stride / 2)
        rounded = side - q + stride;
    else if (q != 0)
        rounded = side - q;
    return std::max(rounded, stride);
}

// Truncation toward zero of a finite box coordinate in frame pixels.
int32_t Trunc(float v) {
    if (!(v > -2.0e9f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2.0e9f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace

Detector::Detector() = default;

Detector::~Detector() = default;

void Detector::Adopt(std::unique_ptr<MultiScaleProposalLayer> layer, const std::vector<int>& strides, int bit_width,
                     SideMode mode) {
    m_layer = std::move(layer);
    m_bit_width = bit_width;
    m_mode = mode;
    m_largest_stride = strides.empty() ? 0 : *std::max_element(strides.begin(), strides.end());
}

int Detector::Init(std::vector<int> base_sizes, std::vector<int> min_sizes, std::vector<int> strides,
                   std::vector<std::vector<float>> scales, std::vector<std::vector<float>> ratios, int top_n,
                   int max_kept, float nms_threshold, float score_threshold, int bit_width, SideMode mode) {
    std::unique_ptr<MultiScaleProposalLayer> layer(new (std::nothrow) MultiScaleProposalLayer());
    if (!layer) return VORPA_ERR_ALLOC;
    if (const int rc = layer->Init(base_sizes, min_sizes, strides, scales, ratios, top_n, max_kept, nms_threshold,
                                   score_threshold, bit_width))
        return rc;
    Adopt(std::move(layer), strides, bit_width, mode);
    return VORPA_OK;
}

int DetectorTorch::Init(std::vector<int> base_sizes, std::vector<int> min_sizes, std::vector<int> strides,
                        std::vector<std::vector<float>> scales, std::vector<std::vector<float>> ratios, int top_n,
                        int max_kept, float nms_threshold, float score_threshold, int bit_width, SideMode mode,
                        float offset) {
    std::unique_ptr<MultiScaleProposalLayerTorch> layer(new (std::nothrow) MultiScaleProposalLayerTorch());
    if (!layer) return VORPA_ERR_ALLOC;
    if (const int rc = layer->Init(base_sizes, min_sizes, strides, scales, ratios, top_n, max_kept, nms_threshold,
                                   score_threshold, bit_width, offset))
        return rc;
    Adopt(std::move(layer), strides, bit_width, mode);
    return VORPA_OK;
}

int Detector::InitModel(const std::string& config, const char* weights, int weight_len,
                        std::vector<std::string>& box_names, std::vector<std::string>& score_names) {
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) predict::Predictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    m_box_names = box_names;
    m_score_names = score_names;
    std::vector<std::string> outputs{"data"};
    outputs.insert(outputs.end(), box_names.begin(), box_names.end());
    outputs.insert(outputs.end(), score_names.begin(), score_names.end());
    return m_predictor->Init(config, weights, weight_len, {"data"}, outputs, m_bit_width, 128);
}

int Detector::SetMaxSideLen(int length) {
    if (m_mode != kMaxSide) return VORPA_ERR_INVALID_ARG;
    m_max_side = length;
    return VORPA_OK;
}

int Detector::SetMinSideLen(int length) {
    if (m_mode != kMinSide) return VORPA_ERR_INVALID_ARG;
    m_min_side = length;
    return VORPA_OK;
}

bool Detector::InputSize(int W, int H) {
    const int L = m_mode == kMaxSide ? m_max_side : m_min_side;
    if (L < 1 || W < 1 || H < 1) return false;
    // The reference side is the shorter one in min mode, the longer in max mode.
    const bool width_is_reference = m_mode == kMaxSide ? W >= H : W < H;
    const int reference = width_is_reference ? W : H, other = width_is_reference ? H : W;
    const double scale = static_cast<double>(L) / reference;
    const int raw = static_cast<int>(scale * other);
    const int rounded = RoundToStride(raw, m_largest_stride);
    const float other_scale = static_cast<float>(static_cast<double>(rounded) / other);
    if (width_is_reference) {
        m_input_width = m_raw_width = L;
        m_raw_height = raw;
        m_input_height = rounded;
        m_x_scale = static_cast<float>(scale);
        m_y_scale = other_scale;
    } else {
        m_input_height = m_raw_height = L;
        m_raw_width = raw;
        m_input_width = rounded;
        m_y_scale = static_cast<float>(scale);
        m_x_scale = other_scale;
    }
    return true;
}

int Detector::Detect(cv::Mat image, std::vector<cv::Rect2f>& rects, std::vector<float>& scores) {
    rects.clear();
    scores.clear();
    m_frame_width = image.cols;
    m_frame_height = image.rows;
    if (image.empty()) return VORPA_ERR_EMPTY;
    if (!InputSize(image.cols, image.rows)) return VORPA_ERR_INVALID_ARG;
    cv::resize(image, m_scaled, cv::Size(m_input_width, m_input_height), 0, 0, cv::INTER_NEAREST);
    std::vector<AIRect>& boxes = m_frame_boxes;
    if (const int rc = Inference(m_scaled, boxes, scores)) return rc;
    GetBox(boxes, scores);
    for (const AIRect& r : boxes)
        rects.emplace_back(static_cast<float>(r.left), static_cast<float>(r.top),
                           static_cast<float>(r.right) - static_cast<float>(r.left) + 1,
                           static_cast<float>(r.bottom) - static_cast<float>(r.top) + 1);
    return VORPA_OK;
}

int Detector::Inference(cv::Mat image, std::vector<AIRect>&, std::vector<float>&) {
    if (image.empty()) return VORPA_ERR_EMPTY;
    if (!m_predictor) return VORPA_ERR_NOT_INITED;
    if (const int rc = m_predictor->NetReshape(image.cols, image.rows)) return rc;
    return m_predictor->Predict(image);
}

int Detector::GetBox(std::vector<AIRect>& boxes, std::vector<float>& scores) {
    boxes.clear();
    scores.clear();
    if (!m_predictor || !m_layer || !(m_x_scale > 0.0f) || !(m_y_scale > 0.0f)) return VORPA_OK;
    // The views and their pointers are rebuilt in kept lists every frame.
    m_box_views.clear();
    m_score_views.clear();
    for (const std::string& name : m_box_names) m_box_views.push_back(m_predictor->GetRawOutput(name));
    for (const std::string& name : m_score_names) m_score_views.push_back(m_predictor->GetRawOutput(name));
    m_box_ptrs.clear();
    m_score_ptrs.clear();
    for (auto& v : m_box_views) m_box_ptrs.push_back(&v);
    for (auto& v : m_score_views) m_score_ptrs.push_back(&v);
    std::vector<Box>& found = m_found;
    m_layer->GetProposalsInto(m_box_ptrs, m_score_ptrs, m_input_width, m_input_height, found);
    for (const Box& b : found) {
        AIRect r;
        r.left = Trunc(b.x1 / m_x_scale);
        r.top = Trunc(b.y1 / m_y_scale);
        r.right = Trunc(b.x2 / m_x_scale);
        r.bottom = Trunc(b.y2 / m_y_scale);
        boxes.push_back(r);
        scores.push_back(b.score);
    }
    return VORPA_OK;
}

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
