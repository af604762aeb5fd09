#include "algorithm_graph/Algorithm/Bling/CornerTrack.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "algorithm_graph/Algorithm/Bling/BlingApi.h"
#include "foundation/log/LELogSystem.h"

namespace vorpa {
namespace bling {

namespace {

constexpr int kStableDetectorType = 13;
constexpr double kHighlightGamma = 1.25;
constexpr int kHighlightThreshold = 220;
constexpr int kLargestHighlight = 1800;
constexpr float kFullHighlight = 200.0f;

bool toGrey(const uint8_t* pixels, int width, int height, int format, int stride, cv::Mat& grey) {
    const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(pixels), static_cast<size_t>(stride));
    if (format == 0) {
        cv::cvtColor(frame, grey, cv::COLOR_RGBA2GRAY);
    } else if (format == 1) {
        cv::cvtColor(frame, grey, cv::COLOR_BGRA2GRAY);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void MyFeaturesToTrack(cv::InputArray input, cv::OutputArray corners, int maxCorners, double qualityLevel,
                       double minDistance, int detectorType, StableHistory& history) {
    CV_Assert(qualityLevel > 0 && minDistance >= 0 && maxCorners >= 0);
    if (input.empty()) {
        corners.release();
        return;
    }
    cv::Mat image = input.getMat();
    cv::boxFilter(image, image, -1, cv::Size(9, 9));
    std::vector<cv::KeyPoint> keypoints;
    if (detectorType == kStableDetectorType)
        STABLE_DETECTOR::create(80, 1.2, 8, 31, 1, 31, &history)->detect(image, keypoints);
    std::vector<cv::Vec3f> taken;
    float score = 1.0f;
    const double d2 = minDistance * minDistance;
    for (const cv::KeyPoint& kp : keypoints) {
        if (int(taken.size()) >= maxCorners) break;
        if (minDistance > 1) {
            int close = 0;
            for (const cv::Vec3f& t : taken) {
                const double dx = t[0] - kp.pt.x, dy = t[1] - kp.pt.y;
                if (dx * dx + dy * dy < d2 && ++close > 5) break;
            }
            if (close > 5) continue;
        }
        taken.emplace_back(kp.pt.x, kp.pt.y, score);
        score *= 0.95f;
    }
    cv::Mat(taken).convertTo(corners, corners.fixedType() ? corners.type() : CV_32FC3);
}

int CornersDetector::corner_op(const uint8_t* pixels, int width, int height, int format, float (*out)[3],
                               int stride, int maxCount) {
    if (!pixels || !out || width < 1 || height < 1 || maxCount < 1) return -1;
    toGrey(pixels, width, height, format, stride, m_grey);
    cv::Mat corners;
    MyFeaturesToTrack(m_grey, corners, m_maxCorners, m_qualityLevel, m_minDistance, kStableDetectorType, m_history);
    std::memset(out, 0, sizeof(float) * 3 * size_t(maxCount));
    const int n = std::min(maxCount, corners.rows);
    if (n < 1) return 0;
    const float s0 = corners.at<cv::Vec3f>(0)[2];
    const float sN = corners.at<cv::Vec3f>(corners.rows - 1)[2];
    for (int i = 0; i < n; ++i) {
        const cv::Vec3f c = corners.at<cv::Vec3f>(i);
        out[i][0] = c[0];
        out[i][1] = c[1];
        // Equal first and last scores (one corner) cannot be spread: all count fully.
        out[i][2] = spreadScore(c[2], s0, sN);
    }
    return n;
}

int CornersDetector::bling_highlight_op(const uint8_t* pixels, int width, int height, int format, float (*out)[3],
                                        int stride, int maxCount) {
    if (!pixels || !out || width < 1 || height < 1 || maxCount < 1) return -1;
    cv::Mat grey;
    if (!toGrey(pixels, width, height, format, stride, grey)) return 0;
    const cv::Mat original = grey.clone();
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    lm_gamma_correction(grey, kHighlightGamma);
    cv::threshold(grey, grey, kHighlightThreshold, 255, cv::THRESH_BINARY);
    cv::medianBlur(grey, grey, 3);
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3)));
    cv::Mat labels;
    std::vector<cv::Vec3f> centers = lm_get_centers(grey, labels);
    centers.erase(std::remove_if(centers.begin(), centers.end(),
                                 [&original](const cv::Vec3f& c) {
                                     if (c[2] > kLargestHighlight) return true;
                                     const int x = int(c[0] + 0.5f), y = int(c[1] + 0.5f);
                                     return original.at<uchar>(y, x) < kHighlightThreshold;
                                 }),
                  centers.end());
    std::stable_sort(centers.begin(), centers.end(), [](const cv::Vec3f& a, const cv::Vec3f& b) { return a[0] < b[0]; });
    const int n = std::min(maxCount, int(centers.size()));
    for (int i = 0; i < n; ++i) {
        out[i][0] = centers[size_t(i)][0];
        out[i][1] = centers[size_t(i)][1];
        out[i][2] = std::min(centers[size_t(i)][2] / kFullHighlight, 1.0f);
    }
    return n;
}

void CornersDetector::lm_get_gamma_LUT(uint8_t* table, int size, double gamma) {
    for (int i = 0; i < size; ++i) table[i] = uint8_t(std::trunc(255.0 * std::pow(i / 255.0, gamma)));
}

void CornersDetector::lm_gamma_correction(cv::Mat& image, double gamma) {
    uint8_t table[256];
    lm_get_gamma_LUT(table, 256, gamma);
    const cv::Mat lut(1, 256, CV_8U, table);
    cv::LUT(image, lut, image);
}

std::vector<cv::Vec3f> CornersDetector::lm_get_centers(const cv::Mat& binary, cv::Mat& labels) {
    const int R = binary.rows, C = binary.cols;
    labels = cv::Mat::zeros(R, C, CV_32S);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x)
            if (binary.at<uchar>(y, x) != 0) labels.at<int>(y, x) = 1;
    std::vector<int> table = {0, 1};
    for (int y = 1; y < R - 1; ++y) {
        for (int x = 1; x < C - 1; ++x) {
            if (labels.at<int>(y, x) != 1) continue;
            const int left = labels.at<int>(y, x - 1), up = labels.at<int>(y - 1, x);
            int counted[2];
            int n = 0;
            if (left >= 2) counted[n++] = left;
            if (up >= 2) counted[n++] = up;
            if (n == 0) {
                const int label = int(table.size());
                table.push_back(label);
                labels.at<int>(y, x) = label;
                continue;
            }
            const int m = n == 2 ? std::min(counted[0], counted[1]) : counted[0];
            labels.at<int>(y, x) = m;
            for (int k = 0; k < n; ++k) {
                const int p = table[size_t(counted[k])];
                if (p > m) {
                    table[size_t(p)] = m;
                    table[size_t(counted[k])] = m;
                } else if (p < m) {
                    table[size_t(m)] = p;
                }
            }
        }
    }
    std::vector<int> root(table.size());
    for (size_t l = 2; l < table.size(); ++l) {
        size_t r = l;
        while (size_t(table[r]) != r) r = size_t(table[r]);
        root[l] = int(r);
    }
    std::map<int, cv::Vec3d> sums;
    for (int y = 0; y < R - 1; ++y) {
        for (int x = 0; x < C - 1; ++x) {
            int& label = labels.at<int>(y, x);
            if (label < 2) continue;
            label = root[size_t(label)];
            cv::Vec3d& s = sums[label];
            s[0] += x;
            s[1] += y;
            s[2] += 1;
        }
    }
    std::vector<cv::Vec3f> centers;
    for (const auto& entry : sums)
        centers.emplace_back(float(entry.second[0] / entry.second[2]), float(entry.second[1] / entry.second[2]),
                             float(entry.second[2]));
    return centers;
}

}  // namespace bling
}  // namespace vorpa

int32_t BBR_CreateHandler(void** handle) {
    if (!handle) return -103;
    auto* detector = new (std::nothrow) vorpa::bling::CornersDetector();
    if (!detector) return -103;
    *handle = detector;
    return 0;
}

int32_t BBR_Corner_OP(void* handle, const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                      int32_t stride, int32_t mode, vorpa::bling::BlingBlingResult* result) {
    // Rows shorter than four bytes per pixel would be read past their end.
    if (!handle || !pixels || !result || width < 1 || height < 1 || stride < 1 || stride < width * 4) return -1;
    auto* detector = static_cast<vorpa::bling::CornersDetector*>(handle);
    int count = 0;
    // Nothing thrown inside (OpenCV, allocation) may leave a C function.
    try {
        if (mode == vorpa::bling::BLING_CORNERS) {
            count = detector->corner_op(pixels, width, height, format, result->points, stride,
                                        vorpa::bling::BLING_MAX_POINTS);
        } else if (mode == vorpa::bling::BLING_HIGHLIGHTS) {
            count = detector->bling_highlight_op(pixels, width, height, format, result->points, stride,
                                                 vorpa::bling::BLING_MAX_POINTS);
        }
    } catch (const std::exception& e) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "BBR_Corner_OP failed: %s", e.what());
        return -1;
    }
    result->count = std::max(count, 0);
    return 0;
}

int32_t BBR_ReleaseHandle(void* handle) {
    if (!handle) return 1;
    delete static_cast<vorpa::bling::CornersDetector*>(handle);
    return 0;
}
