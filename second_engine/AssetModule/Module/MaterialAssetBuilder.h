#pragma once
// Turns an archive material into the engine's material configuration, the same
// description the JSON material files give.
#include "render_core/core/RenderEnums.h"

namespace YM {
class AMaterial;
}

namespace QuorEngine {

class MaterialStoreConfig;

class MaterialAssetBuilder {
public:
    // A new configuration owned by the caller, or null (with a log line) when
    // the material is refused.
    static MaterialStoreConfig* convert(const YM::AMaterial* material);
};

// "BF_ZERO" .. "BF_ONE_MINUS_DST_ALPHA" for factors 0..9, "BF_ZERO" otherwise.
const char* convertBlendFactorToString(int factor);

}  // namespace QuorEngine
