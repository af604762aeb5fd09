#pragma once
// What the cat and the pet face modules share around their networks: slot
// bookkeeping over boxes (overlap, matching, boxes from landmarks), the
// rotation anchors of a cat-layout landmark set, the undoing of the work
// image's turn, and reading and writing the run objects' blobs safely.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/core/Thrustor.h"

namespace vorpa {
namespace package {
class ModelPackage;
}

namespace animalface {

// Overlap of two boxes counted in whole pixels (sides + 1); 0 when either
// box is all zeros.
float RegionIOU(const cv::Rect_<float>& a, const cv::Rect_<float>& b);
// Among the first min(limit, count) detections the index of the one that
// overlaps `box` most above 0.1 (the first of equals), or -1.
int FindNearestFace(const cv::Rect_<float>& box, const std::vector<cv::Rect_<float>>& detections, int limit);
void ListMaxLikehoodFaces(const std::vector<cv::Rect_<float>>& boxes, const std::vector<cv::Rect_<float>>& detections,
                          int limit, std::vector<int>& out);
// The extent of the first 19 points (fewer if fewer exist), negative
// extremes clamped to 0.
void generateBoxFromPoint(const std::vector<cv::Point2f>& points, cv::Rect_<float>& box);
// lists[slot] = x0, y0, x1, y1, ...; false for a slot outside the lists.
bool GetPointsVec(const std::vector<cv::Point2f>& points, int slot, std::vector<std::vector<float>>& lists);
bool HaveFaceInPreviosFrame(const std::vector<bool>& tracked);

// ((x23 + x19) / 2, (y23 + y19) / 2, (x52 + x60) / 2, (y52 + y60) / 2) of a
// 2 x n landmark matrix (n > 60).
void getTransformLandmarks(const cv::Mat& landmarks, cv::Vec4f& anchors);
// Points of the upright work image (W x H) back into the caller's frame,
// for the quarter turns 1, 2 and 3 the work image was made with.
void UndoQuarterTurn(cv::Mat& landmarks, int quarter, int W, int H);
// One point per column of a 2 x n matrix.
void MatToPoints(const cv::Mat& landmarks, std::vector<cv::Point2f>& points);

// Element count of a view (0 for a missing or malformed one) and element i
// as a real value by its numeric form.
int64_t ElementCount(const brevalto::LayerOutput& v);
float ValueAt(const brevalto::LayerOutput& v, int64_t i);
// The first `need` values, or false when the view holds fewer or is of an
// unknown form.
bool ReadValues(const brevalto::LayerOutput& v, int64_t need, std::vector<float>& out);
// Writes an 8-bit three-channel image into an input view: 8 bits as byte -
// 128 (signed bytes), 16 bits the same in shorts, 32 bits as byte / 64 - 2.
// False when the view's form or size does not fit.
bool WriteInput(const brevalto::LayerOutput& v, const cv::Mat& image, int bits);

// Builds the named model of an opened package with these outputs into net
// (created when null): 0; -5 when the model or its "config" or "weight" is
// missing; -1 when the engine cannot build it.
int BuildNet(package::ModelPackage& pkg, const std::string& name, const std::vector<std::string>& outputs,
             std::unique_ptr<brevalto::Thrustor>& net);

}  // namespace animalface
}  // namespace vorpa
