#include "vision/modules/hand/src/Alignment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/ValueConversions.h"

namespace vorpa {
namespace hand {

namespace {

int64_t ElementCount(const brevalto::LayerOutput& v) {
    if (!v.data || v.num <= 0 || v.width <= 0 || v.height <= 0 || v.channel <= 0) return 0;
    return int64_t{v.num} * v.height * v.width * v.channel;
}

// Element i of a view as a float: float views as they are, fixed-point views
// scaled by their fraction length.
inline float ValueAt(const brevalto::LayerOutput& v, int64_t i) {
    switch (v.type) {
        case 4:
            return static_cast<const float*>(v.data)[i];
        case 2:
            return std::ldexp(static_cast<float>(static_cast<const int16_t*>(v.data)[i]), -v.fl);
        default:
            return std::ldexp(static_cast<float>(static_cast<const int8_t*>(v.data)[i]), -v.fl);
    }
}

// The first `need` values of a view, or false when the view is missing, of an
// unknown element type, or holds fewer values.
bool ReadValues(const brevalto::LayerOutput& v, int64_t need, std::vector<float>& out) {
    if (v.type != 1 && v.type != 2 && v.type != 4) return false;
    if (ElementCount(v) < need) return false;
    out.resize(static_cast<size_t>(need));
    for (int64_t i = 0; i < need; ++i) out[static_cast<size_t>(i)] = ValueAt(v, i);
    return true;
}

// Writes a continuous 8-bit BGR image into an input view of element type
// `type` (1: 8-bit, 2: 16-bit) as pixel - 128; false when the view is of
// another type or too small.
bool WriteInput(const brevalto::LayerOutput& v, int type, const cv::Mat& bgr) {
    const int64_t count = int64_t{bgr.rows} * bgr.cols * bgr.channels();
    if (v.type != type || ElementCount(v) < count || !bgr.isContinuous()) return false;
    if (type == 1)
        SubtractMean(bgr.data, static_cast<signed char*>(v.data), static_cast<int>(count), 128);
    else
        SubtractMean16(bgr.data, static_cast<short*>(v.data), static_cast<int>(count), 128);
    return true;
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

ScreenOrient TurnOf(const InputParameter& param) {
    const int o = static_cast<int>(param.orientation);
    // Values outside the four turns are handled as upright.
    return (o >= 0 && o <= 3) ? static_cast<ScreenOrient>(o) : kClockwiseRotate_0;
}

bool AllZero(const cv::Rect& r) { return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0; }

}  // namespace

float GetIou(const cv::Rect& a, const cv::Rect& b) {
    const double iw = std::max(0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
    const double ih = std::max(0, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
    const double inter = iw * ih;
    const double uni = double(a.width) * a.height + double(b.width) * b.height - inter + 1e-8;
    return static_cast<float>(inter / uni);
}

float post_power(float* values, float a, float b, float power, int n) {
    float last = a;
    for (int i = 0; i < n; ++i) {
        values[i] = std::pow(values[i] * a + b, power);
        last = values[i];
    }
    return last;
}

Alignment::Alignment(brevalto::Thrustor* boxRegression, brevalto::Thrustor* gesture, brevalto::Thrustor* keyPoints,
                     brevalto::Thrustor* segmentation, brevalto::Thrustor* keyPoints3d, brevalto::Thrustor* leftRight,
                     brevalto::Thrustor* ringBackbone, brevalto::Thrustor* ringRegressor)
    : m_boxNet(boxRegression),
      m_gestureNet(gesture),
      m_kpNet(keyPoints),
      m_kp3dNet(keyPoints3d),
      m_segNet(segmentation),
      m_lrNet(leftRight),
      m_ringBackboneNet(ringBackbone),
      m_ringRegressorNet(ringRegressor) {}

Alignment::~Alignment() = default;

int Alignment::init() {
    m_current.clear();
    m_previous.clear();
    m_classA.clear();
    m_classB.clear();
    m_lastGesture = -1;
    return 1;
}

void Alignment::SetNetworks(brevalto::Thrustor* boxRegression, brevalto::Thrustor* gesture,
                            brevalto::Thrustor* keyPoints, brevalto::Thrustor* segmentation,
                            brevalto::Thrustor* keyPoints3d, brevalto::Thrustor* leftRight,
                            brevalto::Thrustor* ringBackbone, brevalto::Thrustor* ringRegressor) {
    m_boxNet = boxRegression;
    m_gestureNet = gesture;
    m_kpNet = keyPoints;
    m_segNet = segmentation;
    m_kp3dNet = keyPoints3d;
    m_lrNet = leftRight;
    m_ringBackboneNet = ringBackbone;
    m_ringRegressorNet = ringRegressor;
}

void Alignment::SetBoxRegression(brevalto::Thrustor* net, int inputWidth, int inputHeight) {
    m_boxNet = net;
    m_boxW = inputWidth;
    m_boxH = inputHeight;
}

bool Alignment::PrepareCrop(const cv::Mat& frame, const cv::Rect& crop, int w, int h, unsigned format,
                            cv::Mat& resized, cv::Mat& out) {
    if (w <= 0 || h <= 0) return false;
    cv::resize(frame(crop), resized, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    if (format == kPixelFormat_BGR888 || format > kPixelFormat_RGB888) {
        // BGR is already in order; the channel count is checked below.
        resized.copyTo(out);
    } else {
        const int channels = format == kPixelFormat_RGB888 ? 3 : 4;
        if (resized.channels() != channels) return false;
        ConvertToBGR(resized, format, out);
    }
    return out.type() == CV_8UC3 && out.isContinuous();
}

bool Alignment::is_DoFillOtherHnad(const std::vector<cv::Rect>& rects, int index, const InputParameter& param) const {
    if (rects.size() < 2) return false;
    if (rects.size() > 2) return true;
    if (index < 0 || index > 1) return false;
    const cv::Rect& o = rects[1 - index];
    const cv::Rect& t = rects[index];
    if (AllZero(o)) return false;
    const cv::Rect& r0 = rects[0];
    const cv::Rect& r1 = rects[1];
    const bool vertical = param.orientation == kClockwiseRotate_0 || param.orientation == kClockwiseRotate_180;
    // Along the frame's vertical axis: the extents' overlap and how far apart
    // the centres are across it.
    int a0, l0, a1, l1, tc, tl, oc, ol, s0, s1;
    if (vertical) {
        a0 = r0.y, l0 = r0.height, a1 = r1.y, l1 = r1.height;
        tc = t.x, tl = t.width, oc = o.x, ol = o.width, s0 = r0.width, s1 = r1.width;
    } else {
        a0 = r0.x, l0 = r0.width, a1 = r1.x, l1 = r1.width;
        tc = t.y, tl = t.height, oc = o.y, ol = o.height, s0 = r0.height, s1 = r1.height;
    }
    const int overlap = std::min(a0 + l0, a1 + l1) - std::max(a0, a1);
    const float v = static_cast<float>(std::abs(overlap) / (std::max(l0, l1) + 0.0001));
    const int d = std::abs(tc + (-ol / 2) + (tl / 2) - oc);
    const int m = (s0 + s1) / 2;
    return v < 0.8f || d > m || v >= 1.0f;
}

int Alignment::Tracking(const cv::Mat& frame, const std::vector<cv::Rect>& rects, int index,
                        const InputParameter& param, float cropScale, bool keepOtherHand, AlignmentOutput& out) {
    m_width = frame.cols;
    m_height = frame.rows;
    if (index < 0 || index >= static_cast<int>(rects.size()) || frame.empty()) return -1;
    const cv::Rect b = rects[static_cast<size_t>(index)];
    if (AllZero(b)) return -1;
    const int W = m_width, H = m_height;

    // A square around the box, enlarged by the crop scale, centred and pushed
    // inside the frame.
    const float S = std::min(static_cast<float>(std::min(W, H)), std::max(b.width, b.height) * cropScale);
    if (!(S >= 1.0f)) return -1;
    const int s = static_cast<int>(S);
    const float left = std::max(std::min((2.0f * b.x + b.width - s) / 2.0f, static_cast<float>(W - s)), 0.0f);
    const float top = std::max(std::min((2.0f * b.y + b.height - s) / 2.0f, static_cast<float>(H - s)), 0.0f);
    const cv::Rect square(static_cast<int>(left), static_cast<int>(top), s, s);
    if (!(s >= 1 && square.x < W && square.y < H && square.x + s <= W && square.y + s <= H)) return -1;
    if (!m_boxNet) return -1;

    if (!PrepareCrop(frame, square, m_boxW, m_boxH, param.pixel_format, m_boxResized, m_boxBgr)) return -1;

    // Other hands inside the square are painted grey so the network follows
    // this one.
    if (!keepOtherHand && is_DoFillOtherHnad(rects, index, param)) {
        for (size_t i = 0; i < rects.size(); ++i) {
            if (static_cast<int>(i) == index) continue;
            const cv::Rect& r = rects[i];
            if (!(GetIou(square, r) > 0.0f)) continue;
            const int x0 = std::max(square.x, r.x) - square.x;
            const int x1 = std::min(r.x + r.width, square.x + s) - square.x;
            const int y0 = std::max(square.y, r.y) - square.y;
            const int y1 = std::min(r.y + r.height, square.y + s) - square.y;
            const int c0 = x0 * m_boxW / s, c1 = std::max(c0, x1 * m_boxW / s);
            const int q0 = y0 * m_boxH / s, q1 = std::max(q0, y1 * m_boxH / s);
            const cv::Rect paint = cv::Rect(c0, q0, c1 - c0, q1 - q0) & cv::Rect(0, 0, m_boxW, m_boxH);
            if (paint.area() > 0) m_boxBgr(paint).setTo(cv::Scalar::all(128));
        }
    }

    if (!WriteInput(m_boxNet->Extract("data"), 2, m_boxBgr)) return -1;
    if (m_boxNet->Inference() != 0) return -1;

    float cls[2], reg[4];
    if (!ReadValues(m_boxNet->Extract("fc_classify"), 2, m_values)) return -1;
    std::copy(m_values.begin(), m_values.begin() + 2, cls);
    if (!ReadValues(m_boxNet->Extract("fc_reg"), 4, m_values)) return -1;
    std::copy(m_values.begin(), m_values.begin() + 4, reg);

    post_power(cls, 0.05f, 0.0f, 1.0f, 2);
    const float e0 = std::exp(cls[0]), e1 = std::exp(cls[1]);
    const float p = e0 / (e0 + e1);
    if (!(p >= 0.85f)) return -1;
    post_power(reg, 0.04f, 0.2f, 1.0f, 4);

    const float St = std::trunc(S);
    const int x = std::max(0, static_cast<int>(left + St * reg[0]));
    const int y = std::max(0, static_cast<int>(top + St * reg[1]));
    const int width = std::min(W - 1 - x, static_cast<int>(St - St * (reg[0] + reg[2])));
    const int height = std::min(H - 1 - y, static_cast<int>(St - St * (reg[1] + reg[3])));
    if (H * 0.05 > height || W * 0.05 > width) {
        out.x = 0;
        out.y = 0;
        out.height = 0;
        out.score = 0.0f;
        return -1;
    }
    out.x = x;
    out.y = y;
    out.width = width;
    out.height = height;
    out.score = p;
    return 0;
}

void Alignment::GetTrackingBBox(const cv::Rect& now, const cv::Rect& previous, cv::Rect& out) {
    if (AllZero(previous)) {
        out = now;
        return;
    }
    const double g = GetIou(now, previous);
    const double g3 = g * g * g;
    const float l = static_cast<float>(g3 * g3);
    const auto blend = [l](int p, int n) { return static_cast<int>(l * p + (1.0f - l) * n); };
    out = cv::Rect(blend(previous.x, now.x), blend(previous.y, now.y), blend(previous.width, now.width),
                   blend(previous.height, now.height));
}

int Alignment::TransBbox(const cv::Rect2f& in, int w, int h, cv::Rect2f& out, int orientation) {
    if (orientation == 0) {
        out = in;
        return 0;
    }
    const cv::Point2f corners[4] = {{in.x, in.y},
                                    {in.x + in.width, in.y},
                                    {in.x + in.width, in.y + in.height},
                                    {in.x, in.y + in.height}};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i].x, cy = corners[i].y;
        cv::Point2f m(cx, cy);
        switch (orientation) {
            case 1:
                m = {cy, w - 1 - cx};
                break;
            case 2:
                m = {w - 1 - cx, h - 1 - cy};
                break;
            case 3:
                m = {h - 1 - cy, w - 1 - cx};
                break;
            default:
                break;
        }
        if (i == 0) {
            minX = maxX = m.x;
            minY = maxY = m.y;
        } else {
            minX = std::min(minX, m.x), maxX = std::max(maxX, m.x);
            minY = std::min(minY, m.y), maxY = std::max(maxY, m.y);
        }
    }
    out = cv::Rect2f(minX, minY, maxX - minX, maxY - minY);
    return 0;
}

int Alignment::GetClsResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param,
                            int& gestureClass, std::vector<int>& history, float factor) {
    const int W = frame.cols, H = frame.rows;
    if (!(r.x >= 0 && r.x < W && r.y >= 0 && r.y < H && r.x + r.width <= W && r.y + r.height <= H)) {
        gestureClass = kGestureUnknown;
        return 0;
    }
    const int w = std::min(r.width, W - 1 - r.x), h = std::min(r.height, H - 1 - r.y);
    if (w < 1 || h < 1) {
        gestureClass = kGestureUnknown;
        return 0;
    }
    if (!m_gestureNet || !PrepareCrop(frame, cv::Rect(r.x, r.y, w, h), m_gestureW, m_gestureH, param.pixel_format,
                                      m_gestureResized, m_gestureBgr)) {
        gestureClass = kGestureUnknown;
        return -1;
    }
    cv::Mat turned = m_rotator.Rotate(m_gestureBgr, TurnOf(param));
    if (!turned.isContinuous()) turned = turned.clone();
    if (!WriteInput(m_gestureNet->Extract("data"), 1, turned)) {
        gestureClass = kGestureUnknown;
        return -1;
    }
    m_gestureNet->Inference();
    const brevalto::LayerOutput prob = m_gestureNet->Extract("prob");
    const int64_t n = ElementCount(prob);
    if (n <= 0 || !ReadValues(prob, n, m_values)) {
        VorpaLog("vorpa brevalto prob is null \n");
        return -1;
    }

    // Classes outside the allowed set count as "unknown"; the lists reach
    // the runner-up class even when the network has fewer classes.
    gestureClass = 0;
    const size_t N = std::max<size_t>(static_cast<size_t>(n), kGestureRunnerUp + 1);
    m_p.assign(N, 0.0f);
    m_q.assign(N, 0.0f);
    for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
        if (m_allowedGestures.count(static_cast<int>(j))) {
            m_p[j] = m_q[j] = m_values[j];
        } else {
            m_p[kGestureUnknown] += m_values[j];
            m_q[kGestureUnknown] += m_values[j];
        }
    }
    if (m_classA.size() != N) m_classA.clear();
    if (m_classB.size() != N) m_classB.clear();
    if (!m_classA.empty())
        for (size_t k = 0; k < N; ++k) m_p[k] = m_p[k] + factor * (m_classA[k] - m_p[k]);
    if (!m_classB.empty())
        for (size_t k = 0; k < N; ++k) m_q[k] = 0.7f * m_q[k] + 0.3f * m_classB[k];
    m_classA = m_p;
    m_classB = m_q;

    int cls = 0;
    float best = -1.0f;
    for (size_t k = 0; k < N; ++k)
        if (m_p[k] > best) best = m_p[k], cls = static_cast<int>(k);
    int qBest = kGestureUnknown;
    float qValue = -1.0f;
    for (size_t k = 0; k < N; ++k)
        if (m_q[k] > qValue) qValue = m_q[k], qBest = static_cast<int>(k);
    history.push_back(qBest);

    if (cls == kGestureUnknown) {
        int k2 = 0;
        float v2 = -1.0f;
        for (size_t k = 0; k < N; ++k)
            if (static_cast<int>(k) != kGestureUnknown && m_p[k] > v2) v2 = m_p[k], k2 = static_cast<int>(k);
        if (k2 == kGestureRunnerUp && m_p[kGestureRunnerUp] >= 0.125f) {
            cls = kGestureRunnerUp;
            m_classA[kGestureRunnerUp] =
                static_cast<float>(m_classA[kGestureRunnerUp] + 0.1 * double(m_classA[kGestureUnknown]));
        }
    } else if (cls != kGestureRunnerUp) {
        // A class that held last frame stays on weaker evidence.
        if (cls == m_lastGesture ? best < 0.3f : best < 0.5f) cls = kGestureUnknown;
    }
    gestureClass = cls;
    m_lastGesture = cls;
    return 0;
}

void Alignment::GetKpResult(const cv::Mat& frame, const cv::Rect& r, const InputParameter& param,
                            std::vector<cv::Point2f>& keyPoints, float& leftProbability, std::vector<float>& scores) {
    const int W = frame.cols, H = frame.rows;
    const int x0 = std::max(0, static_cast<int>(r.x - 0.075 * r.width));
    const int y0 = std::max(0, static_cast<int>(r.y - 0.075 * r.height));
    const int w1 = std::min(static_cast<int>(1.15 * r.width), static_cast<int>(W - 1 - x0));
    const int h1 = std::min(static_cast<int>(1.15 * r.height), static_cast<int>(H - 1 - y0));
    if (!(x0 < W && y0 < H && w1 >= 1 && h1 >= 1 && x0 + w1 <= W && y0 + h1 <= H)) return;
    if (!m_kpNet) return;
    const cv::Rect crop(x0, y0, w1, h1);
    const ScreenOrient turn = TurnOf(param);

    // Key-point input: mirrored and turned upright.
    if (!PrepareCrop(frame, crop, 64, 64, param.pixel_format, m_kpResized, m_kpBgr)) return;
    cv::flip(m_kpBgr, m_kpFlipped, 1);
    m_rotator.Rotate(m_kpFlipped, turn).copyTo(m_kpInput);

    if (!UpdateLeftRight(frame, crop, param, true, leftProbability)) return;

    if (!WriteInput(m_kpNet->Extract("data"), 2, m_kpInput)) return;
    m_kpNet->Inference();
    const brevalto::LayerOutput enc = m_kpNet->Extract("encode");
    if (enc.height != 64 || enc.width != 64 || enc.channel < kHandKeyPoints || ElementCount(enc) <= 0 ||
        (enc.type != 1 && enc.type != 2 && enc.type != 4))
        return;

    std::vector<cv::Point2f>& points = m_points;
    points.resize(kHandKeyPoints);
    scores.resize(kHandKeyPoints);
    const int C = enc.channel;
    for (int k = 0; k < kHandKeyPoints; ++k) {
        // First position of the channel's maximum, row by row (a fixed-point
        // scale keeps the order, so the raw values are compared).
        int bestIndex = 0;
        switch (enc.type) {
            case 4:
                bestIndex = ArgMax(static_cast<const float*>(enc.data), 64 * 64, C, k);
                break;
            case 2:
                bestIndex = ArgMax(static_cast<const int16_t*>(enc.data), 64 * 64, C, k);
                break;
            default:
                bestIndex = ArgMax(static_cast<const int8_t*>(enc.data), 64 * 64, C, k);
                break;
        }
        const float best = ValueAt(enc, int64_t{bestIndex} * C + k);
        scores[static_cast<size_t>(k)] = best;
        const float u = (bestIndex % 64) / 64.0f, v = (bestIndex / 64) / 64.0f;
        float px, py;
        switch (turn) {
            case kClockwiseRotate_90:
                px = x0 + (1 - v) * w1, py = y0 + (1 - u) * h1;
                break;
            case kClockwiseRotate_180:
                px = x0 + u * w1, py = y0 + (1 - v) * h1;
                break;
            case kClockwiseRotate_270:
                px = x0 + v * w1, py = y0 + (1 - u) * h1;
                break;
            default:
                px = x0 + (1 - u) * w1, py = y0 + v * h1;
                break;
        }
        points[static_cast<size_t>(k)] = cv::Point2f(px, py);
    }
    points[21] = (points[0] + points[9]) * 0.5f;

    m_current = points;
    m_referenceSize = std::max(r.width, r.height);
    SmoothKeyPoints();
    keyPoints = m_current;
}

bool Alignment::UpdateLeftRight(const cv::Mat& frame, const cv::Rect& crop, const InputParameter& param,
                                bool mirror, float& lr) {
    // Run only while the side is uncertain.
    if (!m_lrNet) {
        lr = 0.0f;
        return true;
    }
    const bool known = lr >= 0.0f && lr <= 1.0f;
    if (known && (lr > 0.9f || lr < 0.1f)) return true;
    const brevalto::LayerOutput in = m_lrNet->Extract("data");
    const int type = in.type == 1 ? 1 : 2;
    if (!PrepareCrop(frame, crop, in.width, in.height, param.pixel_format, m_lrResized, m_lrInput)) return false;
    cv::Mat src = m_lrInput;
    if (mirror) {
        cv::flip(m_lrInput, m_lrFlipped, 1);
        src = m_lrFlipped;
    }
    cv::Mat turned = m_rotator.RotateV2(src, TurnOf(param));
    if (!turned.isContinuous()) turned = turned.clone();
    if (!WriteInput(in, type, turned)) return false;
    m_lrNet->Inference();
    if (!ReadValues(m_lrNet->Extract("1478"), 1, m_values)) return false;
    const float p = m_values[0];
    if (!known) {
        lr = 0.05f * p + 0.475f;
        return true;
    }
    const int W = frame.cols, H = frame.rows;
    const bool border = crop.x <= 0.01 * W || crop.y <= 0.01 * H || crop.x + crop.width >= 0.99 * W ||
                        crop.y + crop.height >= 0.99 * H;
    // Near a border the crop is cut and the network less sure: move slowly.
    const float c = border ? 0.98f : (lr < 0.3f || lr > 0.7f) ? 0.9f : 0.95f;
    lr = c * lr + (1.0f - c) * p;
    return true;
}

void Alignment::SmoothKeyPoints() {
    const size_t n = m_current.size();
    if (!m_previous.empty() && m_previous.size() == n && n >= static_cast<size_t>(kHandKeyPoints) &&
        m_referenceSize > 0) {
        const double S = m_referenceSize;
        const float e = 3.0f * m_alphaKp;
        // Small movements are damped strongly, large ones pass.
        for (size_t k = 0; k < n; ++k) {
            float* cur[2] = {&m_current[k].x, &m_current[k].y};
            const float prev[2] = {m_previous[k].x, m_previous[k].y};
            for (int c = 0; c < 2; ++c) {
                const float d = *cur[c] - prev[c];
                const float t = static_cast<float>(std::fabs(d) / S);
                const float a = std::min(1.0f, std::pow(32.0f * t, e));
                *cur[c] = prev[c] + a * d;
            }
        }
        float D[21];
        float sum = 0.0f;
        for (int k = 0; k < 21; ++k) {
            D[k] = k == 1 ? 0.0f : static_cast<float>(cv::norm(m_current[k] - m_previous[k]));
            sum += D[k];
        }
        const float mean = sum / n;
        float var = 0.0f;
        for (int k = 0; k < 21; ++k) var += (D[k] - mean) * (D[k] - mean);
        var /= n;
        const float w = var >= 0.1f ? 0.4f * m_alphaKp : 0.7f * m_alphaKp;
        for (int k = 0; k < 21; ++k) {
            if (k == 1) continue;
            m_current[k] = w * m_previous[k] + (1.0f - w) * m_current[k];
        }
    }
    m_previous = m_current;
}

namespace {

struct Bone {
    int a, b;
    double reference;
};

// Bone lengths of a reference hand, in the order the scale reads them.
constexpr Bone kBones[25] = {
    {0, 1, 56.166},   {1, 2, 48.341},   {0, 1, 56.166},   {1, 5, 113.115},  {2, 3, 48.417},
    {3, 4, 58.546},   {5, 6, 56.006},   {0, 5, 138.473},  {5, 9, 39.656},   {6, 7, 36.864},
    {7, 8, 32.801},   {9, 10, 62.436},  {0, 9, 133.474},  {9, 13, 31.976},  {10, 11, 42.490},
    {11, 12, 33.637}, {13, 14, 62.924}, {0, 13, 127.129}, {13, 17, 42.139}, {14, 15, 32.419},
    {15, 16, 39.411}, {17, 18, 43.974}, {0, 17, 124.158}, {18, 19, 27.847}, {19, 20, 33.701},
};

}  // namespace

void Alignment::GetHandScaleFromKpts(const std::vector<cv::Point2f>& keyPoints, float& handScale) const {
    if (keyPoints.size() < static_cast<size_t>(kHandKeyPoints) || m_height <= 0) return;
    double ratios[25];
    for (int i = 0; i < 25; ++i) {
        const cv::Point2f d = keyPoints[kBones[i].a] - keyPoints[kBones[i].b];
        ratios[i] = std::sqrt(double(d.x) * d.x + double(d.y) * d.y) / kBones[i].reference;
    }
    std::sort(ratios, ratios + 25);
    // The six largest ratios, weighted toward the middle of them.
    const double sum = 0.04 * ratios[24] + 0.14 * ratios[23] + 0.32 * ratios[22] + 0.32 * ratios[21] +
                       0.14 * ratios[20] + 0.04 * ratios[19];
    const float value = static_cast<float>(sum * 960.0 / m_height);
    handScale = handScale > 0.0f ? 0.8f * handScale + 0.2f * value : value;
}

float Alignment::GetHandAngle() {
    if (m_current.size() < static_cast<size_t>(kHandKeyPoints)) return m_angle;
    const float dx = m_current[9].x - m_current[12].x;
    const float dy = m_current[9].y - m_current[12].y;
    if (dx == 0.0f) {
        m_angle = dy < 0.0f ? 180.0f : 0.0f;
    } else {
        const float len = std::sqrt(dx * dx + dy * dy);
        const float c = std::max(-1.0f, std::min(1.0f, dy / len));
        m_angle = (-180.0f * dx * std::acos(c) / std::fabs(dx)) / 3.14159f;
    }
    return m_angle;
}

}  // namespace hand
}  // namespace vorpa
