#include "vision/modules/face/src/FaceUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/MemAllocator.h"

namespace vorpa {
namespace face2 {

cv::Rect_<float> Utils::RotateRect(const cv::Rect_<float>& box, int rows, int cols, int orientation) {
    const float xs[4] = {box.x, box.x + box.width, box.x, box.x + box.width};
    const float ys[4] = {box.y, box.y, box.y + box.height, box.y + box.height};
    float min_x = 10000, min_y = 10000, max_x = -10000, max_y = -10000;
    for (int i = 0; i < 4; ++i) {
        float x = xs[i], y = ys[i];
        switch (orientation) {
            case 1:
                x = ys[i];
                y = cols - 1 - xs[i];
                break;
            case 2:
                x = cols - 1 - xs[i];
                y = rows - 1 - ys[i];
                break;
            case 3:
                x = rows - 1 - ys[i];
                y = cols - 1 - xs[i];
                break;
            default:
                break;
        }
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    return cv::Rect_<float>(min_x, min_y, max_x - min_x, max_y - min_y);
}

void Utils::RotateLandmarks(cv::Mat& landmarks, int count, int a, int b, int orientation) {
    if (landmarks.rows != 2 || landmarks.type() != CV_32F) {
        VorpaLog("RotateLandmarks: landmarks are a 2 x N float matrix\n");
        return;
    }
    count = std::min(count, landmarks.cols);
    float* xs = landmarks.ptr<float>(0);
    float* ys = landmarks.ptr<float>(1);
    for (int i = 0; i < count; ++i) {
        const float x = xs[i], y = ys[i];
        switch (orientation) {
            case 1:
                xs[i] = std::trunc(y);
                ys[i] = a - 1 - std::trunc(x);
                break;
            case 2:
                xs[i] = (a - 1) - x;
                ys[i] = (b - 1) - y;
                break;
            case 3:
                xs[i] = b - 1 - std::trunc(y);
                ys[i] = a - 1 - std::trunc(x);
                break;
            default:
                break;
        }
    }
}

bool Utils::IsVerticalOrhorizontal(int orientation) { return orientation != 1 && orientation != 3; }

namespace {
bool AllZero(const cv::Rect_<float>& r) {
    return r.x == 0 && r.y == 0 && r.x + r.width == 0 && r.y + r.height == 0;
}
}  // namespace

float Utils::IoU(const cv::Rect_<float>& a, const cv::Rect_<float>& b) {
    if (AllZero(a) || AllZero(b)) return 0.0f;
    const double iw = std::max(
        double(std::min(a.x + a.width, b.x + b.width)) - double(std::max(a.x, b.x)) + 1.0, 0.0);
    const double ih = std::max(
        double(std::min(a.y + a.height, b.y + b.height)) - double(std::max(a.y, b.y)) + 1.0, 0.0);
    const double inter = iw * ih;
    const double uni = (double(a.width) + 1) * (double(a.height) + 1) + (double(b.width) + 1) * (double(b.height) + 1) -
                       inter;
    if (!(uni > 0.0)) return 0.0f;
    return static_cast<float>(inter / uni);
}

namespace {
bool StrictlyInside(const cv::Rect_<float>& outer, const cv::Rect_<float>& inner) {
    return outer.x < inner.x && outer.y < inner.y && outer.x + outer.width > inner.x + inner.width &&
           outer.y + outer.height > inner.y + inner.height;
}
bool UnderHalf(const cv::Rect_<float>& outer, const cv::Rect_<float>& inner) {
    return 0.5f * outer.height > inner.height || 0.5f * outer.width > inner.width;
}
}  // namespace

int Utils::IsBBoxContain(const cv::Rect_<float>& a, const cv::Rect_<float>& b) {
    if (StrictlyInside(a, b) && UnderHalf(a, b)) return -1;
    if (StrictlyInside(b, a) && UnderHalf(b, a)) return 1;
    return 0;
}

cv::Rect_<float> Utils::GenerateBoxFromPoint(const std::vector<cv::Point2f>& landmarks) {
    float min_x = 100000, min_y = 100000, max_x = -1, max_y = -1;
    const size_t n = std::min<size_t>(landmarks.size(), 106);
    for (size_t i = 0; i < n; ++i) {
        min_x = std::min(min_x, landmarks[i].x);
        min_y = std::min(min_y, landmarks[i].y);
        max_x = std::max(max_x, landmarks[i].x);
        max_y = std::max(max_y, landmarks[i].y);
    }
    cv::Rect_<float> box;
    box.x = std::max(min_x, 0.0f);
    box.y = std::max(min_y, 0.0f);
    box.width = std::trunc(std::max(max_x, 0.0f) - box.x);
    box.height = std::trunc(std::max(max_y, 0.0f) - box.y);
    return box;
}

int Utils::FindNearestFace(const cv::Rect_<float>& box, const std::vector<cv::Rect_<float>>& detected, int limit) {
    const int n = std::min(limit, static_cast<int>(detected.size()));
    int best = -1;
    float best_iou = 0.3f;
    for (int i = 0; i < n; ++i) {
        const float iou = IoU(box, detected[i]);
        if (iou > best_iou) {
            best_iou = iou;
            best = i;
        }
    }
    return best;
}

void Utils::GetMaxLikehoodFaces(const std::vector<cv::Rect_<float>>& tracked,
                                const std::vector<cv::Rect_<float>>& detected, int limit, std::vector<int>& indices) {
    indices.clear();
    for (const cv::Rect_<float>& box : tracked) indices.push_back(FindNearestFace(box, detected, limit));
}

void Utils::BoundBox(cv::Rect& box, int width, int height) {
    box.x = std::max(box.x, 0);
    box.y = std::max(box.y, 0);
    if (box.x + box.width >= width) box.x = width - 1 - box.width;
    if (box.y + box.height >= height) box.y = height - 1 - box.height;
}

cv::Rect Utils::GetBoxFromCenter(const cv::Point2f& centre, int size, int width, int height) {
    const int half = size / 2;
    cv::Rect box(static_cast<int>(centre.x - half), static_cast<int>(centre.y - half), size, size);
    BoundBox(box, width, height);
    return box;
}

bool Utils::CropObjectRegion(const cv::Mat& image, cv::Rect_<float>& box, cv::Mat& crop, MemAllocator& memory,
                             float scale) {
    if (image.empty() || image.depth() != CV_8U || !image.isContinuous()) {
        VorpaLog("CropObjectRegion: the image is not a continuous 8-bit image\n");
        crop = cv::Mat();
        return false;
    }
    const float w = box.width, h = box.height;
    const float longer = std::max(w, h);
    float cx, cy;
    if (w >= h) {
        cx = box.x + (w / 2 - 0.5f);
        cy = (box.y + w - 1 <= image.rows - 1) ? box.y + h - 1 - (w / 2 - 0.5f) : box.y + (w / 2 - 0.5f);
    } else {
        cy = box.y + (h / 2 - 0.5f);
        cx = (box.x + h - 1 <= image.cols - 1) ? box.x + w - 1 - (h / 2 - 0.5f) : box.x + (h / 2 - 0.5f);
    }
    const float half = longer * scale / 2 - 0.5f;
    const long side = std::lround(longer * scale);
    const int x0 = static_cast<int>(cx - half), y0 = static_cast<int>(cy - half);
    if (side <= 0 || side > 1 << 15) {
        VorpaLog("CropObjectRegion: a crop side of %ld pixels is not usable\n", side);
        crop = cv::Mat();
        return false;
    }
    const int s = static_cast<int>(side);
    box = cv::Rect_<float>(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(s),
                           static_cast<float>(s));
    const int bpp = static_cast<int>(image.elemSize());
    if (!memory.Resize(s * s * bpp)) {
        crop = cv::Mat();
        return false;
    }
    std::memset(memory.data(), 0, static_cast<size_t>(s) * s * bpp);
    crop = cv::Mat(s, s, image.type(), memory.data());
    const int ix0 = std::max(x0, 0), iy0 = std::max(y0, 0);
    const int ix1 = std::min(x0 + s, image.cols), iy1 = std::min(y0 + s, image.rows);
    if (ix0 >= ix1 || iy0 >= iy1) return true;
    for (int y = iy0; y < iy1; ++y)
        std::memcpy(crop.ptr<unsigned char>(y - y0) + static_cast<size_t>(ix0 - x0) * bpp,
                    image.ptr<unsigned char>(y) + static_cast<size_t>(ix0) * bpp,
                    static_cast<size_t>(ix1 - ix0) * bpp);
    return true;
}

bool Utils::IsPartFace(const std::vector<cv::Point2f>& landmarks, float yaw, const cv::Mat& image) {
    int out_x = 0, out_y = 0;
    const size_t n = std::min<size_t>(landmarks.size(), 106);
    for (size_t i = 0; i < n; ++i) {
        if (landmarks[i].x < 0 || landmarks[i].x >= image.cols) ++out_x;
        if (landmarks[i].y < 0 || landmarks[i].y >= image.rows) ++out_y;
    }
    if (yaw >= -30 && yaw <= 30) return out_x >= 30 || out_y >= 50;
    return out_x >= 10 || out_y >= 30;
}

bool Utils::GetPointsVec(const std::vector<cv::Point2f>& landmarks, int slot, std::vector<std::vector<float>>& lists) {
    if (slot < 0 || slot >= static_cast<int>(lists.size())) return false;
    std::vector<float>& l = lists[slot];
    l.clear();
    for (const cv::Point2f& p : landmarks) {
        l.push_back(p.x);
        l.push_back(p.y);
    }
    return true;
}

bool Utils::GetPointsVisibilityVec(const std::vector<int>& bits, int slot, std::vector<std::vector<int>>& lists) {
    if (slot < 0 || slot >= static_cast<int>(lists.size())) return false;
    lists[slot] = bits;
    return true;
}

void Utils::GetTransformLandmarks(const cv::Mat& landmarks, float out[4]) {
    if (landmarks.rows != 2 || landmarks.type() != CV_32F || landmarks.cols < 91) {
        VorpaLog("GetTransformLandmarks: needs a 2 x N float matrix of at least 91 points\n");
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const float* x = landmarks.ptr<float>(0);
    const float* y = landmarks.ptr<float>(1);
    out[0] = (x[55] + x[58]) / 2;
    out[1] = (y[55] + y[58]) / 2;
    out[2] = (x[84] + x[90]) / 2;
    out[3] = (y[84] + y[90]) / 2;
}

}  // namespace face2
}  // namespace vorpa
