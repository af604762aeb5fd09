#pragma once
// Mean face shapes of the animal landmark networks, normalised to the unit
// square (multiplied by the 160-pixel crop side when used), as flat (x, y)
// lists.  The cat layout (82 points): 0-18 face contour, 19-23 brow line,
// 24-39 ears, 40-47 nose, 48-63 mouth ring (corners 52 and 60), 64-71 and
// 72-79 eye rings (corners 64, 68 and 72, 76), 80-81 eye centres.  The dog
// layout (76 points): 0-18 contour, 19-34 ears, 35-41 nose, 42-57 mouth ring
// (corners 46 and 54), 58-65 and 66-73 eye rings, 74-75 eye centres.

namespace vorpa {
namespace animalface {

constexpr int kCatMeanValues = 164;
constexpr int kDogMeanValues = 152;

extern const float kCatMeanShape[kCatMeanValues];
extern const float kDogMeanShape[kDogMeanValues];

}  // namespace animalface
}  // namespace vorpa
