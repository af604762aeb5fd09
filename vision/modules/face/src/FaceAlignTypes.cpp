#include "vision/modules/face/src/FaceAlignTypes.h"

namespace vorpa {
namespace face2 {
namespace align {

namespace {
std::vector<int> Range(int first, int count) {
    std::vector<int> v(count);
    for (int i = 0; i < count; ++i) v[i] = first + i;
    return v;
}
}  // namespace

Landmark::Landmark()
    : Stage1(Range(0, 240)),
      Stage2EyeLeft(Range(106, 22)),
      Stage2EyeRight(Range(128, 22)),
      Stage2BrowLeft(Range(150, 13)),
      Stage2BrowRight(Range(163, 13)),
      Stage2Mouth(Range(176, 64)),
      Stage2IrisLeft(Range(240, 20)),
      Stage2IrisRight(Range(260, 20)) {}

}  // namespace align
}  // namespace face2
}  // namespace vorpa
