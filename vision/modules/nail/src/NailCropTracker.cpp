#include "vision/modules/nail/src/NailCropTracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace module {
namespace nail {

namespace {
int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

float cal_IoU(const cv::Rect& a, const cv::Rect& b) {
    const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0.0f;
    const double overlap = static_cast<double>(w) * h;
    const double uni = static_cast<double>(a.width) * a.height + static_cast<double>(b.width) * b.height - overlap;
    return uni > 0 ? static_cast<float>(overlap / uni) : 0.0f;
}

void NailCropTracker::Init() {
    crop_ladder.clear();
    crop_index = 0;
    crop_step = 1;
    crop_iou = 0.0f;
    prev_crop_rect = cv::Rect(0, 0, 0, 0);
    crop_rect = cv::Rect(-1, -1, -1, -1);
    union_box = AIRect{};
    for (float& v : smoothed_crop) v = -1.0f;
    tracking = false;
    nail_angle = 0.0f;
    angle_vector[0] = angle_vector[1] = 0.0f;
}

float NailCropTracker::AdjustBox() const {
    const float t = std::fabs(std::fabs(nail_angle) - 90.0f) * (1.0f / 90.0f);
    return 0.5625f * (1.0f - t) + 1.3333334f * t;
}

void NailCropTracker::SelectCrop(int W, int H) {
    if (crop_ladder.empty()) {
        crop_ladder.assign(ladder_length, cv::Rect(0, 0, W, H));
        crop_index = 0;
    }
    const int n = tracked_rung;
    if (tracking) {
        const float L = static_cast<float>(union_box.left), T = static_cast<float>(union_box.top);
        const float R = static_cast<float>(union_box.right), B = static_cast<float>(union_box.bottom);
        const float cx = (L + R) * 0.5f, cy = (T + B) * 0.5f;
        float w = std::max(2.0f * (R - L + 1), 0.6f * W);
        float h = std::max(2.0f * (B - T + 1), 0.6f * H);
        const float a = AdjustBox();
        if (w / h > a)
            h = w / a;
        else
            w = a * h;
        const float top = std::max(std::min(cy - h / 2, H - h), 0.0f);
        const float bottom = std::max(std::min(top + h - 1, static_cast<float>(H - 1)), top);
        const float left = std::max(std::min(cx - w / 2, W - w), 0.0f);
        const float right = std::max(std::min(left + w - 1, static_cast<float>(W - 1)), left);
        const float fresh[4] = {(left + right) / 2, (top + bottom) / 2, right - left + 1, bottom - top + 1};
        for (int i = 0; i < 4; ++i) {
            const float keep = i < 2 ? 0.8f : 0.9f;
            smoothed_crop[i] = smoothed_crop[i] == -1.0f ? fresh[i] : keep * smoothed_crop[i] + (1 - keep) * fresh[i];
        }
        cv::Rect tracked;
        tracked.x = clampInt(static_cast<int>(smoothed_crop[0] - smoothed_crop[2] / 2), 0, W - 1);
        tracked.y = clampInt(static_cast<int>(smoothed_crop[1] - smoothed_crop[3] / 2), 0, H - 1);
        tracked.width = std::min(W - tracked.x, std::max(1, static_cast<int>(smoothed_crop[2] + 0.5f)));
        tracked.height = std::min(H - tracked.y, std::max(1, static_cast<int>(smoothed_crop[3] + 0.5f)));
        FillLadder(tracked, W, H);
        crop_index = n;
    } else {
        if (crop_index < 1) crop_step = 1;
        if (crop_index >= ladder_length - 1) crop_step = -1;
        crop_index = std::min(ladder_length - 1, std::max(0, crop_index + crop_step));
    }
    crop_rect = crop_ladder[crop_index];
    crop_iou = cal_IoU(crop_rect, prev_crop_rect);
}

void NailCropTracker::FillLadder(const cv::Rect& tracked, int W, int H) {
    const int n = tracked_rung;
    if (static_cast<int>(crop_ladder.size()) <= n) crop_ladder.resize(n + 1, cv::Rect(0, 0, W, H));
    crop_ladder[n] = tracked;
    for (int k = n - 1; k >= 1; --k) {
        const float q = static_cast<float>(k) / n;
        const float S = q * tracked.x, V = q * tracked.y;
        cv::Rect r;
        r.x = clampInt(static_cast<int>(S + 0.5f), 0, W - 1);
        r.y = clampInt(static_cast<int>(V + 0.5f), 0, H - 1);
        r.width = std::min(W - r.x, std::max(1, static_cast<int>(tracked.width + (1 - q) * (W - S - tracked.width) + 0.5f)));
        r.height =
            std::min(H - r.y, std::max(1, static_cast<int>(tracked.height + (1 - q) * (H - V - tracked.height) + 0.5f)));
        crop_ladder[k] = r;
    }
}

void NailCropTracker::PlaceMask(const cv::Mat& crop_mask, const cv::Rect& crop, int W, int H, cv::Mat& output) {
    const int C = output.cols, R = output.rows;
    output.setTo(0);
    if (crop_mask.empty() || C < 1 || R < 1 || W < 1 || H < 1) return;
    // A one-pixel frame side would divide by zero: it maps onto the first
    // output row or column.
    const float sx0 = W > 1 ? static_cast<float>(C - 1) / (W - 1) : 0.0f;
    const float sy0 = H > 1 ? static_cast<float>(R - 1) / (H - 1) : 0.0f;
    const float sx1 = static_cast<float>(C) / W, sy1 = static_cast<float>(R) / H;
    const int x = clampInt(static_cast<int>(sx0 * crop.x + 0.5f), 0, C - 1);
    const int y = clampInt(static_cast<int>(sy0 * crop.y + 0.5f), 0, R - 1);
    const int w = std::min(C - x, std::max(1, static_cast<int>(sx1 * crop.width + 0.5f)));
    const int h = std::min(R - y, std::max(1, static_cast<int>(sy1 * crop.height + 0.5f)));
    cv::Mat part = output(cv::Rect(x, y, w, h));
    cv::resize(crop_mask, part, part.size(), 0, 0, cv::INTER_LINEAR);
}

}  // namespace nail
}  // namespace module
}  // namespace vorpa
