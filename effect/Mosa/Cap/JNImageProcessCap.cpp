#include "effect/Mosa/Cap/JNImageProcessCap.h"

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/Texture.h"

namespace VQE {

JNImageProcessCap::Cache::Cache() = default;
JNImageProcessCap::Cache::~Cache() = default;

JNImageProcessCap::JNImageProcessCap() : m_cache(&m_ownCache) {
    m_names.max_load_factor(1.0f);
    m_values.max_load_factor(1.0f);
}

JNImageProcessCap::~JNImageProcessCap() = default;

}  // namespace VQE
