#include "tools/nnconvert/testing/PhotoCopies.h"

#include <opencv2/imgproc.hpp>

namespace nnconvert::testing {

std::vector<PhotoCopy> PhotoTestCopies(const cv::Mat& original) {
    std::vector<PhotoCopy> copies;
    copies.push_back({"original", original.clone(), cv::Matx23d(1, 0, 0, 0, 1, 0)});
    const cv::Point2f centre((original.cols - 1) * 0.5f, (original.rows - 1) * 0.5f);
    for (double angle : {20.0, -20.0}) {
        const cv::Mat m = cv::getRotationMatrix2D(centre, angle, 1.0);
        PhotoCopy c{angle > 0 ? "turn+20" : "turn-20", cv::Mat(), cv::Matx23d(m)};
        cv::warpAffine(original, c.image, m, original.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        copies.push_back(std::move(c));
    }
    for (double scale : {0.5, 1.5}) {
        PhotoCopy c{scale < 1 ? "scale0.5" : "scale1.5", cv::Mat(), cv::Matx23d()};
        const cv::Size size(static_cast<int>(original.cols * scale + 0.5), static_cast<int>(original.rows * scale + 0.5));
        cv::resize(original, c.image, size, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        // Pixel centres: x' + 0.5 = s (x + 0.5).
        const double sx = static_cast<double>(size.width) / original.cols;
        const double sy = static_cast<double>(size.height) / original.rows;
        c.fromOriginal = cv::Matx23d(sx, 0, 0.5 * (sx - 1), 0, sy, 0.5 * (sy - 1));
        copies.push_back(std::move(c));
    }
    return copies;
}

}  // namespace nnconvert::testing
