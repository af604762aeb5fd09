#pragma once
// Deterministic networks of the cat and pet face tests: constant heads
// behind a global pool, so their answers do not depend on the picture.

#include <string>
#include <vector>

#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace testing {

// The region-based detector whose outputs decode to one box centred near
// the middle of any input, about 0.71 of its width and height.
TestNet CatDetectorOneBox();
// The same network with every level's foreground below its background.
TestNet CatDetectorNoBox();
// A landmark network: "prob" with these values and `offsets` zero
// landmark offsets in "fc6_landmark_part", input 160 x 160 x 3 (readable
// after a run, for the probe).  Fixed-point forms round "prob" to their
// fraction length.
TestNet LandmarkNet(NetForm form, const std::vector<float>& prob, int offsets);

// The pet single-shot detector: only the first anchor of the first level's
// only cell scores (about 0.98); its offsets put a box of about 101 x 120
// pixels around (88, 89) of the network input.  Without `box` no anchor
// scores.
TestNet PetDetectorOneBox(bool box = true);
// Two boxes of about 40 x 48 network pixels, one left and one right of the
// middle of a 4:3 input, both scoring about 0.98.
TestNet PetDetectorTwoBoxes();
// A "pet" network whose "prob" is the largest blue, green and red byte of
// the crop minus 128: a crop with red but no blue is a dog, one with blue
// but no red a cat.
TestNet PetColourNet();

}  // namespace testing
}  // namespace vorpa
