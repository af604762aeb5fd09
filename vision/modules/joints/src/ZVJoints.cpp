#include "vision/modules/joints/src/ZVJoints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace joints {

namespace {

constexpr int kInputW = 96, kInputH = 176;
constexpr int kChannels = 19;
constexpr int kUp = 8;
const PersonKeyPointType kTrackedOrder[6] = {kRightWrist, kLeftWrist, kNose, kNeck, kLeftShoulder, kRightShoulder};

bool sideways(ScreenOrient o) { return o == kClockwiseRotate_90 || o == kClockwiseRotate_270; }

}  // namespace

ZVJoints::ZVJoints(int trackingMode, int festivalMode) : m_tracking_mode(trackingMode), m_festival_mode(festivalMode) {
    if (m_tracking_mode) m_dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    // An empty result is still a valid array for the caller.
    m_result.reserve(8);
}

ZVJoints::~ZVJoints() = default;

int ZVJoints::Init(const char* path) {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &buf, len) != 0) return -5;
    const int r = InitFromBuf(buf, unsigned(len));
    std::free(buf);
    return r;
}

int ZVJoints::InitFromBuf(const unsigned char* data, unsigned int size) {
    if (!data) return -3;
    if (size > unsigned(INT32_MAX)) return -5;
    package::ModelPackage pkg(package::packageKey("joints"));
    if (pkg.InitFromBuf(reinterpret_cast<const char*>(data), int(size)) != 0) return -5;
    std::map<std::string, std::string> entry;
    if (pkg.Extract("joints", entry) != 0 || !entry.count("config") || !entry.count("weight")) return -5;
    m_net.reset(new (std::nothrow) brevalto::Thrustor());
    if (!m_net) return -103;
    const std::string& w = entry["weight"];
    if (m_net->CreateNet(entry["config"].c_str(), reinterpret_cast<const signed char*>(w.data()), int64_t(w.size()),
                         {"stage1_L2"}) != 0) {
        m_net.reset();
        return -105;
    }
    m_tracked.assign(kTrackedOrder, kTrackedOrder + 6);
    if (m_tracking_mode) m_prev_heat.assign(m_tracked.size(), cv::Mat());
    for (PersonKeyPointType t : m_tracked)
        if (!m_traces.count(t)) m_traces[t].reset(new (std::nothrow) TraceGenerator());
    return 0;
}

int ZVJoints::Preprocess(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                         ScreenOrient orient, cv::Mat& out) {
    cv::Mat bgr;
    const int r = CvtAndResize(pixels, format, width, height, stride, bgr, kPixelFormat_BGR888, kInputW, kInputH,
                               cv::INTER_NEAREST);
    if (r != 0 || bgr.empty()) return -110;  // nothing usable to run on
    switch (orient) {
        case kClockwiseRotate_90: cv::transpose(bgr, out); cv::flip(out, out, 1); break;
        case kClockwiseRotate_180: cv::flip(bgr, out, -1); break;
        case kClockwiseRotate_270: cv::transpose(bgr, out); cv::flip(out, out, 0); break;
        default: out = bgr; break;
    }
    return 0;
}

int ZVJoints::Predict(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                      ScreenOrient orient, ZVJoint** out, int& count) {
    if (!pixels || !out) return -3;
    if (!m_net) return -3;
    cv::Mat input;
    if (Preprocess(pixels, format, width, height, stride, orient, input) != 0) return -110;
    bool axisChanged = false;
    UpdateOrient(m_orient, orient, axisChanged);
    if (axisChanged) {
        if (sideways(m_orient))
            m_net->ReInferShape(kInputH, kInputW);
        else
            m_net->ReInferShape(kInputW, kInputH);
    }
    const int gridW = sideways(m_orient) ? 22 : 12, gridH = sideways(m_orient) ? 12 : 22;
    if (m_tracking_mode) {
        cv::cvtColor(input, m_grey, cv::COLOR_BGR2GRAY);
        if (m_has_prev) {
            if (m_grey.size() == m_prev_grey.size()) {
                m_dis->calc(m_grey, m_prev_grey, m_flow);
                m_weight.create(m_flow.size(), CV_32FC1);
                for (int r = 0; r < m_flow.rows; ++r)
                    for (int c = 0; c < m_flow.cols; ++c) {
                        const cv::Point2f f = m_flow.at<cv::Point2f>(r, c);
                        const float g = f.x * f.x + f.y * f.y;
                        m_weight.at<float>(r, c) = std::min(1.f - 0.9f / (1.f + g * g), 0.5f);
                    }
            } else {
                m_has_prev = false;
            }
        }
        m_grey.copyTo(m_prev_grey);
    }
    const brevalto::LayerOutput in = m_net->Extract("data");
    const int64_t bytes = int64_t(input.total()) * 3;
    if (!in.data || in.type != 1 || int64_t(in.num) * in.width * in.height * in.channel < bytes) return -3;
    SubtractMean(input.data, static_cast<signed char*>(in.data), int(bytes), 128);
    if (m_net->Inference() != 0) return -6;
    const brevalto::LayerOutput o = m_net->Extract("stage1_L2");
    // The decoder reads 19 channels over the whole grid.
    if (!o.data || o.type != 1 || o.channel != kChannels || o.width != gridW || o.height != gridH) return -3;
    const int r = LocationJoints(static_cast<const signed char*>(o.data), std::ldexp(1.f, -o.fl), gridW, gridH, width,
                                 height, m_orient, out, count);
    if (m_tracking_mode) m_has_prev = true;
    return r;
}

int ZVJoints::LocationJoints(const signed char* heat, float scale, int W, int H, int frameW, int frameH,
                             ScreenOrient orient, ZVJoint** out, int& count) {
    if (!heat || !out) return -3;
    const int Wu = kUp * W, Hu = kUp * H;
    std::vector<ZVJoint> points;
    cv::Mat map(H, W, CV_32FC1), up;
    for (size_t i = 0; i < m_tracked.size(); ++i) {
        const int t = m_tracked[i];
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c)
                map.at<float>(r, c) = 1.f / (1.f + std::exp(-float(heat[(r * W + c) * kChannels + t]) * scale));
        cv::resize(map, up, cv::Size(Wu, Hu), 0, 0, cv::INTER_CUBIC);
        if (m_tracking_mode && (t == kRightWrist || t == kLeftWrist)) {
            cv::Mat& prev = m_prev_heat[i];
            if (m_has_prev && prev.size() == up.size() && m_flow.size() == up.size() && m_weight.size() == up.size()) {
                for (int k = 0; k < Hu; ++k)
                    for (int m = 0; m < Wu; ++m) {
                        const cv::Point2f f = m_flow.at<cv::Point2f>(k, m);
                        const int sr = std::clamp(int(f.y + float(k) + 0.5f), 0, Hu - 1);
                        const int sc = std::clamp(int(f.x + float(m) + 0.5f), 0, Wu - 1);
                        const float e = prev.at<float>(sr, sc);
                        float& v = up.at<float>(k, m);
                        v = e + (v - e) * m_weight.at<float>(k, m);
                    }
            }
            up.copyTo(prev);
        }
        double maxVal = 0.0;
        cv::Point maxLoc;
        cv::minMaxLoc(up, nullptr, &maxVal, nullptr, &maxLoc);
        float S = 0.f, Sx = 0.f, Sy = 0.f;
        for (int r = std::max(maxLoc.y - 8, 0); r < std::min(maxLoc.y + 8, Hu); ++r)
            for (int c = std::max(maxLoc.x - 8, 0); c < std::min(maxLoc.x + 8, Wu); ++c) {
                const float v = up.at<float>(r, c);
                S += v;
                Sx += v * float(c);
                Sy += v * float(r);
            }
        const int x = int(double(Sx) / (double(S) + 1e-8)), y = int(double(Sy) / (double(S) + 1e-8));
        if (float(maxVal) < 0.2f) continue;
        int fx = 0, fy = 0;
        switch (orient) {
            case kClockwiseRotate_90: fx = y * frameW / Hu; fy = (Wu - x) * frameH / Wu; break;
            case kClockwiseRotate_180: fx = (Wu - x) * frameW / Wu; fy = (Hu - y) * frameH / Hu; break;
            case kClockwiseRotate_270: fx = (Hu - y) * frameW / Hu; fy = x * frameH / Wu; break;
            default: fx = x * frameW / Wu; fy = y * frameH / Hu; break;
        }
        points.push_back({fx, fy, -1, t});
    }
    for (ZVJoint& j : points) {
        const auto prev = m_prev_points.find(j.type);
        if (prev != m_prev_points.end()) {
            const ZVJoint& p = prev->second;
            const double wx = std::exp(-std::sqrt(double(0.005f * float(std::abs(p.x - j.x)))));
            const double wy = std::exp(-std::sqrt(double(0.005f * float(std::abs(p.y - j.y)))));
            j.x = int(float(p.x - j.x) * float(wx) + float(j.x));
            j.y = int(float(p.y - j.y) * float(wy) + float(j.y));
        }
        m_prev_points[j.type] = j;
    }
    const float s = GetScale(points, frameW, frameH);
    if (s > 0.f) m_last_scale = s;
    return Publish(points, int(s), out, count);
}

int ZVJoints::Publish(const std::vector<ZVJoint>& points, int scale, ZVJoint** out, int& count) {
    count = int(points.size());
    m_result.assign(points.begin(), points.end());
    for (ZVJoint& j : m_result) j.r = scale;
    m_has_result = true;
    *out = m_result.data();
    return 0;
}

float ZVJoints::GetScale(const std::vector<ZVJoint>& points, int frameW, int frameH) {
    const int m = std::min(frameW, frameH), lower = m / 20, upper = m / 2;
    std::map<int, cv::Point> last;
    for (const ZVJoint& p : points) last[p.type] = cv::Point(p.x, p.y);
    static const struct {
        int a, b;
        float factor;
    } pairs[] = {{kNose, kNeck, 0.5f},          {kRightShoulder, kNeck, 0.71428573f},
                 {kLeftShoulder, kNeck, 0.71428573f}, {kLeftShoulder, kRightShoulder, 0.33333334f},
                 {kLeftShoulder, kNose, 0.4f},  {kRightShoulder, kNose, 0.4f}};
    float sum = 0.f;
    int n = 0;
    for (const auto& pr : pairs) {
        if (!last.count(pr.a) || !last.count(pr.b)) continue;
        const cv::Point d = last[pr.a] - last[pr.b];
        const float v = std::sqrt(float(d.x * d.x + d.y * d.y)) * pr.factor;
        if (float(lower) < v && v < float(upper)) {
            sum += v;
            ++n;
        }
    }
    return n ? sum / float(n) : -1.f;
}

int ZVJoints::DelayedPredict(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                             ScreenOrient orient, int delay, ZVJoint** out, int& count) {
    if (delay < 1) return -104;
    ZVJoint* predicted = nullptr;
    int n = 0;
    const int r = Predict(pixels, format, width, height, stride, orient, &predicted, n);
    if (r != 0) return r;
    if (!predicted) return -3;
    const std::vector<ZVJoint> found(predicted, predicted + n);
    std::vector<ZVJoint> list;
    std::vector<int> seen;
    for (const ZVJoint& j : found) {
        seen.push_back(j.type);
        const auto g = m_traces.find(j.type);
        if (g == m_traces.end() || !g->second) continue;
        cv::Point p(j.x, j.y);
        int valid = 1;
        if (g->second->generatePoint(delay, p, valid) == 0 && valid) list.push_back({p.x, p.y, j.r, j.type});
    }
    const int fillScale = list.empty() ? int(m_last_scale) : list.front().r;
    for (PersonKeyPointType t : m_tracked) {
        if (std::find(seen.begin(), seen.end(), int(t)) != seen.end()) continue;
        const auto g = m_traces.find(t);
        if (g == m_traces.end() || !g->second) continue;
        cv::Point p(0, 0);
        int valid = 0;
        if (g->second->generatePoint(delay, p, valid) == 0 && valid) list.push_back({p.x, p.y, fillScale, int(t)});
    }
    if (m_festival_mode) FestivalPostProcess(orient, width, height, list);
    count = int(list.size());
    m_result.assign(list.begin(), list.end());
    *out = m_result.data();
    return 0;
}

}  // namespace joints
}  // namespace vorpa
