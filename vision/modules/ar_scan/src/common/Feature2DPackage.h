#pragma once
// A named feature detector and descriptor extractor of the AR scan (ORB for
// the template matcher, FAST for the tracker), and the tracker's corner
// selection spread over a grid of cells.
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

namespace vorpa {
namespace arscan_common {

class Feature2DPackage {
public:
    Feature2DPackage() = default;
    // Copies share the two feature objects and copy the names; each package
    // keeps its own scratch grid.
    Feature2DPackage(const Feature2DPackage& other);
    Feature2DPackage& operator=(const Feature2DPackage& other);

    // "ORB" (n features, scale 1.5, 3 levels, Harris score, FAST threshold
    // int(t)) or "FAST" (threshold int(t), suppression, 9 of 16; n unused).
    // Any other name prints "SetDetector type not supported" and keeps the
    // detector there was.
    void SetDetector(const std::string& str_detector, int n, float t);
    // The detector's own name shares the detector; "ORB" otherwise makes a
    // 500-feature ORB.  Any other name prints "SetExtractor type not
    // supported" and keeps the extractor there was.
    void SetExtractor(const std::string& str_descriptor);

    // Keypoints of the whole image (replacing the list).
    void Detect(const cv::Mat& image, std::vector<cv::KeyPoint>& keypoints) const;
    // One descriptor row per keypoint; keypoints without one are dropped, so
    // rows and keypoints stay in step.
    void Extract(const cv::Mat& image, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors) const;

    // At most max_count keypoints, strongest first, none closer than
    // cell_size pixels to an existing point or to one selected before.  The
    // keypoints are sorted by response in place.  Existing points and
    // keypoints outside the width by height area take no part.
    std::vector<cv::KeyPoint> SelectCorners(const std::vector<cv::Point2f>& existing,
                                            std::vector<cv::KeyPoint>& keypoints, int max_count, int width,
                                            int height, int cell_size);

    const cv::Ptr<cv::Feature2D>& detector() const { return detector_; }
    const cv::Ptr<cv::Feature2D>& extractor() const { return descriptor_; }
    const std::string& detectorName() const { return detector_name_; }
    const std::string& extractorName() const { return descriptor_name_; }

private:
    cv::Ptr<cv::Feature2D> detector_;
    cv::Ptr<cv::Feature2D> descriptor_;
    std::string detector_name_;
    std::string descriptor_name_;
    // Points per cell of the last SelectCorners call.  Held per package so
    // that two scanners on two threads never share it.
    std::vector<std::vector<cv::Point2f>> grid_;
};

}  // namespace arscan_common
}  // namespace vorpa
