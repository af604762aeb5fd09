#include "effect/ZaskAlgorithm/ZaskAlgorithmContext.h"

#include <cmath>

#include "effect/base/EffectManager.h"

namespace VQE {

namespace {
int32_t roundedScale(float scale, uint32_t side) {
    // std::lround rounds halves away from zero.
    return static_cast<int32_t>(std::lround(static_cast<double>(scale) * static_cast<double>(side)));
}
}  // namespace

int32_t ZaskRuntimeInfo::getWidth() const {
    if (bufferMode) return roundedScale(scaleX, bufferWidth);
    return srcTexture ? srcTexture->width : 0;
}

int32_t ZaskRuntimeInfo::getHeight() const {
    if (bufferMode) return roundedScale(scaleY, bufferHeight);
    return srcTexture ? srcTexture->height : 0;
}

}  // namespace VQE
