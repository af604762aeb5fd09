#pragma once
// The blending tables of the eye GAN and the masked blend that uses them.

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

namespace vorpa {
namespace facegan {

// 256 x 256 bytes, row i column j = floor(i j / 255): the table of
// blendLayerWithMask.  Built into `lut` when it is empty; returns it.
const uint8_t* getMultiplyLUT2D(std::unique_ptr<uint8_t[]>& lut);
void releaseLut(std::unique_ptr<uint8_t[]>& lut);

// 1 x 1201 bytes: the weight of a freshly generated pixel by its squared
// motion (index = squared flow x 33.33, capped at 1200), rising from 128
// (half new, half moved old result) to 255 (all new).
cv::Mat makeMotionTable();

// up = T[m][up] + T[255 - m][bottom] for every pixel and channel, m the
// mask byte and T the multiply table.  bottom and up 8-bit 3 channels, mask
// 8-bit 1 channel, all of one size.
void blendLayerWithMask(const cv::Mat& bottom, cv::Mat& up, const cv::Mat& mask, const uint8_t* lut);

}  // namespace facegan
}  // namespace vorpa
