#pragma once
// The nail handle: settings, network sizing by the frame's aspect, model
// loading, and the per-frame order of crop selection, segmentation,
// key points and output.  One thread at a time.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/Predictor.h"
#include "vision/core/Rotator.h"
#include "vision/modules/nail/src/NailC.h"
#include "vision/modules/nail/src/NailComponents.h"
#include "vision/modules/nail/src/NailCropTracker.h"

namespace cv {
class DenseOpticalFlow;
}

namespace vorpa {
namespace module {
namespace nail {

struct bbox_info_ {
    float cx, cy, width, height;
};

AIRect ConvertRect2AIRect(const cv::Rect& r);
// `box` grown to a square of (1 + grow) x max(w, h, min_side) around its
// centre, clipped to the W x H frame.
cv::Rect extend_rect(const cv::Rect& box, float grow, int W, int H, float min_side);
// The list turned left by one.
std::vector<int> shift_vec(std::vector<int> v);
bbox_info_ ConvertRect2BoxInfo(const cv::Rect& r);
cv::Rect ConvertBoxInfo2Rect(const bbox_info_& b);

class NailHandler {
public:
    NailHandler();
    virtual ~NailHandler();

    int LoadModelFromBuff(NailModelType type, const unsigned char* data, int length);
    void SetMaxLength(int length);
    void PredictKpts(bool on) { kpts_on_ = on; }
    void SetInputShape(int width, int height);
    int DoPredict(const unsigned char* pixels, PixelFormatType format, int width, int height, int stride,
                  ScreenOrient orientation, NailInfo* result);
    static NailInfo* MallocResultMemory();

    // Re-initialisation: forgets everything tracked.
    void Init();
    void InitValue();
    int GetReshapeSize(int width, int height, ScreenOrient orientation);
    int ReshapeSegNet();

    // Settings and sizing, public for the tests.
    int max_length_ = 224;
    int stride_ = 16;
    bool fixed_shape_ = false;
    int fixed_width_ = 0;
    int fixed_height_ = 0;
    bool kpts_on_ = true;
    bool flow_on_ = true;
    int output_divisor_ = 2;
    int min_component_area_ = 0;
    float kpt_score_threshold_ = 5.0f;
    cv::Size kpt_input_{64, 64};
    cv::Size kpt_heatmap_{32, 32};
    int cur_width_ = 0, cur_height_ = 0;
    ScreenOrient cur_orient_ = kClockwiseRotate_0;
    int prev_width_ = 0, prev_height_ = 0;
    int prev_orient_ = 99;
    cv::Size net_input_{0, 0};
    cv::Size net_output_{0, 0};
    int init_count_ = 0;  // how often Init ran (tests watch re-initialisation)
    cv::Size last_reshape_{0, 0};

    NailCropTracker crop_;
    ComponentLabeller labeller_;
    std::unique_ptr<private_utils::predict::Predictor> seg_;
    std::unique_ptr<private_utils::predict::Predictor> kpts_;
    std::unique_ptr<utils::Rotator> rotator_;
    cv::Ptr<cv::DenseOpticalFlow> flow_;
    int colour_table_[4][4];

    // Per-frame data.
    std::vector<cv::Rect> nail_rects_img, nail_rects_out, prev_nail_rects;
    std::vector<AIRect> out_boxes;
    std::vector<std::vector<AIKeypoint>> out_points;
    std::vector<int> cur_cls, cur_hold, prev_cls, prev_hold, slot_rect;
    std::vector<bbox_info_> cur_boxinfo, prev_boxinfo;
    std::vector<std::vector<AIKeypoint>> prev_points;
    cv::Mat refined_mask, out_mask, flow_src_mask, flow_map, pixel_grid;
    bool has_prev_frame = false, flow_done = false, has_prev_gray = false, has_prev_kpt_mask = false;

    // Segmentation stage: nail mask of the crop, boxes in frame pixels,
    // matching with the previous frame, the box around all nails.
    void GetSegResult(const cv::Mat& upright_crop);
    // Dense flow from this crop to the previous one, carrying the previous
    // mask along (flow_warped_mask).
    float PredictAlphaByOptFlow(const cv::Mat& crop);
    // Sharpening strength of a component of w x h output pixels.
    static float SharpenFactor(int w, int h);

    cv::Mat hand_mask, nail_prob, edge_map, blend_buf, flow_warped_mask, prev_gray;
    std::vector<cv::Mat> class_planes;
    std::vector<int> matched_prev, matched_pos;
    float hand_score = 0.0f;

    // Key-point stage: per nail box a key-point network run, presence and
    // score gates, smoothed boxes and points, held classes, the nails' own
    // masks in place of the segmentation mask.
    void GetKptResult(const cv::Mat& bgr_frame);
    float getNailOrientation(const std::vector<std::vector<AIKeypoint>>& rows);

    // Class rules, public for the tests.  Preference lists are class indices
    // 0..4 by decreasing score; conflicts leave the best scorer its class.
    static void ResolveClassConflicts(std::vector<std::vector<int>>& prefs,
                                      const std::vector<std::vector<double>>& scores);
    // The class reported for a nail whose computed class is K.
    static void HoldClass(bool matched, int prev_class, int prev_hold_count, int K, int& cls, int& hold);
    // A coordinate pulled towards the previous one by how little it moved.
    static float SmoothCoordinate(float now, float before, float box_side);

    cv::Mat kpt_mask, prev_kpt_mask, warped_kpt_mask;
};

}  // namespace nail
}  // namespace module
}  // namespace vorpa
