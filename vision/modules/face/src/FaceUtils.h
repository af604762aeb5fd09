#pragma once
// Stateless geometry shared by the face pipeline and its alignment stage:
// mapping boxes and landmarks from the upright frame back into the caller's
// frame, box overlap and containment, boxes from landmarks, square crops,
// and the part-face test.  Boxes are cv::Rect_<float> unless an int box is
// named; a landmark matrix is 2 x N float (x row, y row).

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace face2 {

class MemAllocator;

class Utils {
public:
    // rows and cols of the upright image; the bounding box of the four
    // mapped corners.
    static cv::Rect_<float> RotateRect(const cv::Rect_<float>& box, int rows, int cols, int orientation);
    // In place on the first `count` columns; a = columns and b = rows of the
    // upright image.  Orientations 1 and 3 truncate to whole pixels.
    static void RotateLandmarks(cv::Mat& landmarks, int count, int a, int b, int orientation);
    static bool IsVerticalOrhorizontal(int orientation);

    // Overlap with the one-pixel convention; 0 when either box is all zero.
    static float IoU(const cv::Rect_<float>& a, const cv::Rect_<float>& b);
    // -1: b strictly inside a and under half of it in height or width;
    // 1: the same with a and b swapped; else 0.
    static int IsBBoxContain(const cv::Rect_<float>& a, const cv::Rect_<float>& b);
    // Bounding box of the first 106 points (fewer when the list is shorter),
    // clamped at 0.
    static cv::Rect_<float> GenerateBoxFromPoint(const std::vector<cv::Point2f>& landmarks);
    // Index of the best overlapping detected box above 0.3, or -1.
    static int FindNearestFace(const cv::Rect_<float>& box, const std::vector<cv::Rect_<float>>& detected, int limit);
    static void GetMaxLikehoodFaces(const std::vector<cv::Rect_<float>>& tracked,
                                    const std::vector<cv::Rect_<float>>& detected, int limit,
                                    std::vector<int>& indices);
    static bool HasFace(uint64_t bits) { return bits != 0; }
    static void BoundBox(cv::Rect& box, int width, int height);
    static cv::Rect GetBoxFromCenter(const cv::Point2f& centre, int size, int width, int height);
    // Square crop around the box, `scale` times its longer side, with zero
    // padding outside the image; the crop lives in `memory`.  The box
    // becomes the crop's square in image coordinates.  False (crop empty)
    // for an image that is not continuous 8-bit or a crop that cannot be
    // allocated.
    static bool CropObjectRegion(const cv::Mat& image, cv::Rect_<float>& box, cv::Mat& crop, MemAllocator& memory,
                                 float scale);
    static bool IsPartFace(const std::vector<cv::Point2f>& landmarks, float yaw, const cv::Mat& image);

    static bool GetPointsVec(const std::vector<cv::Point2f>& landmarks, int slot,
                             std::vector<std::vector<float>>& lists);
    static bool GetPointsVisibilityVec(const std::vector<int>& bits, int slot, std::vector<std::vector<int>>& lists);
    // (mid x of points 55, 58, mid y of 55, 58, mid x of 84, 90, mid y of
    // 84, 90); zeros for a matrix of fewer than 91 points.
    static void GetTransformLandmarks(const cv::Mat& landmarks, float out[4]);
};

}  // namespace face2
}  // namespace vorpa
