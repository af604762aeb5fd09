// Auxiliary detection sources of the effect manager: the named CPU images
// the algorithms read beside the camera frame.

#include "effect/base/EffectManager.h"
#include "effect/base/EffectManagerExtras.h"

namespace VQE {

int EffectManager::setAuxiliaryAlgorithmBuffer(const vqe_src_texture_st* sources, int32_t count,
                                               const vqe_algorithm_param_st* /*param*/) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!sources || count <= 0 || !m_requirement.hasAlgorithm(82)) return -1;
    const AlgorithmPreProcessConfig size = getAlgorithmSize();
    std::vector<AuxiliarySource>& aux = m_extras->auxiliarySources;
    aux.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) aux[i] = AuxiliarySource{sources[i].pixelFormat, sources[i].pixelBuffer};
    if (convertAuxiliarySources(aux.data(), count, size.width, size.height, m_extras->imageBuffers,
                                m_extras->auxiliaryScratch) != 0)
        return -1;
    // Steady input leaves the bundle entry as it is (no allocation per frame).
    static const std::string kCountKey = "video_src_count";
    if (!m_frameBundle.ContainsKey(kCountKey) || m_frameBundle.GetInt(kCountKey) != count)
        m_frameBundle.SetInt(kCountKey, count);
    return 0;
}

LustrinEngine::SharePtr<CpuImageBuffer> EffectManager::getImageBuffer(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    auto found = m_extras->imageBuffers.find(name);
    return found == m_extras->imageBuffers.end() ? LustrinEngine::SharePtr<CpuImageBuffer>() : found->second;
}

}  // namespace VQE
