#include "effect/Features/Text2D/Text2DFeatureBase.h"

#include <algorithm>

namespace VQE {

int Text2DFeatureBase::getTextMaxCount() {
    const int64_t left = static_cast<int64_t>(m_maxCount) - m_textContent->countSum();
    return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

}  // namespace VQE
