#include "vision/modules/ar_scan/src/common/Feature2DPackage.h"

#include <algorithm>
#include <iostream>

namespace vorpa {
namespace arscan_common {

Feature2DPackage::Feature2DPackage(const Feature2DPackage& other)
    : detector_(other.detector_),
      descriptor_(other.descriptor_),
      detector_name_(other.detector_name_),
      descriptor_name_(other.descriptor_name_) {}

Feature2DPackage& Feature2DPackage::operator=(const Feature2DPackage& other) {
    detector_ = other.detector_;
    descriptor_ = other.descriptor_;
    detector_name_ = other.detector_name_;
    descriptor_name_ = other.descriptor_name_;
    return *this;
}

void Feature2DPackage::SetDetector(const std::string& str_detector, int n, float t) {
    CV_Assert(!str_detector.empty());
    detector_name_ = str_detector;
    if (str_detector == "ORB") {
        detector_ = cv::ORB::create(n, 1.5f, 3, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, int(t));
    } else if (str_detector == "FAST") {
        detector_ = cv::FastFeatureDetector::create(int(t), true, cv::FastFeatureDetector::TYPE_9_16);
    } else {
        std::cout << "SetDetector type not supported" << std::endl;
    }
}

void Feature2DPackage::SetExtractor(const std::string& str_descriptor) {
    CV_Assert(!str_descriptor.empty());
    descriptor_name_ = str_descriptor;
    if (str_descriptor == detector_name_) {
        descriptor_ = detector_;
    } else if (str_descriptor == "ORB") {
        descriptor_ = cv::ORB::create(500, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
    } else {
        std::cout << "SetExtractor type not supported" << std::endl;
    }
}

void Feature2DPackage::Detect(const cv::Mat& image, std::vector<cv::KeyPoint>& keypoints) const {
    CV_Assert(detector_);
    keypoints.clear();
    detector_->detect(image, keypoints);
}

void Feature2DPackage::Extract(const cv::Mat& image, std::vector<cv::KeyPoint>& keypoints,
                               cv::Mat& descriptors) const {
    CV_Assert(descriptor_);
    descriptor_->compute(image, keypoints, descriptors);
}

std::vector<cv::KeyPoint> Feature2DPackage::SelectCorners(const std::vector<cv::Point2f>& existing,
                                                          std::vector<cv::KeyPoint>& keypoints, int max_count,
                                                          int width, int height, int cell_size) {
    std::stable_sort(keypoints.begin(), keypoints.end(),
                     [](const cv::KeyPoint& a, const cv::KeyPoint& b) { return a.response > b.response; });
    std::vector<cv::KeyPoint> selected;
    if (cell_size <= 0 || width <= 0 || height <= 0 || max_count <= 0) return selected;
    const size_t target = std::min(keypoints.size(), size_t(max_count));

    const int grid_width = (width + cell_size - 1) / cell_size;
    const int grid_height = (height + cell_size - 1) / cell_size;
    grid_.clear();
    grid_.resize(size_t(grid_width) * size_t(grid_height));
    const float c = float(cell_size);
    // Cell of a point, or false when the point lies outside the grid.
    auto cellOf = [&](const cv::Point2f& p, int& x_cell, int& y_cell) {
        // Tested in floats first, so a far-off or NaN coordinate is never
        // converted to an int it does not fit.
        if (!(p.x >= 0 && p.y >= 0 && p.x < float(grid_width) * c && p.y < float(grid_height) * c)) return false;
        x_cell = int(p.x / c);
        y_cell = int(p.y / c);
        return x_cell < grid_width && y_cell < grid_height;
    };

    for (const cv::Point2f& p : existing) {
        int x_cell = 0, y_cell = 0;
        if (cellOf(p, x_cell, y_cell)) grid_[size_t(y_cell) * grid_width + x_cell].push_back(p);
    }

    const float minSquared = c * c;
    for (const cv::KeyPoint& k : keypoints) {
        if (selected.size() >= target) break;
        int cx = 0, cy = 0;
        if (!cellOf(k.pt, cx, cy)) continue;
        bool tooClose = false;
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, grid_height - 1) && !tooClose; ++y) {
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, grid_width - 1) && !tooClose; ++x) {
                for (const cv::Point2f& q : grid_[size_t(y) * grid_width + x]) {
                    const float dx = q.x - k.pt.x;
                    const float dy = q.y - k.pt.y;
                    if (dx * dx + dy * dy < minSquared) {
                        tooClose = true;
                        break;
                    }
                }
            }
        }
        if (tooClose) continue;
        grid_[size_t(cy) * grid_width + cx].push_back(k.pt);
        selected.push_back(k);
    }
    return selected;
}

}  // namespace arscan_common
}  // namespace vorpa
