#pragma once
// Crops and point mappings of the foot tracking: aligned square crops that
// follow a foot's key points, padded crops of detection boxes, and the maps
// between crop and frame coordinates.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/Foot.h"

namespace vorpa {
namespace module {
namespace foot {

// A square around the foot's points (track_joints when present), turned so
// that the pair's direction points up.  Does nothing when the pair is out of
// range.  Always 0.
int getCropFromFoot(const cv::Mat& image, const Foot& foot, int first, int second, cv::Mat& crop, cv::Rect& box,
                    float& angle, int size, float scale);
// A grey canvas holding only the box's own pixels, resized to size x size.
int getPadCropFromBox(const cv::Mat& image, const cv::Rect& box, cv::Mat& crop, cv::Rect& square, int size,
                      float scale);
// The square around the box with the image's pixels inside it.
int getCropFromBox(const cv::Mat& image, const cv::Rect& box, cv::Mat& crop, cv::Rect& square, int size,
                   float scale);
int getExpandCropFromFoot(const cv::Mat& image, const Foot& foot, cv::Mat& crop, cv::Rect& square, int size,
                          float scale);
void rotate_joints2d(std::vector<Joint2d>& points, cv::Size cropSize, float angle);
void map_joints2d_to_img(std::vector<Joint2d>& points, const cv::Rect& box, cv::Size cropSize);
cv::Rect get_foot_box(const std::vector<Joint2d>& joints);
// Overlap of the two point sets' filled hulls over the smaller hull, drawn at
// 1 / factor of the image size; 0 when a hull is empty.
float getConvexHullIoU(const Foot& a, const Foot& b, cv::Size image, int factor);

}  // namespace foot
}  // namespace module
}  // namespace vorpa
