#pragma once
// The probe of module tests: after a network ran, its input blob is read
// back and compared byte for byte with what the module should have written
// there, a crop's bytes minus 128 in the network's input width.

#include <string>

#include <opencv2/core.hpp>

#include "inference/core/Thrustor.h"

namespace vorpa {
namespace testing {

// "" when `blob` holds exactly crop - 128 (int16 for 16 bits, int8 for 8)
// in memory order; otherwise what differs first.
std::string CompareInputWithCrop(const brevalto::LayerOutput& blob, const cv::Mat& crop, int bits);

}  // namespace testing
}  // namespace vorpa
