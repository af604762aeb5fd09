#include "vision/modules/internal/AnimalFaceUtils.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/core/ValueConversions.h"

namespace vorpa {
namespace animalface {

namespace {

bool AllZero(const cv::Rect_<float>& r) {
    return r.x == 0.0f && r.y == 0.0f && r.x + r.width == 0.0f && r.y + r.height == 0.0f;
}

}  // namespace

float RegionIOU(const cv::Rect_<float>& a, const cv::Rect_<float>& b) {
    if (AllZero(a) || AllZero(b)) return 0.0f;
    const float iw = std::max(0.0f, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) + 1.0f);
    const float ih = std::max(0.0f, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) + 1.0f);
    const float inter = iw * ih;
    const float area_a = (a.width + 1.0f) * (a.height + 1.0f);
    const float area_b = (b.width + 1.0f) * (b.height + 1.0f);
    const double uni = static_cast<double>(area_a) + static_cast<double>(area_b) - static_cast<double>(inter);
    if (!(uni > 0.0)) return 0.0f;
    return static_cast<float>(static_cast<double>(inter) / uni);
}

int FindNearestFace(const cv::Rect_<float>& box, const std::vector<cv::Rect_<float>>& detections, int limit) {
    const int n = std::min(limit, static_cast<int>(detections.size()));
    int best = -1;
    float best_iou = 0.1f;
    for (int i = 0; i < n; ++i) {
        const float iou = RegionIOU(box, detections[i]);
        if (iou > best_iou) best_iou = iou, best = i;
    }
    return best;
}

void ListMaxLikehoodFaces(const std::vector<cv::Rect_<float>>& boxes, const std::vector<cv::Rect_<float>>& detections,
                          int limit, std::vector<int>& out) {
    out.resize(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) out[i] = FindNearestFace(boxes[i], detections, limit);
}

void generateBoxFromPoint(const std::vector<cv::Point2f>& points, cv::Rect_<float>& box) {
    float x0 = 100000.0f, y0 = 100000.0f, x1 = -1.0f, y1 = -1.0f;
    const size_t n = std::min<size_t>(points.size(), 19);
    for (size_t i = 0; i < n; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::max(x1, 0.0f);
    y1 = std::max(y1, 0.0f);
    box = cv::Rect_<float>(x0, y0, x1 - x0, y1 - y0);
}

bool GetPointsVec(const std::vector<cv::Point2f>& points, int slot, std::vector<std::vector<float>>& lists) {
    if (slot < 0 || slot >= static_cast<int>(lists.size())) return false;
    std::vector<float>& out = lists[static_cast<size_t>(slot)];
    out.resize(points.size() * 2);
    for (size_t i = 0; i < points.size(); ++i) {
        out[2 * i] = points[i].x;
        out[2 * i + 1] = points[i].y;
    }
    return true;
}

bool HaveFaceInPreviosFrame(const std::vector<bool>& tracked) {
    return std::find(tracked.begin(), tracked.end(), true) != tracked.end();
}

void getTransformLandmarks(const cv::Mat& m, cv::Vec4f& anchors) {
    if (m.rows < 2 || m.cols <= 60 || m.type() != CV_32F) return;
    anchors[0] = (m.at<float>(0, 23) + m.at<float>(0, 19)) / 2;
    anchors[1] = (m.at<float>(1, 23) + m.at<float>(1, 19)) / 2;
    anchors[2] = (m.at<float>(0, 52) + m.at<float>(0, 60)) / 2;
    anchors[3] = (m.at<float>(1, 52) + m.at<float>(1, 60)) / 2;
}

void UndoQuarterTurn(cv::Mat& m, int quarter, int W, int H) {
    const float w1 = static_cast<float>(W - 1), h1 = static_cast<float>(H - 1);
    for (int c = 0; c < m.cols; ++c) {
        const float x = m.at<float>(0, c), y = m.at<float>(1, c);
        switch (quarter) {
            case 1:
                m.at<float>(0, c) = y;
                m.at<float>(1, c) = w1 - x;
                break;
            case 2:
                m.at<float>(0, c) = w1 - x;
                m.at<float>(1, c) = h1 - y;
                break;
            case 3:
                m.at<float>(0, c) = h1 - y;
                m.at<float>(1, c) = w1 - x;
                break;
            default:
                break;
        }
    }
}

void MatToPoints(const cv::Mat& m, std::vector<cv::Point2f>& points) {
    points.resize(static_cast<size_t>(m.cols));
    for (int c = 0; c < m.cols; ++c) points[static_cast<size_t>(c)] = {m.at<float>(0, c), m.at<float>(1, c)};
}

int64_t ElementCount(const brevalto::LayerOutput& v) {
    if (!v.data || v.num <= 0 || v.width <= 0 || v.height <= 0 || v.channel <= 0) return 0;
    return int64_t{v.num} * v.height * v.width * v.channel;
}

float ValueAt(const brevalto::LayerOutput& v, int64_t i) {
    switch (v.type) {
        case 4:
            return static_cast<const float*>(v.data)[i];
        case 2:
            return std::ldexp(static_cast<float>(static_cast<const int16_t*>(v.data)[i]), -v.fl);
        default:
            return std::ldexp(static_cast<float>(static_cast<const int8_t*>(v.data)[i]), -v.fl);
    }
}

bool ReadValues(const brevalto::LayerOutput& v, int64_t need, std::vector<float>& out) {
    if (v.type != 1 && v.type != 2 && v.type != 4) return false;
    if (ElementCount(v) < need) return false;
    out.resize(static_cast<size_t>(need));
    for (int64_t i = 0; i < need; ++i) out[static_cast<size_t>(i)] = ValueAt(v, i);
    return true;
}

bool WriteInput(const brevalto::LayerOutput& v, const cv::Mat& image, int bits) {
    if (image.empty() || image.depth() != CV_8U) return false;
    const int64_t count = int64_t{image.rows} * image.cols * image.channels();
    const int type = bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 4 : 0;
    if (type == 0 || v.type != type || ElementCount(v) < count) return false;
    if (bits == 8) {
        SubtractMean(image, static_cast<signed char*>(v.data), 128);
    } else if (bits == 16) {
        SubtractMean16(image, static_cast<short*>(v.data), 128);
    } else {
        float* out = static_cast<float*>(v.data);
        const int row = image.cols * image.channels();
        for (int r = 0; r < image.rows; ++r) {
            const uint8_t* in = image.ptr<uint8_t>(r);
            for (int i = 0; i < row; ++i) *out++ = static_cast<float>(in[i]) / 64.0f - 2.0f;
        }
    }
    return true;
}

int BuildNet(package::ModelPackage& pkg, const std::string& name, const std::vector<std::string>& outputs,
             std::unique_ptr<brevalto::Thrustor>& net) {
    std::map<std::string, std::string> files;
    if (pkg.Extract(name, files) != 0) return -5;
    const auto config = files.find("config"), weight = files.find("weight");
    if (config == files.end() || weight == files.end()) return -5;
    if (!net) {
        net.reset(new (std::nothrow) brevalto::Thrustor());
        if (!net) return -1;
    }
    if (net->CreateNet(config->second.c_str(), reinterpret_cast<const signed char*>(weight->second.data()),
                       static_cast<int64_t>(weight->second.size()), outputs) != 0)
        return -1;
    return 0;
}

}  // namespace animalface
}  // namespace vorpa
