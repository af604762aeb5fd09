#include "effect/effect_framework/algorithm/AlgorithmResultProvider.h"

#include "effect/base/AlgorithmSystemInterface.h"

namespace VQE {

AlgorithmResultProvider::AlgorithmResultProvider() {
    registerCopier(91, [](algorithm_internal_result_st*, vqe_base_effect_info_st*, int) { return -14; });
}

void AlgorithmResultProvider::registerCopier(int bit, Copier copier) {
    if (bit < 0 || bit >= 128) return;
    std::bitset<128> key;
    key.set(bit);
    m_copiers[key] = std::move(copier);
}

int AlgorithmResultProvider::getGeneralAlgorithmResult(vqe_base_effect_info_st* output, int bit, int extra) {
    if (!m_system || bit < 0 || bit >= 128) return -11;
    std::bitset<128> key;
    key.set(bit);
    algorithm_internal_result_st* record = m_system->getAlgorithmResult(key);
    if (!record) return -11;
    auto it = m_copiers.find(key);
    if (it == m_copiers.end() || !it->second) return -11;
    return it->second(record, output, extra);
}

}  // namespace VQE
