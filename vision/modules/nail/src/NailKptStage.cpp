#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/nail/src/NailHandler.h"

namespace vorpa {
namespace module {
namespace nail {

cv::Rect extend_rect(const cv::Rect& box, float grow, int W, int H, float min_side) {
    const double cx = std::max(box.x + box.width / 2.0, 0.0), cy = std::max(box.y + box.height / 2.0, 0.0);
    const double half = (0.5 * grow + 0.5) * std::max({static_cast<double>(box.width), static_cast<double>(box.height),
                                                        static_cast<double>(min_side)});
    const double left = std::max(cx - half, 0.0), top = std::max(cy - half, 0.0);
    const double right = std::min(cx + half, W - 1.0), bottom = std::min(cy + half, H - 1.0);
    return cv::Rect(static_cast<int>(left + 0.5), static_cast<int>(top + 0.5), static_cast<int>(right - left + 1.5),
                    static_cast<int>(bottom - top + 1.5));
}

std::vector<int> shift_vec(std::vector<int> v) {
    if (!v.empty()) std::rotate(v.begin(), v.begin() + 1, v.end());
    return v;
}

void NailHandler::ResolveClassConflicts(std::vector<std::vector<int>>& prefs,
                                        const std::vector<std::vector<double>>& scores) {
    for (int pass = 0; pass < 6; ++pass) {
        int contested = -1;
        for (int c = 0; c < 5 && contested < 0; ++c) {
            int count = 0;
            for (const auto& p : prefs)
                if (!p.empty() && p[0] == c) ++count;
            if (count > 1) contested = c;
        }
        if (contested < 0) return;
        int keeper = -1;
        for (size_t i = 0; i < prefs.size(); ++i)
            if (!prefs[i].empty() && prefs[i][0] == contested &&
                (keeper < 0 || scores[i][contested] > scores[keeper][contested]))
                keeper = static_cast<int>(i);
        for (size_t i = 0; i < prefs.size(); ++i)
            if (static_cast<int>(i) != keeper && !prefs[i].empty() && prefs[i][0] == contested)
                prefs[i] = shift_vec(prefs[i]);
    }
}

void NailHandler::HoldClass(bool matched, int prev_class, int prev_hold_count, int K, int& cls, int& hold) {
    if (!matched || prev_class == K || prev_hold_count > 9) {
        cls = K;
        hold = 0;
    } else {
        cls = prev_class;
        hold = prev_hold_count + 1;
    }
}

float NailHandler::SmoothCoordinate(float now, float before, float side) {
    const float a = std::min(std::max(1.0f - 10.0f * std::fabs(before - now) / side, 0.25f), 0.97f);
    return (1.0f - a) * now + a * before;
}

float NailHandler::getNailOrientation(const std::vector<std::vector<AIKeypoint>>& rows) {
    if (rows.empty()) return crop_.nail_angle;
    double vx = 0, vy = 0;
    for (const auto& p : rows) {
        vx += 0.5 * ((p[0].x + p[4].x) - (p[5].x + p[7].x));
        vy += 0.5 * ((p[0].y + p[4].y) - (p[5].y + p[7].y));
    }
    vx /= rows.size();
    vy /= rows.size();
    float* a = crop_.angle_vector;
    a[0] = a[0] == -1.0f ? static_cast<float>(vx) : 0.8f * a[0] + 0.2f * static_cast<float>(vx);
    a[1] = a[1] == -1.0f ? static_cast<float>(vy) : 0.8f * a[1] + 0.2f * static_cast<float>(vy);
    crop_.nail_angle = static_cast<float>(std::atan2(a[1], a[0]) * 57.295779513082195);
    return crop_.nail_angle;
}

void NailHandler::GetKptResult(const cv::Mat& frame) {
    using private_utils::predict::ModelOutput;
    const int W = frame.cols, H = frame.rows;
    kpt_mask = cv::Mat::zeros(refined_mask.empty() ? net_input_ : refined_mask.size(), CV_8U);
    const std::vector<cv::Rect>& B = nail_rects_img;
    double t = 0;
    const size_t nb = std::min<size_t>(5, B.size());
    for (size_t j = 0; j < nb; ++j) t += std::max(B[j].width, B[j].height);
    if (nb > 0) t /= nb;

    std::vector<int> new_slots, prev_slot_of;
    std::vector<bool> matched_of;
    std::vector<std::vector<double>> scores;
    std::vector<std::vector<int>> prefs;
    bool first = true;
    bool bad_outputs = false;
    for (size_t j = 0; j < B.size() && out_boxes.size() < 5; ++j) {
        int l = -1;
        const auto mp = std::find(matched_pos.begin(), matched_pos.end(), static_cast<int>(j));
        if (mp != matched_pos.end()) {
            const int prev_index = matched_prev[mp - matched_pos.begin()];
            const auto sl = std::find(slot_rect.begin(), slot_rect.end(), prev_index);
            if (sl != slot_rect.end()) l = static_cast<int>(sl - slot_rect.begin());
        }
        const bool matched = l >= 0 && l < static_cast<int>(prev_boxinfo.size()) && l < static_cast<int>(prev_points.size());
        cv::Rect box = extend_rect(B[j], 0.7f, W, H, static_cast<float>(t));
        if (matched) {
            bbox_info_ b = ConvertRect2BoxInfo(box);
            const bbox_info_& p = prev_boxinfo[l];
            if (p.cx != -1) b.cx = 0.5f * p.cx + 0.5f * b.cx;
            if (p.cy != -1) b.cy = 0.5f * p.cy + 0.5f * b.cy;
            if (p.width != -1) b.width = 0.7f * p.width + 0.3f * b.width;
            if (p.height != -1) b.height = 0.7f * p.height + 0.3f * b.height;
            box = ConvertBoxInfo2Rect(b);
        }
        box.x = std::min(std::max(box.x, 0), W - 1);
        box.y = std::min(std::max(box.y, 0), H - 1);
        box.width = std::min(W - box.x, std::max(1, box.width));
        box.height = std::min(H - box.y, std::max(1, box.height));
        cv::Mat patch;
        cv::resize(frame(box), patch, kpt_input_, 0, 0, cv::INTER_LINEAR);
        if (kpts_->Predict(patch) != 0) continue;
        const ModelOutput heat = kpts_->GetRawOutput("final_conv2");
        const ModelOutput presence = kpts_->GetRawOutput("3034");
        const ModelOutput own = kpts_->GetRawOutput("3101");
        // Outputs of another shape are refused before anything is read.
        if (!heat.data || heat.channels != 8 || heat.width != kpt_heatmap_.width ||
            heat.height != kpt_heatmap_.height || !presence.data || !own.data || own.width != kpt_input_.width ||
            own.height != kpt_input_.height || own.channels < 1) {
            bad_outputs = true;
            break;
        }
        auto real = [](const ModelOutput& o, int index) -> double {
            switch (o.element_size) {
                case 1: return std::ldexp(static_cast<const signed char*>(o.data)[index], -o.fraction);
                case 2: return std::ldexp(static_cast<const short*>(o.data)[index], -o.fraction);
                case 4: return static_cast<const float*>(o.data)[index];
                default: return 0.0;
            }
        };
        if (real(presence, 0) < 0.85) continue;
        const int hw = heat.width, hh = heat.height, fl = heat.element_size == 4 ? 0 : heat.fraction;
        std::vector<AIKeypoint> row(8);
        double sum = 0;
        for (int k = 0; k < 8; ++k) {
            double m = -1e300;
            int px = 0, py = 0;
            for (int y = 0; y < hh; ++y)
                for (int x = 0; x < hw; ++x) {
                    const int idx = (y * hw + x) * 8 + k;
                    const double v = heat.element_size == 4 ? real(heat, idx)
                                                            : (heat.element_size == 1
                                                                   ? static_cast<const signed char*>(heat.data)[idx]
                                                                   : static_cast<const short*>(heat.data)[idx]);
                    if (v > m) {
                        m = v;
                        px = x;
                        py = y;
                    }
                }
            float x = static_cast<float>(px * (box.width - 1.0) / (hw - 1) + box.x);
            float y = static_cast<float>(py * (box.height - 1.0) / (hh - 1) + box.y);
            if (matched) {
                y = SmoothCoordinate(y, prev_points[l][k].y, static_cast<float>(box.height));
                x = SmoothCoordinate(x, prev_points[l][k].x, static_cast<float>(box.width));
            }
            row[k] = AIKeypoint{x, y, static_cast<float>(m), 1};
            sum += 1.0 / (1.0 + std::exp(-m / std::ldexp(1.0, fl)));
        }
        if (!(sum > kpt_score_threshold_)) continue;

        out_points.push_back(row);
        out_boxes.push_back(ConvertRect2AIRect(box));
        cur_boxinfo.push_back(ConvertRect2BoxInfo(box));
        std::vector<double> cs(5, 0.0);
        if (j < nail_rects_out.size() && class_planes.size() == 6) {
            const cv::Rect ro = nail_rects_out[j] & cv::Rect(0, 0, class_planes[1].cols, class_planes[1].rows);
            for (int c = 1; c <= 5 && ro.area() > 0; ++c) {
                cv::Mat plane;
                class_planes[c](ro).convertTo(plane, CV_64F);
                cs[c - 1] = cv::sum(plane)[0] / (static_cast<double>(nail_rects_out[j].width) * nail_rects_out[j].height);
            }
        }
        std::vector<double> sorted = cs;
        std::vector<int> order = {0, 1, 2, 3, 4};
        QS_double(sorted, order, 0, 4);
        scores.push_back(cs);
        prefs.push_back(order);
        matched_of.push_back(matched);
        prev_slot_of.push_back(l);
        const AIRect a = ConvertRect2AIRect(box);
        if (first) {
            crop_.union_box = a;
            first = false;
        } else {
            crop_.union_box.left = std::min(crop_.union_box.left, a.left);
            crop_.union_box.top = std::min(crop_.union_box.top, a.top);
            crop_.union_box.right = std::max(crop_.union_box.right, a.right);
            crop_.union_box.bottom = std::max(crop_.union_box.bottom, a.bottom);
        }
        const int Cm = kpt_mask.cols, Rm = kpt_mask.rows;
        const cv::Rect c = crop_.crop_rect;
        const int xm = std::min(std::max(static_cast<int>((box.x - c.x) * (Cm - 1.0) / std::max(c.width - 1, 1) + 0.5), 0), Cm - 1);
        const int ym = std::min(std::max(static_cast<int>((box.y - c.y) * (Rm - 1.0) / std::max(c.height - 1, 1) + 0.5), 0), Rm - 1);
        const int wm = std::min(Cm - xm, std::max(1, static_cast<int>(box.width * static_cast<double>(Cm) / c.width + 0.5)));
        const int hm = std::min(Rm - ym, std::max(1, static_cast<int>(box.height * static_cast<double>(Rm) / c.height + 0.5)));
        cv::Mat own_f(own.height, own.width, own.element_size == 4 ? CV_32FC(own.channels)
                                             : (own.element_size == 1 ? CV_8SC(own.channels) : CV_16SC(own.channels)),
                      own.data);
        std::vector<cv::Mat> own_planes;
        cv::split(own_f, own_planes);
        cv::Mat own8, sized;
        own_planes[0].convertTo(own8, CV_8U, own.element_size == 4 ? 255.0 : 255.0 * std::ldexp(1.0, -own.fraction));
        cv::resize(own8, sized, cv::Size(wm, hm), 0, 0, cv::INTER_LINEAR);
        cv::Mat part = kpt_mask(cv::Rect(xm, ym, wm, hm));
        cv::max(part, sized, part);
        new_slots.push_back(static_cast<int>(j));
    }
    if (bad_outputs) {
        VorpaLog("nail key-point outputs missing or of another shape\n");
        out_boxes.clear();
        out_points.clear();
        cur_boxinfo.clear();
        prefs.clear();
        new_slots.clear();
    }
    prev_boxinfo = cur_boxinfo;
    prev_points = out_points;
    slot_rect = new_slots;

    ResolveClassConflicts(prefs, scores);
    cur_cls.clear();
    cur_hold.clear();
    for (size_t i = 0; i < prefs.size(); ++i) {
        const int l = prev_slot_of[i];
        const bool matched = matched_of[i] && l < static_cast<int>(prev_cls.size()) && l < static_cast<int>(prev_hold.size());
        int cls, hold;
        HoldClass(matched, matched ? prev_cls[l] : 0, matched ? prev_hold[l] : 0, prefs[i][0] + 1, cls, hold);
        cur_cls.push_back(cls);
        cur_hold.push_back(hold);
    }
    prev_cls = cur_cls;
    prev_hold = cur_hold;

    if (!out_boxes.empty()) {
        getNailOrientation(out_points);
        if (has_prev_kpt_mask && flow_done && prev_kpt_mask.size() == kpt_mask.size() && flow_map.size() == kpt_mask.size()) {
            cv::remap(prev_kpt_mask, warped_kpt_mask, flow_map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar(0));
            const double w = std::min(std::max(0.7 * crop_.crop_iou, 0.0), 1.0);
            cv::addWeighted(kpt_mask, 1.0 - w, warped_kpt_mask, w, 0.0, kpt_mask);
        }
        prev_kpt_mask = kpt_mask.clone();
        has_prev_kpt_mask = true;
        refined_mask = kpt_mask.clone();
    } else {
        has_prev_kpt_mask = false;
        refined_mask = cv::Mat::zeros(refined_mask.size(), CV_8U);
    }
}

}  // namespace nail
}  // namespace module
}  // namespace vorpa
