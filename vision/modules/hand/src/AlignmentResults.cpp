// The tracker's 3D, segmentation and finger-ring results, and the optical-flow
// stabilisation both mask paths share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/ValueConversions.h"
#include "vision/modules/hand/src/Alignment.h"

namespace vorpa {
namespace hand {

namespace {

constexpr int kRingState = 109;
constexpr int kRingRotations = 96;

// Mean pose the ring regressor starts from: camera, 16 joint rotations of six
// values, 10 shape values.
const float kRingMeanState[kRingState] = {
    1.1f,     0.0f,     0.0f,                                                  //
    1.0f,     0.0f,     0.0f,     0.0f,     -1.0f,    0.0f,                    //
    0.91373f, -0.40589f, -0.01867f, 0.40118f, 0.90850f, -0.11701f,             //
    0.72573f, -0.68083f, 0.09887f, 0.68767f, 0.72217f, -0.07470f,              //
    0.97821f, -0.19116f, 0.08107f, 0.18243f, 0.97769f, 0.10407f,               //
    0.86194f, -0.50082f, -0.07896f, 0.50669f, 0.85640f, 0.09918f,              //
    0.76072f, -0.64148f, -0.09906f, 0.64908f, 0.75229f, 0.11291f,              //
    0.93927f, -0.33190f, 0.08725f, 0.33015f, 0.94331f, 0.03423f,               //
    0.79633f, -0.60350f, 0.04057f, 0.51846f, 0.71559f, 0.46810f,               //
    0.87266f, -0.48823f, 0.00965f, 0.47442f, 0.85233f, 0.22013f,               //
    0.99508f, -0.08858f, 0.04436f, 0.06654f, 0.92936f, 0.36312f,               //
    0.80165f, -0.59668f, 0.03633f, 0.58494f, 0.79550f, 0.15820f,               //
    0.80714f, -0.58910f, -0.03865f, 0.57225f, 0.76460f, 0.29651f,              //
    0.92280f, -0.37323f, 0.09563f, 0.35032f, 0.91612f, 0.19493f,               //
    0.96026f, -0.18978f, -0.20466f, -0.03040f, 0.65778f, -0.75260f,            //
    0.99829f, 0.05717f, -0.01251f, -0.04418f, 0.87633f, 0.47969f,              //
    0.96167f, -0.27269f, 0.02882f, 0.24882f, 0.82360f, -0.50968f,              //
    0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f, 0.0f, 0.0f,
};

struct RingBone {
    int a, b;
    double reference;
    bool finger;  // taken for ring positions 1..5 (all are taken for 6)
};

// The hand walk from point 1 on; the wrist-to-base lengths and each finger's
// last bone are left out for a finger ring.
const RingBone kRingBones[24] = {
    {1, 2, 45.450, true},    {0, 1, 74.786, false},   {1, 5, 106.046, true},  {2, 3, 44.935, true},
    {3, 4, 32.213, false},   {5, 6, 60.533, true},    {0, 5, 149.956, false}, {5, 9, 39.433, true},
    {6, 7, 39.074, true},    {7, 8, 27.488, false},   {9, 10, 72.829, true},  {0, 9, 147.439, false},
    {9, 13, 39.580, true},   {10, 11, 38.938, true},  {11, 12, 28.869, false}, {13, 14, 68.381, true},
    {0, 13, 139.827, false}, {13, 17, 38.027, true},  {14, 15, 38.270, true}, {15, 16, 30.500, false},
    {17, 18, 47.690, true},  {0, 17, 129.716, false}, {18, 19, 30.613, true}, {19, 20, 20.308, false},
};

int64_t Count(const brevalto::LayerOutput& v) {
    if (!v.data || v.num <= 0 || v.width <= 0 || v.height <= 0 || v.channel <= 0) return 0;
    return int64_t{v.num} * v.height * v.width * v.channel;
}

inline float At(const brevalto::LayerOutput& v, int64_t i) {
    switch (v.type) {
        case 4:
            return static_cast<const float*>(v.data)[i];
        case 2:
            return std::ldexp(static_cast<float>(static_cast<const int16_t*>(v.data)[i]), -v.fl);
        default:
            return std::ldexp(static_cast<float>(static_cast<const int8_t*>(v.data)[i]), -v.fl);
    }
}

// Index of the first largest of n values at stride `step` from `first`.
template <class T>
int ArgMax(const T* data, int n, int step, int first) {
    const T* p = data + first;
    T best = p[0];
    int at = 0;
    for (int i = 1; i < n; ++i) {
        const T v = p[static_cast<int64_t>(i) * step];
        if (v > best) best = v, at = i;
    }
    return at;
}

// The same over a view of any element type (a fixed-point scale keeps the
// order, so raw values are compared).
int ArgMaxOf(const brevalto::LayerOutput& v, int n, int step, int first) {
    switch (v.type) {
        case 4:
            return ArgMax(static_cast<const float*>(v.data), n, step, first);
        case 2:
            return ArgMax(static_cast<const int16_t*>(v.data), n, step, first);
        default:
            return ArgMax(static_cast<const int8_t*>(v.data), n, step, first);
    }
}

bool Readable(const brevalto::LayerOutput& v) { return v.type == 1 || v.type == 2 || v.type == 4; }

// Grey by the crop's channel count: four channels with the BGRA weighting
// (as the mask networks were trained), three with the BGR one.
void ToGrey(const cv::Mat& crop, cv::Mat& grey) {
    if (crop.channels() == 4)
        cv::cvtColor(crop, grey, cv::COLOR_BGRA2GRAY);
    else if (crop.channels() == 3)
        cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    else
        crop.copyTo(grey);
}

void ZeroTriples(std::vector<std::vector<float>>& out) { out.assign(21, std::vector<float>(3, 0.0f)); }

}  // namespace

int Alignment::GetHand3dResult(const std::vector<cv::Point2f>& K, const cv::Rect& r, const cv::Mat& frame,
                               std::vector<std::vector<float>>& out, const float& leftProbability) {
    const int W = frame.cols, H = frame.rows;
    if (K.size() != static_cast<size_t>(kHandKeyPoints)) {
        ZeroTriples(out);
        return -101;
    }
    const int x0 = std::max(0, static_cast<int>(r.x - 0.025 * r.width));
    const int y0 = std::max(0, static_cast<int>(r.y - 0.025 * r.height));
    const int w0 = std::min(static_cast<int>(W - 1 - x0), static_cast<int>(1.05 * r.width));
    const int h0 = std::min(static_cast<int>(H - 1 - y0), static_cast<int>(1.05 * r.height));
    if (!(x0 < W && y0 < H && w0 >= 1 && h0 >= 1 && x0 + w0 <= W && y0 + h0 <= H)) {
        ZeroTriples(out);
        return -101;
    }

    // Normalise into a square-ish box around the points.  Both extents use
    // the horizontal pad, as the network was trained.
    cv::Point2f mn(static_cast<float>(W), static_cast<float>(H)), mx(-1.0f, -1.0f);
    for (int i = 0; i < 21; ++i) {
        mn.x = std::min(mn.x, K[i].x), mn.y = std::min(mn.y, K[i].y);
        mx.x = std::max(mx.x, K[i].x), mx.y = std::max(mx.y, K[i].y);
    }
    const double bx = mx.x - mn.x + 1, by = mx.y - mn.y + 1;
    const double side = 1.2 * std::max(bx, by);
    const double padX = (side - bx) / 2, padY = (side - by) / 2;
    const double ox = mn.x - padX, oy = mn.y - padY;
    const double ex = mx.x + padX - ox + 1, ey = mx.y + padX - oy + 1;

    if (!m_kp3dNet) return -101;
    const brevalto::LayerOutput in = m_kp3dNet->Extract("data");
    if (in.type != 1 || Count(in) < 42) return -101;
    int8_t* dst = static_cast<int8_t*>(in.data);
    for (int i = 0; i < 21; ++i) {
        const double u = (K[i].x - ox) / ex, v = (K[i].y - oy) / ey;
        // 7 fraction bits, low 8 bits kept.
        dst[2 * i] = static_cast<int8_t>(static_cast<uint8_t>(static_cast<int>(static_cast<float>(u) * 128) & 0xFF));
        dst[2 * i + 1] =
            static_cast<int8_t>(static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * 128) & 0xFF));
    }
    m_kp3dNet->Inference();
    const brevalto::LayerOutput o = m_kp3dNet->getOutput();
    if (o.type != 1 || Count(o) < 63) return -101;
    const int8_t* src = static_cast<const int8_t*>(o.data);
    float fresh[63];
    for (int i = 0; i < 63; ++i) fresh[i] = std::ldexp(static_cast<float>(src[i]), -o.fl);
    if (leftProbability > 0.5f)
        for (int i = 0; i < 21; ++i) fresh[3 * i + 2] = -fresh[3 * i + 2];

    bool blend = out.size() == 21;
    for (const auto& t : out) blend = blend && t.size() == 3;
    if (blend) {
        for (int i = 0; i < 21; ++i)
            for (int c = 0; c < 3; ++c) {
                const float n = fresh[3 * i + c];
                out[i][c] = n + m_alpha3d * (out[i][c] - n);
            }
    } else {
        out.assign(21, std::vector<float>(3));
        for (int i = 0; i < 21; ++i)
            for (int c = 0; c < 3; ++c) out[i][c] = fresh[3 * i + c];
    }
    return 0;
}

int Alignment::init_optflow(int rows, int cols) {
    m_flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    m_grid.create(rows, cols, CV_32FC2);
    m_map.create(rows, cols, CV_32FC2);
    m_mask = cv::Mat::zeros(rows, cols, CV_8UC1);
    for (int i = 0; i < rows; ++i) {
        cv::Vec2f* row = m_grid.ptr<cv::Vec2f>(i);
        for (int k = 0; k < cols; ++k) row[k] = cv::Vec2f(static_cast<float>(k), static_cast<float>(i));
    }
    m_hasPrevMask = false;
    m_freshMask = true;
    m_flowReady = true;
    return 1;
}

float Alignment::getTrackingV(const cv::Mat& crop) {
    ToGrey(crop, m_grey);
    double v = 0.0;
    if (m_hasPrevMask && m_prevGrey.size() == m_grey.size() && m_prevMask.size() == m_grey.size()) {
        m_flow->calc(m_grey, m_prevGrey, m_flowField);
        cv::add(m_grid, m_flowField, m_map);
        cv::multiply(m_flowField, m_flowField, m_sqFlow);
        const cv::Scalar s = cv::sum(m_sqFlow);
        v = s[0] + s[1];
        cv::remap(m_prevMask, m_warped, m_map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
    m_grey.copyTo(m_prevGrey);
    return static_cast<float>(v / (double(crop.rows) * crop.cols));
}

int Alignment::fixAlphaByTracking() {
    if (!m_hasPrevMask || m_warped.size() != m_mask.size()) return 0;
    if (m_freshMask)
        cv::addWeighted(m_mask, 0.5, m_warped, 0.5, 0.0, m_mask);
    else
        m_warped.copyTo(m_mask);
    return 0;
}

void Alignment::MotionGate(const cv::Mat& crop) {
    m_freshMask = true;
    if (!m_flowReady) return;
    const float t = getTrackingV(crop);
    // A hand that barely moved keeps its warped mask: steadier and cheaper.
    if (t < 0.15f && m_hasPrevMask) m_freshMask = false;
}

void Alignment::GetHandSegResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param,
                                 cv::Mat& M) {
    const int W = frame.cols, H = frame.rows;
    int x0 = static_cast<int>(r.x - 0.075 * r.width), y0 = static_cast<int>(r.y - 0.075 * r.height);
    int w0 = static_cast<int>(1.15 * r.width), h0 = static_cast<int>(1.15 * r.height);
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    if (x0 + w0 >= W) w0 = W - 1 - x0;
    if (y0 + h0 >= H) h0 = H - 1 - y0;
    if (!(x0 < W && y0 < H && w0 >= 1 && h0 >= 1 && x0 + w0 <= W && y0 + h0 <= H)) return;
    if (!m_segNet) return;

    const brevalto::LayerOutput in = m_segNet->Extract("data");
    const int Ws = in.width, Hs = in.height;
    if (Ws < 1 || Hs < 1) return;
    if (m_mask.empty() || m_mask.rows != Hs || m_mask.cols != Ws || m_segW != Ws || m_segH != Hs) {
        m_segW = Ws, m_segH = Hs;
        init_optflow(Hs, Ws);
    }
    cv::resize(frame(cv::Rect(x0, y0, w0, h0)), m_square, cv::Size(Ws, Hs), 0, 0, cv::INTER_NEAREST);
    MotionGate(m_square);

    if (m_freshMask) {
        // The network's mask replaces this frame's only when it is there.
        if (!PrepareCrop(m_square, cv::Rect(0, 0, Ws, Hs), Ws, Hs, param.pixel_format, m_segResized, m_segBgr)) return;
        const int64_t count = int64_t{Ws} * Hs * 3;
        if (in.type != 1 || Count(in) < count) return;
        SubtractMean(m_segBgr.data, static_cast<signed char*>(in.data), static_cast<int>(count), 128);
        m_segNet->Inference();
        const brevalto::LayerOutput up = m_segNet->Extract("up2");
        if (up.type != 1 || up.height != Hs || up.width != Ws || Count(up) < int64_t{Ws} * Hs) return;
        const int8_t* src = static_cast<const int8_t*>(up.data);
        for (int i = 0; i < Hs; ++i) {
            uint8_t* row = m_mask.ptr<uint8_t>(i);
            for (int k = 0; k < Ws; ++k) row[k] = src[i * Ws + k] > 0 ? 255 : 0;
        }
    }
    if (m_flowReady) fixAlphaByTracking();
    m_mask.copyTo(m_prevMask);
    m_hasPrevMask = true;

    M = cv::Mat::zeros(H, W, CV_8UC1);
    cv::Mat target = M(cv::Rect(x0, y0, w0, h0));
    cv::resize(m_mask, target, target.size(), 0, 0, cv::INTER_LINEAR);
}

void Alignment::SmoothKeyPointsForRing() {
    if (!m_previous.empty() && m_previous.size() == m_current.size() && m_referenceSize > 0) {
        const double S = m_referenceSize;
        for (size_t k = 0; k < m_current.size(); ++k) {
            float* cur[2] = {&m_current[k].x, &m_current[k].y};
            const float prev[2] = {m_previous[k].x, m_previous[k].y};
            for (int c = 0; c < 2; ++c) {
                const float d = *cur[c] - prev[c];
                const float t = static_cast<float>(std::fabs(d) / S);
                const float a = std::min(1.0f, std::pow(64.0f * t, 6.0f));
                *cur[c] = prev[c] + a * d;
            }
        }
    }
    m_previous = m_current;
}

void Alignment::GetRingResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param,
                              std::vector<cv::Point2f>& K, float& leftProbability, std::vector<float>& scores,
                              std::vector<float>& R, const std::vector<float>& /*unused*/, cv::Mat& M, int mr,
                              int mc) {
    const int W = frame.cols, H = frame.rows;
    const int x0 = std::max(0, static_cast<int>(r.x - 0.075f * r.width));
    const int y0 = std::max(0, static_cast<int>(r.y - 0.075f * r.height));
    const int w0 = std::min(static_cast<int>(1.15f * r.width), W - x0);
    const int h0 = std::min(static_cast<int>(1.15f * r.height), H - y0);
    if (!(w0 >= 1 && h0 >= 1 && x0 < W && y0 < H && x0 + w0 <= W && y0 + h0 <= H)) {
        VorpaLog("invalid init_bbox for hand ring\n");
        return;
    }
    const cv::Rect crop(x0, y0, w0, h0);
    if (!UpdateLeftRight(frame, crop, param, false, leftProbability)) return;
    if (!m_ringBackboneNet || !m_ringRegressorNet) return;

    const brevalto::LayerOutput in = m_ringBackboneNet->Extract("data");
    const int Wr = in.width, Hr = in.height;
    if (Wr < 2 || Hr < 2) return;
    if (m_mask.empty() || m_mask.rows != Hr || m_mask.cols != Wr || m_ringW != Wr || m_ringH != Hr) {
        m_ringW = Wr, m_ringH = Hr;
        init_optflow(Hr, Wr);
    }

    // Pad to a square with the fixed fill the backbone was trained with
    // (isolated: the frame around the crop must not leak into the padding).
    int top = 0, bottom = 0, left = 0, right = 0;
    if (h0 > w0) left = (h0 - w0) / 2, right = h0 - w0 - left;
    if (w0 > h0) top = (w0 - h0) / 2, bottom = w0 - h0 - top;
    cv::copyMakeBorder(frame(crop), m_square, top, bottom, left, right, cv::BORDER_CONSTANT | cv::BORDER_ISOLATED,
                       cv::Scalar(Wr, Hr, 0, 0));
    const int Q = m_square.cols;
    cv::resize(m_square, m_squareSmall, cv::Size(Wr, Hr), 0, 0, cv::INTER_NEAREST);
    const bool left_hand = leftProbability > 0.5f;
    cv::Mat net_in = m_squareSmall;
    if (left_hand) {
        cv::flip(m_squareSmall, m_ringFlipped, 1);
        net_in = m_ringFlipped;
    }
    if (!PrepareCrop(net_in, cv::Rect(0, 0, Wr, Hr), Wr, Hr, param.pixel_format, m_ringResized, m_ringBgr)) return;
    const int64_t inCount = int64_t{Wr} * Hr * 3;
    if (in.type != 2 || Count(in) < inCount) return;
    SubtractMean16(m_ringBgr.data, static_cast<short*>(in.data), static_cast<int>(inCount), 128);
    m_ringBackboneNet->Inference();

    const brevalto::LayerOutput hm = m_ringBackboneNet->Extract("hm");
    const brevalto::LayerOutput seg = m_ringBackboneNet->Extract("seg");
    const brevalto::LayerOutput feat = m_ringBackboneNet->Extract("feat");
    if (!Readable(hm) || hm.height != Hr || hm.width != Wr || hm.channel < 21 || Count(hm) <= 0) return;
    if (!Readable(feat) || Count(feat) <= 0) return;
    const int64_t F = Count(feat);

    // Iterative regression from the mean pose.
    m_state.assign(kRingMeanState, kRingMeanState + kRingState);
    for (int it = 0; it < 3; ++it) {
        const brevalto::LayerOutput rin = m_ringRegressorNet->Extract("data");
        if (rin.type != 4 || Count(rin) < F + kRingState) return;
        float* dst = static_cast<float*>(rin.data);
        for (int64_t i = 0; i < F; ++i) dst[i] = At(feat, i);
        std::memcpy(dst + F, m_state.data(), kRingState * sizeof(float));
        m_ringRegressorNet->Inference();
        const brevalto::LayerOutput rout = m_ringRegressorNet->getOutput();
        if (!Readable(rout) || Count(rout) < kRingState) return;
        for (int i = 0; i < kRingState; ++i) m_state[i] += At(rout, i);
    }
    if (R.size() < static_cast<size_t>(kRingRotations)) R.assign(kRingRotations, std::numeric_limits<float>::lowest());
    if (R[0] >= -10.0f) {
        for (int k = 0; k < kRingRotations; ++k) R[k] = 0.8f * R[k] + (1.0f - 0.8f) * m_state[3 + k];
    } else {
        for (int k = 0; k < kRingRotations; ++k) R[k] = m_state[3 + k];
    }

    // Key points from the heat maps, back through the square into the frame.
    K.resize(kHandKeyPoints);
    scores.resize(kHandKeyPoints);
    const int C = hm.channel;
    for (int k = 0; k < 21; ++k) {
        const int bestIndex = ArgMaxOf(hm, Wr * Hr, C, k);
        const float best = At(hm, int64_t{bestIndex} * C + k);
        scores[k] = best;
        const int col = bestIndex % Wr, row = bestIndex / Wr;
        float u = static_cast<float>(col) / (Wr - 1);
        if (left_hand) u = 1.0f - u;
        const int x = std::max(0, std::min(static_cast<int>(u * (Q - 1) + x0 - left), W - 1));
        const int y =
            std::max(0, std::min(static_cast<int>(static_cast<float>(row) * (Q - 1) / (Hr - 1) + y0 - top), H - 1));
        K[k] = cv::Point2f(static_cast<float>(x), static_cast<float>(y));
    }
    K[21] = (K[0] + K[9]) * 0.5f;
    m_current = K;
    m_referenceSize = std::max(r.width, r.height);
    SmoothKeyPointsForRing();
    K = m_current;

    MotionGate(m_squareSmall);
    if (m_freshMask && Readable(seg) && seg.height == Hr && seg.width == Wr && Count(seg) >= int64_t{Wr} * Hr) {
        for (int i = 0; i < Hr; ++i) {
            uint8_t* row = m_mask.ptr<uint8_t>(i);
            for (int k = 0; k < Wr; ++k) {
                const int sk = left_hand ? Wr - 1 - k : k;
                row[k] = cv::saturate_cast<uint8_t>(255.0f * At(seg, int64_t{i} * Wr + sk));
            }
        }
    }
    if (m_flowReady) fixAlphaByTracking();
    m_mask.copyTo(m_prevMask);
    m_hasPrevMask = true;

    if (mr < 1 || mc < 1) return;
    if (!M.empty() && M.rows == mr && M.cols == mc && M.type() == CV_8UC1)
        M.setTo(0);
    else
        M = cv::Mat::zeros(mr, mc, CV_8UC1);

    const float sx = static_cast<float>(Wr) / Q, sy = static_cast<float>(Hr) / Q;
    const int px = std::max(0, static_cast<int>(sx * left)), py = std::max(0, static_cast<int>(sy * top));
    const int pw = std::min(Wr - px, static_cast<int>(sx * w0)), ph = std::min(Hr - py, static_cast<int>(sy * h0));
    const float zx = param.width > 0 ? static_cast<float>(mc) / param.width : 0.0f;
    const float zy = param.height > 0 ? static_cast<float>(mr) / param.height : 0.0f;
    const int mx = std::max(0, static_cast<int>(zx * x0)), my = std::max(0, static_cast<int>(zy * y0));
    const int mw = std::min(mc - mx, static_cast<int>(zx * w0)), mh = std::min(mr - my, static_cast<int>(zy * h0));
    if (pw >= 1 && ph >= 1 && mw >= 1 && mh >= 1 && px + pw <= Wr && py + ph <= Hr && mx + mw <= mc &&
        my + mh <= mr) {
        cv::Mat target = M(cv::Rect(mx, my, mw, mh));
        cv::resize(m_mask(cv::Rect(px, py, pw, ph)), target, target.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        VorpaLog("invalid bbox for hand segment\n");
    }
    cv::threshold(M, M, 127, 255, cv::THRESH_BINARY);
}

void Alignment::GetRingScaleFromKpts(const std::vector<cv::Point2f>& K, float& scale, int position) const {
    if (K.size() < static_cast<size_t>(kHandKeyPoints) || m_height <= 0 || position < 1 || position > 6) return;
    double ratios[24];
    int n = 0;
    for (const RingBone& b : kRingBones) {
        if (position != 6 && !b.finger) continue;
        const cv::Point2f d = K[b.a] - K[b.b];
        ratios[n++] = std::sqrt(double(d.x) * d.x + double(d.y) * d.y) / b.reference;
    }
    std::sort(ratios, ratios + n);
    const double w[6] = {0.04, 0.14, 0.32, 0.32, 0.14, 0.04};
    double sum = 0.0;
    for (int i = 0; i < 6 && i < n; ++i) sum += w[i] * ratios[n - 1 - i];
    const float value = static_cast<float>(sum * 960.0 / m_height);
    scale = scale > 0.0f ? 0.8f * scale + 0.2f * value : value;
}

}  // namespace hand
}  // namespace vorpa
