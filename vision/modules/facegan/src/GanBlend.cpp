#include "vision/modules/facegan/src/GanBlend.h"

#include <algorithm>
#include <cmath>

namespace vorpa {
namespace facegan {

const uint8_t* getMultiplyLUT2D(std::unique_ptr<uint8_t[]>& lut) {
    if (!lut) {
        lut.reset(new uint8_t[256 * 256]);
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) lut[i * 256 + j] = static_cast<uint8_t>(i * j / 255);
    }
    return lut.get();
}

void releaseLut(std::unique_ptr<uint8_t[]>& lut) { lut.reset(); }

cv::Mat makeMotionTable() {
    cv::Mat table(1, 1201, CV_8UC1);
    for (int i = 0; i <= 1200; ++i) {
        float value;
        if (i < 600) {
            const float x = static_cast<float>(i) * (0.0017f - 0.000001f * static_cast<float>(i));
            value = std::sqrt(x + 0.25f);
        } else {
            const float x = static_cast<float>(i - 600) * 0.0001500001f;
            value = std::sqrt(x + 0.90999997f);
        }
        const float byte = std::nearbyint(value * 255.0f + 0.5f);
        table.at<uint8_t>(0, i) = static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, byte)));
    }
    return table;
}

namespace {

void BlendRun(const uint8_t* b, uint8_t* u, const uint8_t* m, int pixels, const uint8_t* lut) {
    for (int p = 0; p < pixels; ++p) {
        const uint8_t* keep = lut + 256 * m[p];
        const uint8_t* take = lut + 256 * (255 - m[p]);
        for (int c = 0; c < 3; ++c) u[3 * p + c] = static_cast<uint8_t>(keep[u[3 * p + c]] + take[b[3 * p + c]]);
    }
}

}  // namespace

void blendLayerWithMask(const cv::Mat& bottom, cv::Mat& up, const cv::Mat& mask, const uint8_t* lut) {
    CV_Assert(!bottom.empty() && !up.empty() && !mask.empty());
    CV_Assert(bottom.size() == up.size() && bottom.size() == mask.size());
    CV_Assert(bottom.type() == CV_8UC3 && up.type() == CV_8UC3 && mask.type() == CV_8UC1);
    CV_Assert(lut != nullptr);
    if (bottom.isContinuous() && up.isContinuous() && mask.isContinuous()) {
        BlendRun(bottom.ptr<uint8_t>(), up.ptr<uint8_t>(), mask.ptr<uint8_t>(), bottom.rows * bottom.cols, lut);
        return;
    }
    for (int y = 0; y < bottom.rows; ++y)
        BlendRun(bottom.ptr<uint8_t>(y), up.ptr<uint8_t>(y), mask.ptr<uint8_t>(y), bottom.cols, lut);
}

}  // namespace facegan
}  // namespace vorpa
