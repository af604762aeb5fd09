#pragma once
// Where the nail segmentation network looks: a crop that follows the box of
// the nails found in the previous frame (at least twice its size and 60 % of
// the frame, shaped by the nails' direction, smoothed over time), or, once
// the nails are lost, swings along a ladder of crops between the last
// tracked crop and the full frame.  The same geometry puts the crop's mask
// back into the full-frame output mask.  One thread at a time.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace module {
namespace nail {

// Intersection over union of (x, y, width, height) rectangles; 0 when they
// only touch or do not meet.
float cal_IoU(const cv::Rect& a, const cv::Rect& b);

class NailCropTracker {
public:
    NailCropTracker() { Init(); }

    // The state after a (re)initialisation: empty ladder, no tracking.
    void Init();
    // The crop aspect (width / height) for the current nail angle.
    float AdjustBox() const;
    // Chooses this frame's crop for a W x H frame; sets crop_rect and crop_iou.
    void SelectCrop(int W, int H);
    // The tracked rung and the rungs that zoom from the full frame to it.
    void FillLadder(const cv::Rect& tracked, int W, int H);
    // Resizes `crop_mask` into its place of the C x R output mask (zeroed
    // first) for a W x H frame.
    static void PlaceMask(const cv::Mat& crop_mask, const cv::Rect& crop, int W, int H, cv::Mat& output);
    // End of a successful frame.
    void FinishFrame() { prev_crop_rect = crop_rect; }

    int ladder_length = 3;
    int tracked_rung = 2;
    std::vector<cv::Rect> crop_ladder;
    int crop_index = 0;
    int crop_step = 1;
    bool tracking = false;
    AIRect union_box;
    float smoothed_crop[4] = {-1, -1, -1, -1};
    cv::Rect crop_rect;
    cv::Rect prev_crop_rect;
    float crop_iou = 0.0f;
    float nail_angle = 0.0f;
    float angle_vector[2] = {0, 0};
};

}  // namespace nail
}  // namespace module
}  // namespace vorpa
