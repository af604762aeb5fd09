#pragma once
// The body key-point sets ("coco", "coco_hand_foot", "cpm", "cpm_hand_foot"),
// their names and OKS sigmas, and the conversion of people between sets.

#include <string>
#include <vector>

#include "vision/modules/skeleton/src/SkeletonTypes.h"

namespace vorpa {
namespace skeleton {

// Names and OKS sigmas of "cpm" (18) or "cpm_hand_foot" (27); -1 with a
// line for any other set.
int tracker_keypoint_set(const std::string& set, std::vector<std::string>& names, std::vector<float>& sigmas);

// The target-to-source index table of style "<from>_to_<to>", or null.
const std::vector<int>* conversion_table(const std::string& style);

// Converts every person from set `from` to set `to`.  People are replaced
// only when all of them convert; -1 with a line otherwise.
int convertKpts(std::vector<KeypointList>& people, const std::string& from, const std::string& to);

}  // namespace skeleton
}  // namespace vorpa
