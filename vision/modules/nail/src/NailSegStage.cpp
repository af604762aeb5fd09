#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/nail/src/NailHandler.h"

namespace vorpa {
namespace module {
namespace nail {

namespace {

using private_utils::predict::ModelOutput;

// The channels of an output as float images in the frame's orientation,
// values already in real units (fixed point scaled by its fraction).
bool decode(const ModelOutput& o, ScreenOrient orient, utils::Rotator& rotator, std::vector<cv::Mat>& planes) {
    int depth;
    switch (o.element_size) {
        case 1: depth = CV_8S; break;
        case 2: depth = CV_16S; break;
        case 4: depth = CV_32F; break;
        default: return false;
    }
    if (!o.data || o.height < 1 || o.width < 1 || o.channels < 1) return false;
    const cv::Mat raw(o.height, o.width, CV_MAKETYPE(depth, o.channels), o.data);
    cv::Mat real;
    raw.convertTo(real, CV_MAKETYPE(CV_32F, o.channels), depth == CV_32F ? 1.0 : std::ldexp(1.0, -o.fraction));
    cv::split(real, planes);
    if (orient != kClockwiseRotate_Unknown)
        for (cv::Mat& p : planes) rotator.RotateBackInplace(p, orient);
    return true;
}

}  // namespace

float NailHandler::SharpenFactor(int w, int h) {
    const float f = std::min(w * h * 0.0125f, 1.3f);
    return f < 1.0f ? f * f * f : f * f;
}

float NailHandler::PredictAlphaByOptFlow(const cv::Mat& crop) {
    cv::Mat grey;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    if (has_prev_frame && has_prev_gray && prev_gray.size() == grey.size() && flow_src_mask.size() == grey.size() &&
        pixel_grid.size() == grey.size()) {
        cv::Mat flow;
        flow_->calc(grey, prev_gray, flow);
        flow_map = flow + pixel_grid;
        cv::remap(flow_src_mask, flow_warped_mask, flow_map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar(0));
        flow_done = true;
    }
    prev_gray = grey;
    has_prev_gray = true;
    return 0.0f;
}

void NailHandler::GetSegResult(const cv::Mat& upright) {
    const cv::Size out_size = net_output_;
    refined_mask = cv::Mat::zeros(out_size, CV_8U);
    crop_.tracking = false;
    crop_.union_box = AIRect{-1, -1, -1, -1};
    matched_prev.clear();
    matched_pos.clear();

    // Outputs are checked before decoding: a network of another shape gives
    // a frame without nails rather than reads past its blobs.
    const bool turned = cur_orient_ == kClockwiseRotate_90 || cur_orient_ == kClockwiseRotate_270;
    const int oh = turned ? out_size.width : out_size.height, ow = turned ? out_size.height : out_size.width;
    auto shaped = [&](const ModelOutput& o, int channels) {
        return o.data && o.height == oh && o.width == ow && o.channels == channels;
    };
    std::vector<cv::Mat> nail, edge, hand, score_planes;
    class_planes.clear();
    bool ok = seg_ && seg_->Predict(upright) == 0;
    ModelOutput o_nail, o_edge, o_cls, o_hand, o_score;
    if (ok) {
        o_nail = seg_->GetRawOutput("nail_seg_BCE_s");
        o_edge = seg_->GetRawOutput("nail_edge_BCE_s");
        o_cls = seg_->GetRawOutput("nail_seg_CE");
        o_hand = seg_->GetRawOutput("hand_seg_BCE_s");
        o_score = seg_->GetRawOutput("hand_cls_BCE");
        ok = shaped(o_nail, 1) && shaped(o_edge, 1) && shaped(o_cls, 6) && shaped(o_hand, 1) && o_score.data;
    }
    ok = ok && decode(o_nail, cur_orient_, *rotator_, nail) && decode(o_edge, cur_orient_, *rotator_, edge) &&
         decode(o_cls, cur_orient_, *rotator_, class_planes) && decode(o_hand, cur_orient_, *rotator_, hand) &&
         decode(ModelOutput{o_score.data, 1, 1, 1, 1, o_score.element_size, o_score.fraction}, kClockwiseRotate_Unknown,
                *rotator_, score_planes);
    if (!ok) {
        VorpaLog("nail segmentation outputs missing or of another shape\n");
        return;
    }
    hand_score = score_planes[0].at<float>(0, 0);
    nail[0].convertTo(nail_prob, CV_8U, 255.0);
    edge[0].convertTo(edge_map, CV_8U, 255.0);
    cv::GaussianBlur(edge_map, edge_map, cv::Size(3, 3), 1.0 / 3.0, 1.0 / 3.0, cv::BORDER_REFLECT_101);
    hand[0].convertTo(hand_mask, CV_8U, 255.0);
    for (cv::Mat& p : class_planes) p.convertTo(p, CV_8S);

    nail_prob.setTo(0, hand_mask <= 95);
    cv::resize(nail_prob, blend_buf, net_input_, 0, 0, cv::INTER_LINEAR);
    if (flow_on_ && has_prev_frame && flow_done && flow_warped_mask.size() == blend_buf.size()) {
        const double w = std::min(std::max(0.7 * crop_.crop_iou, 0.0), 1.0);
        cv::addWeighted(blend_buf, 1.0 - w, flow_warped_mask, w, 0.0, blend_buf);
        cv::resize(blend_buf, nail_prob, out_size, 0, 0, cv::INTER_LINEAR);
    }

    std::vector<cv::Rect> first;
    labeller_.connectedComponentsWithStats_8(nail_prob > 95, first, min_component_area_);
    for (const cv::Rect& r : first) {
        const float factor = SharpenFactor(r.width, r.height);
        cv::Mat prob = nail_prob(r);
        cv::Mat d;
        prob.convertTo(d, CV_32F, -1.0 / 255.0, 1.0);  // (255 - p) / 255
        d *= factor;
        cv::Mat e_f;
        edge_map(r).convertTo(e_f, CV_32F);
        cv::Mat e;
        cv::Mat(e_f.mul(d)).convertTo(e, CV_8U);
        cv::subtract(prob, e, prob);
    }
    std::vector<cv::Rect> comps;
    labeller_.connectedComponentsWithStats_8(nail_prob > 95, comps, min_component_area_);
    if (hand_score < 6.95f)
        comps.clear();
    else if (!comps.empty())
        crop_.tracking = true;

    const cv::Rect c = crop_.crop_rect;
    const int OW = out_size.width, OH = out_size.height;
    std::vector<cv::Rect> matched_img, matched_out, free_img, free_out;
    bool first_box = true;
    for (const cv::Rect& r : comps) {
        const cv::Rect box(c.x + (r.x * (c.width - 1)) / std::max(OW - 1, 1),
                           c.y + (r.y * (c.height - 1)) / std::max(OH - 1, 1), (r.width * c.width) / OW,
                           (r.height * c.height) / OH);
        const AIRect a = ConvertRect2AIRect(box);
        if (first_box) {
            crop_.union_box = a;
            first_box = false;
        } else {
            crop_.union_box.left = std::min(crop_.union_box.left, a.left);
            crop_.union_box.top = std::min(crop_.union_box.top, a.top);
            crop_.union_box.right = std::max(crop_.union_box.right, a.right);
            crop_.union_box.bottom = std::max(crop_.union_box.bottom, a.bottom);
        }
        int best = -1;
        float best_iou = 0.1f;
        for (size_t k = 0; k < prev_nail_rects.size(); ++k) {
            const float iou = cal_IoU(box, prev_nail_rects[k]);
            if (iou > best_iou) {
                best_iou = iou;
                best = static_cast<int>(k);
            }
        }
        if (best >= 0) {
            matched_prev.push_back(best);
            matched_pos.push_back(static_cast<int>(matched_img.size()));
            matched_img.push_back(box);
            matched_out.push_back(r);
        } else {
            free_img.push_back(box);
            free_out.push_back(r);
        }
    }
    nail_rects_img = matched_img;
    nail_rects_img.insert(nail_rects_img.end(), free_img.begin(), free_img.end());
    nail_rects_out = matched_out;
    nail_rects_out.insert(nail_rects_out.end(), free_out.begin(), free_out.end());
    refined_mask = nail_prob.clone();
}

}  // namespace nail
}  // namespace module
}  // namespace vorpa
