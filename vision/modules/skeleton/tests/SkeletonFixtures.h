#pragma once
// Test networks and frames for the skeleton module.  A "figure" is a dot
// pattern painted into the red channel of a grey BGR frame; the network
// pools the frame by 8 and shifts the red channel into one heat map per
// joint (neck at the dot, arms out to both sides, nose above, hips below),
// and turns a
// uniform green level into part-affinity fields along those limbs.  So one
// dot becomes one T-posed person the decoders can group.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace skeleton {
namespace testing {

// Joint offsets from the neck, in heat-map cells (8 frame pixels).
struct JointOffset {
    int joint;
    int dx;
    int dy;
};
const std::vector<JointOffset>& figureJoints();

// withNose false leaves the nose and hip maps empty (7 joints).
// withFeature adds the backbone-feature output "feat" (addFeature).
vorpa::testing::TestNet skeletonNet(vorpa::testing::NetForm form, bool withNose = true, int h = 224, int w = 128,
                                    bool withFeature = false);

// The pooled frame's channels as a 64-channel backbone feature "feat" at
// stride 16.
void addFeature(vorpa::testing::TestNetBuilder& b);
// A type-3 single-person network of 17 "coco" joints with the feature.
vorpa::testing::TestNet cocoSingleNet();
// Fixed-point forms read their input with 7 fraction bits.
vorpa::testing::TestNet withInputFraction(vorpa::testing::TestNet net, vorpa::testing::NetForm form);

// A grey BGR frame with green 192 and one figure per neck cell.
cv::Mat figureFrame(int width, int height, const std::vector<cv::Point>& neckCells);

// Package bytes with "multi" and "single" (and "net_param" when not empty).
std::string skeletonPackage(const vorpa::testing::TestNet& multi, const vorpa::testing::TestNet& single,
                            const std::string& netParam = "");

// The 20 "net_param" lines of the test networks (as lines, joined by '\n').
std::vector<std::string> netParamLines(int bitType = 1, int multiType = 0, int singleType = 1);
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace testing
}  // namespace skeleton
}  // namespace vorpa
