#pragma once
// Left/right decisions that involve both feet.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/Foot.h"

namespace vorpa {
namespace module {
namespace foot {

// Two feet on the same side: split them by the geometry of their heel (4)
// and toe (40) points when far enough apart, else flip the weaker one; the
// decision is then held until a reset.
void splitSameSideFeet(std::vector<Foot>& feet, cv::Size image);
// The foot left over when its partner is lost: a held side becomes a
// moderate one again.
void resetHeldSide(Foot& foot);

}  // namespace foot
}  // namespace module
}  // namespace vorpa
