#pragma once
// Tracking boxes derived from a person's own key points, the split of boxes
// of people standing side by side and the bounds check of boxes and centres.
// Stateless.

#include <vector>

#include "vision/modules/skeleton/src/SkeletonTypes.h"

namespace vorpa {
namespace skeleton {

int pointsToBox(const KeypointList& kpts, cv::Rect& box, int W, int H);
int enlargeBox(const cv::Rect& box, cv::Rect& out, int W, int H, float left, float top, float right, float bottom);
int enlargeBox(const cv::Rect& box, cv::Rect& out, int W, int H, float xRatio, float yRatio);
int padSlimBox(const cv::Rect& box, cv::Rect& out, int W, float ratio);
int getBoxOfKeypoints(const KeypointList& kpts, cv::Rect& out, float tallRatio, float tallXMargin, float wideXMargin,
                      float yMargin, int W, int H, float slimPadRatio, int minWidth, int minHeight);
// `box` is the person's current box on entry and its new box on success;
// the centre is (-1, -1) unless the update succeeds.
int updateBoxCenterOfKeypoints(const KeypointList& kpts, cv::Rect& box, cv::Point2f& center,
                               const BoxGeometryParams& params, int W, int H, const KeypointNameMap& names);
// Rebuilds every valid person's box; a person without found key points or
// whose box fails is marked invalid.  Returns 0.
int updateBoxCenterOfObjects(std::vector<KT_TrackedKeypointObject>& objects, int W, int H,
                             const BoxGeometryParams& params, const KeypointNameMap& names);
int rearrangeBoxForMultiObjects(std::vector<KT_TrackedKeypointObject>& objects, int minWidth, int minHeight,
                                float splitRatio, const KeypointNameMap& names);
bool isKeypointsValid(const KeypointList& kpts);
// 1 when every box and centre lies in [left, right) x [top, bottom).
int checkBoxesCenters(const std::vector<cv::Rect>& boxes, const std::vector<cv::Point2f>& centers, int left, int top,
                      int right, int bottom);

}  // namespace skeleton
}  // namespace vorpa
